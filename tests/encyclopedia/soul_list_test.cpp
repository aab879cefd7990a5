// The soul-item and material pages: the grids read from the local database, the two filters of
// the soul items, the search bar of both, and the detail pages they open.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/Skin.h"
#include "encyclopedia/soul/CaiLiaoDetailVC.h"
#include "encyclopedia/soul/CaiLiao_vc.h"
#include "encyclopedia/soul/HunQiDetailVC.h"
#include "encyclopedia/soul/HunQiView.h"
#include "encyclopedia/soul/HunYu_vc.h"
#include "platform/ui/Window.h"
#include "tests/encyclopedia/soul_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/WaitUntil.h"

namespace {

using soultest::Json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using varsk::HunQiView;

// A fixture that opens the screen and keeps the soul-item page and its grid view for the tests
// below.
class SoulListTest : public soultest::SoulTest {
 protected:
  // Opens the screen; the soul-item page and its grid view.
  void openList() {
    screen_ = openSoulScreen();
    // A failed ASSERT in this helper returns only from the helper. Tests call it first, before
    // anything that would dereference the members.
    ASSERT_TRUE(screen_ && screen_->firstVC());
    page_ = screen_->firstVC();
    grid_ = page_->hunQiView();
    ASSERT_TRUE(grid_);
  }
  // gridNames builds every cell, so the result covers all matching items, not only the visible
  // ones.
  std::vector<std::string> shown() { return gridNames(*grid_->collectionView()); }

  // A player's choice in a filter panel: the panel's button, then the name's.
  void choose(bool type, const std::string& name) {
    ASSERT_TRUE(platform::tapView(type ? *grid_->leftBtn() : *grid_->rightBtn()));
    // std::find takes the first match. For a name listed twice, the button of its first listing is
    // tapped.
    const auto& names = type ? grid_->typeAry() : grid_->qualAry();
    auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    // The tag is base plus index. For example, "兵魂" at index 2 of typeAry gives kTypeTagBase + 2.
    const int tag = (type ? HunQiView::kTypeTagBase : HunQiView::kQualityTagBase) +
                    static_cast<int>(at - names.begin());
    auto button = (type ? grid_->leftView() : grid_->rightView())->viewWithTag(tag);
    ASSERT_TRUE(button);
    ASSERT_TRUE(platform::tapView(*button));
  }

  // A soul item of type 1/`subtype` in the data the sim publishes.
  static Json soulItem(long long id, const std::string& name, long long subtype, long long qualid) {
    // Every item has type 1 and repeats its name as the explanation. Only subtype and qualid tell
    // items apart for the filters.
    return {{"itemid", id},       {"name", name},     {"type", 1},
            {"subtype", subtype}, {"qualid", qualid}, {"icon", "http://{host}/img/soul/1.png"},
            {"explain", name}};
  }

