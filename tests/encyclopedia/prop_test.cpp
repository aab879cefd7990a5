// The item pages: the grid with its type and shop filters and the search, the item detail with
// its prices, description and combination lists, and the pages that open it.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/Navigation.h"
#include "encyclopedia/HomeVC_fifth.h"
#include "encyclopedia/PropView_CollectionViewCell.h"
#include "encyclopedia/prop/HomeVC_prop.h"
#include "encyclopedia/prop/PropDetailVC.h"
#include "encyclopedia/prop/PropDetail_view.h"
#include "encyclopedia/prop/PropView.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toast.h"
#include "tests/encyclopedia/encyclopedia_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using platform::Rect;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testsupport::dropped;
using testsupport::envelope;
using testsupport::kEveryTime;
using varsk::HomeVC_prop;
using varsk::PropDetail_view;
using varsk::PropDetailVC;
using varsk::PropView;

// The eighteen names the grid lists, in reply order, when the item list is left to the service's
// unscripted reply; the all-types, all-shops filter case expects exactly this order back.
const std::vector<std::string> kAllItems = {
    "铁木剑", "青钢剑",   "龙纹刀", "竹简",   "玄机书", "天书残卷", "皮甲", "锁子甲", "玄铁重铠",
    "护身符", "回春玉佩", "草鞋",   "疾风靴", "金疮药", "清心酒",   "飞刀", "铁蒺藜", "侦察令"};

// Fixture for the item pages: it opens the grid through the encyclopedia tab or pushes a detail
// page directly, taps filter choices the way a player would, and reads back the names the grid
// holds.
class ItemPages : public encyclopediatest::EncyclopediaTest {
 protected:
  // The item entry of the tab, its list answered.
  std::shared_ptr<HomeVC_prop> openItems() {
    auto page = openRow<HomeVC_prop>(2, 0);
    // Settling finishes the push, and draining the loop then runs the list reply, so callers find
    // the grid already built, or already absent when the list failed.
    settle();
    loop().drain();
    return page;
  }
  // Builds every cell of section 0 from the data source instead of reading visible cells, so items
  // scrolled out of sight still count; a cell of another class reads as "?" and shows up as a
  // plain mismatch.
  std::vector<std::string> shown(PropView& grid) {
    std::vector<std::string> names;
    auto& collection = *grid.collectionView();
    for (int i = 0; i < collection.numberOfItems(0); ++i) {
      auto cell = std::dynamic_pointer_cast<varsk::PropView_CollectionViewCell>(
          collection.buildCell({0, i}));
      names.push_back(cell ? cell->lab_bottom()->text() : "?");
    }
    return names;
  }
  // A choice in a filter panel, as the player makes it: the bar's button, then the text's.
  void choose(PropView& grid, bool type, const std::string& text) {
    ASSERT_TRUE(platform::tapView(type ? *grid.leftBtn() : *grid.rightBtn()));
    const auto& texts = type ? grid.typeAry() : grid.shopAry();
    // The button's tag is the base plus the text's position in typeAry or shopAry, so this lookup
    // needs the panel's buttons in the array's order; a text the array lacks stops the test at the
    // next line before any tap.
    auto at = std::find(texts.begin(), texts.end(), text);
    ASSERT_NE(at, texts.end()) << text;
    auto button = (type ? grid.leftView() : grid.rightView())
                      ->viewWithTag((type ? PropView::kTypeTagBase : PropView::kShopTagBase) +
                                    static_cast<int>(at - texts.begin()));
    ASSERT_TRUE(button);
    ASSERT_TRUE(platform::tapView(*button));
  }
  // The detail page of an item pushed on the tab's stack, its reply handled.
  std::shared_ptr<PropDetailVC> openDetail(int itemId) {
    auto detail = platform::make<PropDetailVC>();
    // The id goes in before the push, so it is already set when the page appears and asks for its
    // item.
    detail->setItemId(itemId);
    varsk::pushPage(*navigation().topViewController(), detail);
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void, and this helper returns the page.
    EXPECT_TRUE(testsupport::waitForTransitions());
    settle();
    loop().drain();
    return detail;
  }
  // Builds n combination entries with empty pictures, names 件0, 件1 and so on, and ids counting up
  // from 2000; icons(3) gives ids 2000, 2001 and 2002.
  static Json icons(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
      list.push_back({{"iPic", ""}, {"iName", "件" + std::to_string(i)}, {"itemId", 2000 + i}});
    return list;
  }
};