  // Set by openList and valid only after it succeeded.
  std::shared_ptr<varsk::HunYuVC> screen_;
  std::shared_ptr<varsk::HunYu_vc> page_;
  std::shared_ptr<HunQiView> grid_;
};

TEST_F(SoulListTest, ShowsEverySoulItemUnderTheTwoFilters) {
  openList();
  EXPECT_THAT(shown(),
              ElementsAre("狼牙武魂", "虎啸武魂", "龙吟武魂", "破军兵魂", "镇岳兵魂", "星辰灵魂",
                          "幽冥灵魂", "初心武魂", "烈焰战魂", "苍穹战魂", "磐石护魂", "无名护魂"));
  // The page fills 320 by 504 points. The 44-point search bar sits on top, and the grid view takes
  // the remaining 568 - 108 = 460 points.
  EXPECT_EQ(page_->view()->frame(), platform::Rect(0, 0, 320, 568 - 64));
  EXPECT_EQ(page_->searchBar()->frame(), platform::Rect(0, 0, 320, 44));
  EXPECT_EQ(page_->searchBar()->placeholder(), "搜索");
  EXPECT_EQ(grid_->frame(), platform::Rect(0, 44, 320, 568 - 108));
  // The collection view starts 40 points into the grid view, below the two filter buttons.
  EXPECT_EQ(grid_->collectionView()->frame(), platform::Rect(0, 40, 320, 568 - 108 - 40));
  // Cells of 80 by 70 points put four in each 320-point row.
  EXPECT_EQ(grid_->collectionView()->collectionViewLayout()->itemSize(), (platform::Size{80, 70}));
  EXPECT_EQ(grid_->leftBtn()->currentTitle(), "全部类型");
  EXPECT_EQ(grid_->rightBtn()->currentTitle(), "全部品质");
  EXPECT_THAT(grid_->typeAry(), ElementsAre("全部", "武魂", "兵魂", "灵魂", "战魂", "护魂"));
  EXPECT_THAT(grid_->qualAry(),
              ElementsAre("全部", "普通", "精良", "珍稀", "传世", "优秀", "传说"));

  // Four names a row, rows 50 points apart.
  auto fifth = grid_->leftView()->viewWithTag(HunQiView::kTypeTagBase + 4);
  ASSERT_TRUE(fifth);
  // Each panel button is 63.75 points wide, with a step of 73.75 points and a margin of 17.5. The
  // fifth button (index 4) starts the second row at y 70, and the fourth (index 3) ends the first
  // row at x 238.75, y 20. 17.5·2 + 63.75·4 + 10·3 = 320.
  EXPECT_EQ(fifth->frame(), platform::Rect(17.5, 70, 63.75, 30));
  auto fourth = grid_->rightView()->viewWithTag(HunQiView::kQualityTagBase + 3);
  EXPECT_EQ(fourth->frame(), platform::Rect(3 * 73.75 + 17.5, 20, 63.75, 30));

  auto cell = std::dynamic_pointer_cast<varsk::PropView_CollectionViewCell>(
      grid_->collectionView()->buildCell({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_THAT(cell->reuseIdentifier(), ::testing::EndsWith(HunQiView::kCellIdentifier));
  // The 45-point picture is centred in the 80-point cell, with 17.5 points on each side.
  EXPECT_EQ(cell->img_top()->frame(), platform::Rect(17.5, 5, 45, 45));
  // The label's frame is checked only after layout.
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->lab_bottom()->frame(), platform::Rect(2.5, 50, 75, 20));
  EXPECT_EQ(cell->lab_bottom()->textColor(), platform::Color::rgb(166, 8, 2));
  EXPECT_EQ(cell->backgroundColor(), platform::Color::whiteColor());
}

TEST_F(SoulListTest, FiltersMatchTheChosenNamesExactly) {
  struct Case {
    const char* type;
    const char* quality;
    std::vector<std::string> names;
    const char* typeTitle;
    const char* qualityTitle;
  };
  // The cases run one after another on the same page, and each one sets both filters, so earlier
  // choices do not carry over. "全部" matches everything and restores the generic button titles. One
  // pair matches no item.
  const Case cases[] = {
      {"兵魂", "全部", {"破军兵魂", "镇岳兵魂"}, "兵魂", "全部品质"},
      {"全部", "精良", {"虎啸武魂", "破军兵魂", "磐石护魂"}, "全部类型", "精良"},
      {"武魂", "普通", {"狼牙武魂", "初心武魂"}, "武魂", "普通"},
      {"灵魂", "普通", {}, "灵魂", "普通"},
      {"全部",
       "全部",
       {"狼牙武魂", "虎啸武魂", "龙吟武魂", "破军兵魂", "镇岳兵魂", "星辰灵魂", "幽冥灵魂",
        "初心武魂", "烈焰战魂", "苍穹战魂", "磐石护魂", "无名护魂"},
       "全部类型",
       "全部品质"},
  };
  openList();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " / " + c.quality);
    choose(true, c.type);
    choose(false, c.quality);
    EXPECT_THAT(shown(), ElementsAreArray(c.names));
    EXPECT_EQ(grid_->leftBtn()->currentTitle(), c.typeTitle);
    EXPECT_EQ(grid_->rightBtn()->currentTitle(), c.qualityTitle);
    // The stored selections keep the raw names, "全部" included, not the button titles.
    EXPECT_EQ(grid_->selectedTypeStr(), c.type);
    EXPECT_EQ(grid_->selectedShopStr(), c.quality);
    EXPECT_TRUE(grid_->leftView()->isHidden());
    EXPECT_TRUE(grid_->rightView()->isHidden());
  }
}

// Opening one panel closes the other and resets that button's arrow, background and title colour.
TEST_F(SoulListTest, OneFilterPanelOpensAtATime) {
  openList();
  const auto accent = varsk::Skin::accent();
  auto& left = *grid_->leftBtn();
  auto& right = *grid_->rightBtn();

  ASSERT_TRUE(platform::tapView(left));
  EXPECT_TRUE(grid_->btn_left_status());
  EXPECT_FALSE(grid_->leftView()->isHidden());
  EXPECT_EQ(testsupport::pictureName(grid_->btn_left_img()->image()), "btn_right_yes.png");
  EXPECT_EQ(left.backgroundColor(), platform::Color::lightGray().withAlpha(0.3));
  EXPECT_EQ(left.currentTitleColor(), accent);

  ASSERT_TRUE(platform::tapView(right));
  EXPECT_FALSE(grid_->btn_left_status());
  EXPECT_TRUE(grid_->leftView()->isHidden());
  EXPECT_EQ(testsupport::pictureName(grid_->btn_left_img()->image()), "btn_right_no.png");
  EXPECT_EQ(left.backgroundColor(), platform::Color::whiteColor());
  EXPECT_EQ(left.currentTitleColor(), platform::Color::darkGray());
  EXPECT_TRUE(grid_->btn_right_status());
  EXPECT_FALSE(grid_->rightView()->isHidden());

  ASSERT_TRUE(platform::tapView(right));
  EXPECT_FALSE(grid_->btn_right_status());
  EXPECT_TRUE(grid_->rightView()->isHidden());

  // A tap on the dimmed part of a panel closes it and keeps the filters.
  choose(true, "兵魂");
  ASSERT_TRUE(platform::tapView(left));
  // A tap on the panel view itself, not on a name button, closes the panel without changing the
  // selected type.
  ASSERT_TRUE(platform::tapView(*grid_->leftView()));
  EXPECT_TRUE(grid_->leftView()->isHidden());
  EXPECT_FALSE(grid_->btn_left_status());
  EXPECT_EQ(grid_->selectedTypeStr(), "兵魂");
  EXPECT_THAT(shown(), ElementsAre("破军兵魂", "镇岳兵魂"));
}

// Two subtypes share the name "武魂". Either button filters by the name, so both show the items of
// subtypes 1 and 2.
TEST_F(SoulListTest, ATypeNameListedTwiceGivesTwoButtonsThatFilterAlike) {
  ASSERT_TRUE(service().publishSoulList(
      "types", Json::array({{{"type", 1}, {"subtype", 1}, {"name", "武魂"}, {"ishunqi", 1}},
                            {{"type", 1}, {"subtype", 2}, {"name", "武魂"}, {"ishunqi", 1}},
                            {{"type", 1}, {"subtype", 3}, {"name", "灵魂"}, {"ishunqi", 1}}})));
  openList();
  ASSERT_THAT(grid_->typeAry(), ElementsAre("全部", "武魂", "武魂", "灵魂"));
  for (int tag : {HunQiView::kTypeTagBase + 1, HunQiView::kTypeTagBase + 2}) {
    ASSERT_TRUE(platform::tapView(*grid_->leftBtn()));
    ASSERT_TRUE(platform::tapView(*grid_->leftView()->viewWithTag(tag)));
    EXPECT_THAT(shown(), ElementsAre("狼牙武魂", "虎啸武魂", "龙吟武魂", "破军兵魂", "镇岳兵魂",
                                     "初心武魂"));
  }
}

TEST_F(SoulListTest, SearchFindsNamesIgnoringCaseAndDiacriticsOverEveryItem) {
  // Latin names test case and accent folding. The 32 extra items make the grid tall enough to
  // scroll.
  Json items = Json::array({soulItem(1, "Lion之魂", 1, 1), soulItem(2, "lioness魂", 2, 2),
                            soulItem(3, "Café之魂", 1, 2), soulItem(4, "狼牙武魂", 1, 1)});
  // Enough items for the grid to scroll.
  for (int i = 0; i < 32; ++i)
    items.push_back(soulItem(100 + i, "灵石魂" + std::to_string(i), 3, 3));
  ASSERT_TRUE(service().publishSoulList("items", items));
  openList();
  choose(false, "精良");
  ASSERT_THAT(shown(), ElementsAre("lioness魂", "Café之魂"));

  ASSERT_TRUE(platform::type("搜索", "LION"));
  EXPECT_TRUE(page_->searchBar()->showsCancelButton());
  EXPECT_EQ(page_->searchBar()->cancelButton()->currentTitleColor(), varsk::Skin::accent());
  // A search runs over every item and ignores the quality filter, although the button keeps
  // showing it.
  EXPECT_THAT(shown(), ElementsAre("Lion之魂", "lioness魂")) << "the filters do not count";
  EXPECT_EQ(grid_->rightBtn()->currentTitle(), "精良");

  // Deleting the four letters leaves empty text, which shows no item while editing continues.
  ASSERT_TRUE(platform::deleteBackward(4));
  EXPECT_THAT(shown(), IsEmpty()) << "an empty text matches nothing while typing";
  ASSERT_TRUE(platform::type("", "cafe"));
  EXPECT_THAT(shown(), ElementsAre("Café之魂"));

  // The cancel button ends the search: the filtered list again.
  ASSERT_TRUE(platform::tapView(*page_->searchBar()->cancelButton()));
  EXPECT_EQ(page_->searchBar()->text(), "");
  EXPECT_FALSE(page_->searchBar()->isFirstResponder());
  EXPECT_FALSE(page_->searchBar()->showsCancelButton());
  EXPECT_THAT(shown(), ElementsAre("lioness魂", "Café之魂"));

  // The search key shows the matches and ends editing; a filter chosen then applies again.
  choose(false, "全部");
  auto& collection = *grid_->collectionView();
  ASSERT_TRUE(platform::scroll(collection, 0, -200));
  // The scroll gets one second to run before the offset is checked.
  loop().advance(1);
  ASSERT_GT(collection.contentOffset().y, 0);
  ASSERT_TRUE(platform::type("搜索", "魂1\n"));
  EXPECT_FALSE(page_->searchBar()->isFirstResponder());
  // "魂1" matches 灵石魂1 and 灵石魂10 to 灵石魂19, which makes 11 items.
  EXPECT_EQ(shown().size(), 11u);
  EXPECT_TRUE(testsupport::waitUntil([&] { return collection.contentOffset().y == 0; }))
      << "every refresh goes back to the top";
  // Choosing a filter after the search shows the filtered list again: the type 1, subtype 1 items
  // under quality "全部".
  choose(true, "武魂");
  EXPECT_THAT(shown(), ElementsAre("Lion之魂", "Café之魂", "狼牙武魂"));
}

TEST_F(SoulListTest, ATappedItemOpensItsDetailAndTheSearchBarLetsGo) {
  openList();
  // The search narrows the grid to one item, so item 0 is that item.
  ASSERT_TRUE(platform::type("搜索", "龙"));
  ASSERT_THAT(shown(), ElementsAre("龙吟武魂"));
  ASSERT_TRUE(platform::pickItem(*grid_->collectionView(), 0));
  transition();
  auto detail = std::dynamic_pointer_cast<varsk::HunQiDetailVC>(nav().topViewController());
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
  EXPECT_EQ(platform::jsonText(detail->tmpDic(), "name"), "龙吟武魂");
  // Opening the detail ends the search bar's editing and hides the keyboard.
  EXPECT_FALSE(page_->searchBar()->isFirstResponder());
  EXPECT_FALSE(platform::Window::keyWindow()->isKeyboardVisible());
}

TEST_F(SoulListTest, TheMaterialPageListsMaterialsButHunLiAndTheBag) {
  openList();
  ASSERT_TRUE(tapSwitch(1));
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen_->currentVC() == screen_->secondVC(); }));
  auto materials = screen_->secondVC();
  ASSERT_EQ(screen_->currentVC(), materials);
  auto& collection = *materials->collectionView();
  // The material grid sits right under the 44-point search bar and is 460 points high.
  EXPECT_EQ(collection.frame(), platform::Rect(0, 44, 320, 568 - 108));
  EXPECT_THAT(gridNames(collection), ElementsAre("碎魂石", "精魂石", "灵玉", "星砂", "玄铁"));
  auto cell = collection.buildCell({0, 0});
  EXPECT_THAT(cell->reuseIdentifier(), ::testing::EndsWith(varsk::CaiLiao_vc::kCellIdentifier));

  ASSERT_TRUE(platform::type("搜索", "魂石"));
  EXPECT_THAT(gridNames(collection), ElementsAre("碎魂石", "精魂石"));
  ASSERT_TRUE(platform::tapView(*materials->searchBar()->cancelButton()));
  EXPECT_THAT(gridNames(collection), ElementsAre("碎魂石", "精魂石", "灵玉", "星砂", "玄铁"));

  // Index 2 of the unfiltered list is "灵玉".
  ASSERT_TRUE(platform::pickItem(collection, 2));
  transition();
  auto detail = std::dynamic_pointer_cast<varsk::CaiLiaoDetailVC>(nav().topViewController());
  ASSERT_TRUE(detail);
  EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
  EXPECT_EQ(platform::jsonText(detail->tmpDic(), "name"), "灵玉");

  // The page read the database once: switching back and forth reads it no second time.
  ASSERT_TRUE(platform::goBack());
  transition();
  // The items table is emptied before switching back and forth. An unchanged list shows that the
  // page kept what it read the first time.
  varsk::FMDBTool::instance().clearItemsTable();
  ASSERT_TRUE(tapSwitch(0));
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen_->currentVC() == screen_->firstVC(); }));
  ASSERT_TRUE(tapSwitch(1));
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen_->currentVC() == screen_->secondVC(); }));
  EXPECT_THAT(gridNames(collection), ElementsAre("碎魂石", "精魂石", "灵玉", "星砂", "玄铁"));
}

TEST_F(SoulListTest, EmptyTablesGiveAnEmptyGridAndOnlyAll) {
  // Every item, type and quality list is published empty, so the next opening stores empty tables.
  for (const char* list : {"items", "types", "quals"})
    ASSERT_TRUE(service().publishSoulList(list, Json::array()));
  openList();
  EXPECT_THAT(shown(), IsEmpty());
  EXPECT_THAT(grid_->typeAry(), ElementsAre("全部"));
  EXPECT_THAT(grid_->qualAry(), ElementsAre("全部"));
  // Each panel keeps exactly one subview, the "全部" button.
  EXPECT_EQ(grid_->leftView()->subviews().size(), 1u);
  EXPECT_EQ(grid_->rightView()->subviews().size(), 1u);
}

}  // namespace