TEST_F(ItemPages, TheGridShowsEveryItemInReplyOrderUnderBothFilters) {
  auto page = openItems();
  ASSERT_TRUE(page && page->propView());
  auto& grid = *page->propView();
  // Opening logs the request event and then the success event, in that order, and nothing else.
  EXPECT_THAT(eventIds(), ElementsAre("event_PropList", "event_PropListSuccess"));
  EXPECT_THAT(shown(grid), ElementsAreArray(kAllItems));
  // The search bar takes the top 44 points; the grid sits under it and fills the rest of the 568 -
  // 64 tall page, and the collection view starts 40 points into the grid, leaving a band at the
  // grid's top.
  EXPECT_EQ(page->searchBar()->frame(), Rect(0, 0, 320, 44));
  EXPECT_EQ(grid.frame(), Rect(0, 44, 320, 568 - 64 - 44));
  EXPECT_EQ(grid.collectionView()->frame(), Rect(0, 40, 320, 568 - 64 - 44 - 40));
  EXPECT_EQ(grid.leftBtn()->currentTitle(), "全部类型");
  EXPECT_EQ(grid.rightBtn()->currentTitle(), "全部商店");

  // Eight types in two rows; ten shops in three, the third holding two.
  EXPECT_EQ(grid.leftView()->subviews().size(), 8u);
  // Four buttons a row, 73.75 apart from a 17.5 inset and each 63.75 wide: type tag 7 is row 1,
  // column 3, so x = 17.5 + 3 × 73.75 = 238.75 and y = 70.
  EXPECT_EQ(grid.leftView()->viewWithTag(PropView::kTypeTagBase + 7)->frame(),
            Rect(3 * 73.75 + 17.5, 70, 63.75, 30));
  EXPECT_EQ(grid.rightView()->subviews().size(), 10u);
  // Shop tag 9 is row 2, column 1: x = 17.5 + 73.75 = 91.25 and y = 120, the rows standing 50
  // points apart.
  EXPECT_EQ(grid.rightView()->viewWithTag(PropView::kShopTagBase + 9)->frame(),
            Rect(73.75 + 17.5, 120, 63.75, 30));
  EXPECT_TEXT_SNAPSHOT("HomeVC_prop_items", screenWithoutPort());
}

TEST_F(ItemPages, FiltersKeepItemsMatchingBothChoicesExactly) {
  struct Case {
    const char* type;
    const char* shop;
    std::vector<std::string> names;
    const char* typeTitle;
    const char* shopTitle;
  };
  // Each case chooses both the type and the shop, so its result does not depend on the case run
  // before it on the same grid; choosing 全部 shows the full titles 全部类型 and 全部商店 on the buttons,
  // not the choice's text.
  const Case cases[] = {
      {"物理", "全部", {"铁木剑", "青钢剑", "龙纹刀"}, "物理", "全部商店"},
      {"全部", "神兵", {"龙纹刀", "玄铁重铠"}, "全部类型", "神兵"},
      {"物理", "神兵", {"龙纹刀"}, "物理", "神兵"},
      {"法术", "武器", {}, "法术", "武器"},
      {"全部", "全部", kAllItems, "全部类型", "全部商店"},
  };
  auto page = openItems();
  ASSERT_TRUE(page && page->propView());
  auto& grid = *page->propView();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " / " + c.shop);
    // Scrolled down 70 points before choosing, so the wait below can see the reload bring the list
    // back to the top.
    grid.collectionView()->setContentOffset({0, 70});
    choose(grid, true, c.type);
    choose(grid, false, c.shop);
    EXPECT_THAT(shown(grid), ElementsAreArray(c.names));
    EXPECT_EQ(grid.leftBtn()->currentTitle(), c.typeTitle);
    EXPECT_EQ(grid.rightBtn()->currentTitle(), c.shopTitle);
    // Polls, since the return to the top may land after the tap returns rather than at once.
    EXPECT_TRUE(testsupport::waitUntil([&] {
      return grid.collectionView()->contentOffset().y == 0;
    })) << "a refresh goes back to the top";
  }
}

TEST_F(ItemPages, OnePanelOpensAtATimeAndTheDimmedAreaClosesBoth) {
  auto page = openItems();
  ASSERT_TRUE(page && page->propView());
  auto& grid = *page->propView();
  // Opening the type panel swaps its arrow picture to btn_right_yes.png.
  ASSERT_TRUE(platform::tapView(*grid.leftBtn()));
  EXPECT_FALSE(grid.leftView()->isHidden());
  EXPECT_EQ(testsupport::pictureName(grid.btn_left_img()->image()), "btn_right_yes.png");
  // Opening the shop panel while the type panel is open hides the type panel and clears its open
  // flag; tapping the shop button again then closes its own panel.
  ASSERT_TRUE(platform::tapView(*grid.rightBtn()));
  EXPECT_TRUE(grid.leftView()->isHidden());
  EXPECT_FALSE(grid.btn_left_status());
  EXPECT_FALSE(grid.rightView()->isHidden());
  ASSERT_TRUE(platform::tapView(*grid.rightBtn()));
  EXPECT_TRUE(grid.rightView()->isHidden());

  choose(grid, false, "客栈");
  ASSERT_TRUE(platform::tapView(*grid.leftBtn()));
  // Tapping the panel view itself, not one of its buttons, closes it and keeps the chosen shop, so
  // the grid still lists only the 客栈 items.
  ASSERT_TRUE(platform::tapView(*grid.leftView()));
  EXPECT_TRUE(grid.leftView()->isHidden());
  EXPECT_FALSE(grid.btn_left_status());
  EXPECT_EQ(grid.selectedShopStr(), "客栈") << "closing keeps the filters";
  EXPECT_THAT(shown(grid), ElementsAre("金疮药", "清心酒"));
}

TEST_F(ItemPages, TheSearchRunsOverEveryItemAndEndingItEmptyBringsTheFiltersBack) {
  auto page = openItems();
  ASSERT_TRUE(page && page->propView());
  auto& grid = *page->propView();
  // The type filter is set first to show that the search result below ignores it.
  choose(grid, true, "防御");
  ASSERT_TRUE(platform::type("搜索", "剑"));
  EXPECT_THAT(shown(grid), ElementsAre("铁木剑", "青钢剑")) << "the filters do not count";
  // Deleting the single character leaves empty text, which lists nothing rather than everything.
  ASSERT_TRUE(platform::deleteBackward(1));
  EXPECT_THAT(shown(grid), IsEmpty()) << "an empty text matches nothing";
  // Cancelling ends editing and brings back the grid as the still-chosen 防御 filter gives it.
  ASSERT_TRUE(platform::tapView(*page->searchBar()->cancelButton()));
  EXPECT_FALSE(page->searchBar()->isFirstResponder());
  EXPECT_THAT(shown(grid), ElementsAre("皮甲", "锁子甲", "玄铁重铠"));

  ASSERT_TRUE(platform::type("搜索", "玉"));
  // The type is still 防御, and 防御 with 饰品 matches no item, so the grid empties while the search
  // text 玉 stays in the bar.
  choose(grid, false, "饰品");
  EXPECT_THAT(shown(grid), IsEmpty()) << "a filter chosen after a search ignores its text";
  EXPECT_EQ(page->searchBar()->text(), "玉");
}

TEST_F(ItemPages, AFailedListToastsAndBuildsNoGrid) {
  struct Case {
    const char* name;
    sim::ScriptedReply reply;
    const char* toast;
  };
  // Two failures, an answer with code 1004 and a dropped connection, each with its own toast.
  const Case cases[] = {
      {"ok NO", envelope(1004, "道具不存在", nullptr, kEveryTime), "获取道具列表失败"},
      {"transport", dropped(), "请求失败，请稍后重试!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scripting itemlist makes the service give this reply to the list request of the page opened
    // next.
    service().script("itemlist", c.reply);
    auto page = openItems();
    ASSERT_TRUE(page);
    EXPECT_TRUE(platform::expectOnScreen(c.toast));
    EXPECT_FALSE(page->propView());
    // The clock moves on 2.5 seconds before the search is typed; the newline ends the search with
    // a return.
    loop().advance(2.5);
    ASSERT_TRUE(platform::type("搜索", "剑\n")) << "a search without a grid changes nothing";
    EXPECT_FALSE(page->propView());
    // Back to the root without animation and three more seconds, so the next case opens from the
    // tab's first page.
    navigation().popToRootViewController(false);
    loop().advance(3);
  }
}

TEST_F(ItemPages, ATappedItemOpensItsDetailWithTheIntegerId) {
  // The id arrives as the string "1302"; the detail page holds the integer 1302 and asks for
  // iteminfo with itemid "1302".
  Json list = Json::array({{{"itemId", "1302"}, {"iName", "锁子甲"}, {"iPic", ""}}});
  service().script("itemlist", envelope(0, {}, list, kEveryTime));
  auto page = openItems();
  ASSERT_TRUE(page && page->propView());
  ASSERT_TRUE(platform::pickItem(*page->propView()->collectionView(), 0));
  ASSERT_TRUE(testsupport::waitForTransitions());
  settle();
  auto detail = top<PropDetailVC>();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->itemId(), 1302);
  // isFirst is 0 for a page opened from the grid; a page opened from a combination icon has 1, as
  // the last test checks.
  EXPECT_EQ(detail->isFirst(), 0);
  EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
  EXPECT_EQ(service().lastRequest("iteminfo")->fields.at("itemid"), "1302");
}

TEST_F(ItemPages, TheDetailShowsPricesDescriptionAndBothLists) {
  auto detail = openDetail(1102);
  ASSERT_TRUE(detail->detailView());
  EXPECT_THAT(eventIds(), ElementsAre("event_PropDetail", "event_PropDetailSuccess"));
  EXPECT_EQ(detail->navigationItem()->title(), "青钢剑");
  auto* content = detail->detailView().get();
  EXPECT_EQ(content->frame(), Rect(0, 0, 320, 568 - 64));
  // The sale price is half of the 1200 price.
  ASSERT_TRUE(encyclopediatest::labelWithText("价格：1200    售价：600", content));
  auto tag = encyclopediatest::labelWithText("物理类", content);
  ASSERT_TRUE(tag);
  // Layout is forced before reading frames, so the type tag's place comes from the name label's
  // measured width.
  content->layoutIfNeeded();
  auto name = encyclopediatest::labelWithText("青钢剑", content);
  // The type tag sits 5 points right of the name label and 7 points from the top.
  EXPECT_EQ(tag->frame().x(), name->frame().maxX() + 5);
  EXPECT_EQ(tag->frame().y(), 7);
  ASSERT_TRUE(encyclopediatest::labelWithText("道具属性", content));
  // One item each way: "可合成道具" on top, "合成所需" 95 points lower.
  auto into = encyclopediatest::labelWithText("可合成道具", content)->superview();
  auto from = encyclopediatest::labelWithText("合成所需", content)->superview();
  EXPECT_EQ(from->frame().y() - into->frame().y(), 95);
  // Each combination icon is tagged with its item id plus kItemTagBase; item 1101's frame at y =
  // 95 + 35 puts it 35 points into the lower strip, so it is the needed item.
  auto icon = content->viewWithTag(1101 + PropDetail_view::kItemTagBase);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->frame(), Rect(32, 95 + 35, 40, 40));
  EXPECT_TEXT_SNAPSHOT("PropDetailVC_combinations", screenWithoutPort());
}

TEST_F(ItemPages, TheDetailSizesItsSectionsFromTheReply) {
  std::string tall;
  // Thirty copies of one sentence make a description taller than the page, used after the cases.
  for (int i = 0; i < 30; ++i) tall += "很长的描述文字，足以占满许多行。";
  struct Case {
    const char* name;
    Json info;
    Json pItems, cItems;
    const char* price;
    bool typeTag;
    // Top of the "合成所需" strip within its section; -1 without one; and the list section's
    // height (0 without one).
    double fromStrip, listHeight;
  };
  // Each icon strip is 95 points for one row and 65 more for each further row of four: 4 icons
  // make 95, 5 and 8 make 160, and 5 plus 1 make 160 + 95 = 255, the needed strip starting at 160
  // under the other.
  const Case cases[] = {
      {"odd price",
       {{"iName", "甲"}, {"price", 101}, {"iTypeStr", "物理"}},
       icons(4),
       Json(),
       "价格：101    售价：50",
       true,
       -1,
       95},
      {"price as text",
       {{"iName", "乙"}, {"price", "0"}, {"iTypeStr", ""}},
       icons(5),
       icons(1),
       "价格：0    售价：0",
       false,
       160,
       255},
      {"only needed items",
       {{"iName", "丙"}, {"price", 8}},
       Json(),
       icons(8),
       "价格：8    售价：4",
       false,
       0,
       160},
      {"no lists",
       {{"iName", "丁"}, {"price", 8}},
       Json::array(),
       Json::array(),
       "价格：8    售价：4",
       false,
       -1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json content = {{"iteminfo", c.info}};
    // A null list leaves its key out of the reply, while Json::array() sends an empty list; either
    // way no strip of that kind is built.
    if (!c.pItems.is_null()) content["pItems"] = c.pItems;
    if (!c.cItems.is_null()) content["cItems"] = c.cItems;
    service().script("iteminfo", envelope(0, {}, content, kEveryTime));
    auto detail = openDetail(77);
    ASSERT_TRUE(detail->detailView());
    auto* view = detail->detailView().get();
    EXPECT_TRUE(encyclopediatest::labelWithText(c.price, view));
    // The tag text is the type plus 类, 物理 giving 物理类; without a type the search is for 类 alone,
    // which must not be found.
    EXPECT_EQ(static_cast<bool>(encyclopediatest::labelWithText(
                  std::string(c.info.value("iTypeStr", "")) + "类", view)),
              c.typeTag);
    // The description without text still takes 60 points: the strip and 30 for nothing.
    auto intro = encyclopediatest::labelWithText("道具属性", view)->superview()->superview();
    // The label's superview's superview is the whole description section, at y 106 in every case.
    EXPECT_EQ(intro->frame(), Rect(0, 106, 320, 60));
    auto strip = encyclopediatest::labelWithText("合成所需", view);
    EXPECT_EQ(strip ? strip->superview()->frame().y() : -1, c.fromStrip);
    const double listHeight = c.listHeight;
    // The scroll view holds two sections, plus a third only when some list has an icon.
    EXPECT_EQ(view->scrollView()->subviews().size(), listHeight > 0 ? 3u : 2u);
    // The content is never shorter than the 568 - 64 view.
    EXPECT_EQ(view->scrollView()->contentSize(), (platform::Size{320, 568 - 64}))
        << "short pages do not grow";
    navigation().popToRootViewController(false);
  }

  // A description taller than the view: the page scrolls to exactly the sections' height.
  service().script(
      "iteminfo",
      envelope(0, {}, {{"iteminfo", {{"iName", "戊"}, {"intro", tall}}}, {"cItems", icons(1)}},
               kEveryTime));
  auto detail = openDetail(78);
  auto* view = detail->detailView().get();
  const float h = view->calculationViewHeightWithStr(tall);
  // Guards the case: if the text fitted the view, the floor would win and the size below would not
  // apply.
  ASSERT_GT(106 + 30 + h + 95, 568 - 64);
  // The content size adds the 106-point head, the 30-point description strip, the text's height h,
  // and the one-icon list section of 95 points written as 30 + 65.
  EXPECT_EQ(view->scrollView()->contentSize(), (platform::Size{320, 106 + 30 + h + 30 + 65}));
}

TEST_F(ItemPages, AFailedDetailToastsAndStaysEmpty) {
  struct Case {
    const char* name;
    sim::ScriptedReply reply;
    const char* toast;
  };
  // A failed detail shows its own toast, builds no detail view and leaves the title empty.
  const Case cases[] = {
      {"ok NO", envelope(1004, "道具不存在", nullptr, kEveryTime), "获取道具详情失败"},
      {"transport", dropped(), "请求失败，请稍后重试!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service().script("iteminfo", c.reply);
    auto detail = openDetail(1101);
    EXPECT_TRUE(platform::expectOnScreen(c.toast));
    EXPECT_FALSE(detail->detailView());
    EXPECT_EQ(detail->navigationItem()->title(), "");
    navigation().popToRootViewController(false);
    loop().advance(3);
  }
}

TEST_F(ItemPages, CombinationIconsOpenTheirItemsAndHomeReturnsToTheRoot) {
  auto first = openDetail(1102);
  // The icon of item 1103 on 1102's page is found by its #item id.
  ASSERT_TRUE(platform::tap("#item1103"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  settle();
  auto second = top<PropDetailVC>();
  ASSERT_TRUE(second && second != first);
  EXPECT_EQ(second->itemId(), 1103);
  // isFirst is 1 for a page opened from a combination icon.
  EXPECT_EQ(second->isFirst(), 1);
  EXPECT_EQ(second->navigationItem()->title(), "龙纹刀");
  // Draining lets 1103's own reply build its icons before the next tap looks for one.
  loop().drain();
  ASSERT_TRUE(platform::tap("#item1701")) << "a needed item opens too";
  ASSERT_TRUE(testsupport::waitForTransitions());
  settle();
  EXPECT_EQ(top<PropDetailVC>()->itemId(), 1701);
  // Four pages: the root and the three details.
  EXPECT_EQ(navigation().viewControllers().size(), 4u);

  // backToRoot2.png pops every detail at once and logs event_PropDetailHome last.
  ASSERT_TRUE(platform::tap("backToRoot2.png"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  EXPECT_EQ(navigation().viewControllers().size(), 1u);
  EXPECT_TRUE(top<varsk::HomeVC_fifth>());
  EXPECT_EQ(eventIds().back(), "event_PropDetailHome");
}

}  // namespace
