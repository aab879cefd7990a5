// The soul-item detail with its slots, legend and random-attribute table, and the material
// detail with its description and source blocks.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/Navigation.h"
#include "encyclopedia/soul/CaiLiaoDetailVC.h"
#include "encyclopedia/soul/HunQiDetailVC.h"
#include "encyclopedia/soul/HunYuSuiJiVC.h"
#include "encyclopedia/soul/HunYuTypeCell.h"
#include "encyclopedia/soul/SoulDetailParts.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/encyclopedia/soul_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using soultest::Json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using varsk::HunQiDetailVC;

// A four-line attribute text for 长文魂 that wraps past the 20-point minimum row height at width 250;
// the long-text test measures it with the same font and width the page uses.
const std::string kLong =
    "法术强度+30\n冷却缩减+3%\n每次强化额外提升1%暴击率\n装备后英雄移动速度提升5点，持续至离开战场";

// Builds one row of the published "items" list; type 1 rows come back through the soul-item query
// and type 2 rows through the material query in record, and explain carries a material's JSON
// blocks, left empty for soul items.
Json item(long long id, const std::string& name, long long type, long long qualid,
          const std::string& explain = "") {
  return {{"itemid", id},      {"name", name},     {"type", type},
          {"subtype", 1},      {"qualid", qualid}, {"icon", "http://{host}/img/soul/2.png"},
          {"explain", explain}};
}

// The attribute lines of the test items, in attrid order.
Json lines() {
  Json out = Json::array();
  // attrid starts at 0 and add pre-increments it, so the rows get attrids 1, 2, 3 and so on in the
  // order they are added below.
  long long attrid = 0;
  auto add = [&](long long itemid, long long type, long long attrtype, const std::string& text) {
    out.push_back({{"attrid", ++attrid},
                   {"itemid", itemid},
                   {"type", type},
                   {"attrtype", attrtype},
                   {"explain", text}});
  };
  // Item 1 has one row of each kind from 1 to 4 plus a kind-9 row; as a quality-1 item only its
  // kind-1 and kind-4 slots are shown, and the kind-9 row never reaches the screen.
  add(1, 1, 1, "攻击力+21");
  add(1, 2, 3, "暴击率+[2%~6%]");
  add(1, 4, 5, "法术强度+10");
  add(1, 3, 7, "冷却缩减+2%");
  add(1, 9, 7, "不显示");
  // Items 2 to 6 carry three kind-2 rows each, which is why the random table opened from any of
  // them lists exactly three rows.
  for (long long id = 2; id <= 6; ++id) {
    add(id, 2, 3, "暴击率+[2%~6%]");
    add(id, 2, 2, "生命值+80~160");
    add(id, 2, 6, "护甲+[1[0~30]");
  }
  // Item 7 has a base row, one kind-5 strengthening row and kinds 6 to 8; item 8 has only kinds 6
  // to 8, so it gets legend lines but no strengthening block.
  add(7, 1, 1, "攻击力+30");
  add(7, 5, 1, "强化+1：攻击力+5");
  add(7, 6, 2, "强化+5：生命值+120");
  add(7, 7, 4, "强化+10：移动速度+10");
  add(7, 8, 3, "强化+15：暴击率+3%");
  add(8, 6, 2, "强化+5：生命值+120");
  add(8, 7, 4, "强化+10：移动速度+10");
  add(8, 8, 3, "强化+15：暴击率+3%");
  // Both rows of item 9 are kind 1 with different attrtypes; the slot follows the kind, so the
  // second one wins.
  add(9, 1, 1, "先到的攻击力");
  add(9, 1, 2, "后到的生命值");
  add(10, 2, 99, "未知属性+[1~2]");
  // Item 12's single long base row is followed by one kind-5 row, giving the long-text test a
  // strengthening band whose position depends on the measured height.
  add(12, 4, 5, kLong);
  add(12, 5, 1, "强化+1：攻击力+5");
  return out;
}

class SoulDetailTest : public soultest::SoulTest {
 protected:
  void SetUp() override {
    SoulTest::SetUp();
    // Soul items 1 to 12 cover quality ids 1 to 6 plus 99; items 21 to 23 are materials whose
    // explain is a JSON description, a JSON description with sources, and text that is not JSON.
    const Json items = Json::array({
        item(1, "普通魂", 1, 1),
        item(2, "精良魂", 1, 2),
        item(3, "珍稀魂", 1, 3),
        item(4, "优秀魂", 1, 5),
        item(5, "传世魂", 1, 4),
        item(6, "传说魂", 1, 6),
        item(7, "强化魂", 1, 6),
        item(8, "解锁魂", 1, 2),
        item(9, "双攻魂", 1, 1),
        item(10, "无品魂", 1, 99),
        item(11, "空魂", 1, 1),
        item(12, "长文魂", 1, 3),
        item(21, "描述石", 2, 1, R"({" ": ["用于强化魂器。", "可在背包中合成。"]})"),
        item(22, "来源石", 2, 2, R"({" ": ["用于重铸。"], "来源": ["每日福利", "线下活动奖励"]})"),
        item(23, "坏石", 2, 99, "不是JSON"),
    });
    // Both lists must be published before the screen opens, since record reads them back through
    // the list queries.
    ASSERT_TRUE(service().publishSoulList("items", items));
    ASSERT_TRUE(service().publishSoulList("attrshow", lines()));
    screen_ = openSoulScreen();
    ASSERT_TRUE(screen_ && screen_->firstVC());
  }

  // The record the soul-item list holds for an item, as the list hands it over.
  Json record(const std::string& name) {
    // Soul items are searched first, then materials; the first name match is returned.
    for (const Json& r : varsk::FMDBTool::instance().queryAllHunQiData())
      if (r["name"] == name) return r;
    for (const Json& r : varsk::FMDBTool::instance().queryAllCaiLiaoData())
      if (r["name"] == name) return r;
    // A missing name fails the test but still returns an empty object, so the caller can push a
    // page.
    ADD_FAILURE() << "no item " << name;
    return Json::object();
  }

  template <class Page>
  std::shared_ptr<Page> openDetail(const std::string& name) {
    // The page gets its record before it is pushed, so it lays itself out from that record when
    // shown.
    auto page = platform::make<Page>();
    page->setTmpDic(record(name));
    varsk::pushPage(*screen_, page);
    transition();
    return page;
  }

  void closeDetail() {
    // Pops back to the soul screen without animation, so each openDetail in a loop starts one
    // level above the screen.
    nav().popToViewController(screen_.get(), false);
    settle();
  }

  // The texts of the labels directly in a view, top to bottom.
  static std::vector<std::string> labelsIn(const platform::View& view) {
    // Only direct subviews count; labels nested in inner views are skipped, which keeps the legend
    // count to its own rows.
    std::vector<std::string> texts;
    for (const auto& sub : view.subviews())
      if (auto label = std::dynamic_pointer_cast<platform::Label>(sub))
        texts.push_back(label->text());
    return texts;
  }

  std::shared_ptr<varsk::HunYuVC> screen_;
};

TEST_F(SoulDetailTest, TheQualityDecidesTheRandomAttributeRows) {
  struct Case {
    const char* name;
    std::vector<std::string> shown;  // "1" per slot shown
    int randomButtons;
  };
  // The second slot shows for qualities 2 and 99, the second and third for qualities 3 to 6,
  // neither for quality 1, and 空魂 has no rows at all; the random buttons follow these slots, one
  // each.
  const Case cases[] = {
      {"普通魂", {"1", "0", "0", "1", "0", "0", "0", "0"}, 0},
      {"精良魂", {"0", "1", "0", "0", "0", "0", "0", "0"}, 1},
      {"珍稀魂", {"0", "1", "1", "0", "0", "0", "0", "0"}, 2},
      {"优秀魂", {"0", "1", "1", "0", "0", "0", "0", "0"}, 2},
      {"传世魂", {"0", "1", "1", "0", "0", "0", "0", "0"}, 2},
      {"传说魂", {"0", "1", "1", "0", "0", "0", "0", "0"}, 2},
      {"无品魂", {"0", "1", "0", "0", "0", "0", "0", "0"}, 1},
      {"空魂", {"0", "0", "0", "0", "0", "0", "0", "0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = openDetail<HunQiDetailVC>(c.name);
    EXPECT_EQ(page->hasTypeAry(), c.shown);
    EXPECT_FALSE(page->hasType5());
    EXPECT_EQ(page->title(), c.name);
    auto buttons = platform::findViewsOfClass<platform::Button>(page->scrollView().get(), true);
    EXPECT_EQ(static_cast<int>(buttons.size()), c.randomButtons);
    // Every case fits in the visible area, so the content size stays at 320 by 504, the 568-point
    // screen less 64.
    EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, 568 - 64}));
    closeDetail();
  }
}

TEST_F(SoulDetailTest, ACommonItemShowsItsBaseRowsWithoutRandomOnes) {
  auto page = openDetail<HunQiDetailVC>("普通魂");
  // valueTypeAry is indexed by kind minus one: slot 0 holds the kind-1 row and slot 3 the kind-4
  // row.
  EXPECT_EQ(page->valueTypeAry()[0], "攻击力+21");
  EXPECT_EQ(page->valueTypeAry()[3], "法术强度+10");
  EXPECT_THAT(onScreen(), ::testing::Not(HasSubstr(HunQiDetailVC::kRandomText)));
  // The kind-9 row lies outside the eight slots and is not drawn.
  EXPECT_THAT(onScreen(), ::testing::Not(HasSubstr("不显示")));
  EXPECT_THAT(onScreen(), ::testing::Not(HasSubstr("强化属性")));
  EXPECT_SCREEN_SNAPSHOT("HunQiDetailVC_common");
}

TEST_F(SoulDetailTest, EitherRandomRowOpensTheTableOfAllKindTwoRows) {
  auto page = openDetail<HunQiDetailVC>("珍稀魂");
  auto buttons = platform::findViewsOfClass<platform::Button>(page->scrollView().get(), true);
  ASSERT_EQ(buttons.size(), 2u);
  // Both buttons open the same table holding the item's kind-2 rows, three for 珍稀魂, whichever row
  // was tapped.
  for (auto& button : buttons) {
    ASSERT_TRUE(platform::tapView(*button));
    transition();
    auto table = std::dynamic_pointer_cast<varsk::HunYuSuiJiVC>(nav().topViewController());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->tmpAry().size(), 3u);
    ASSERT_TRUE(platform::goBack());
    transition();
  }
}

TEST_F(SoulDetailTest, StrengtheningRowsFollowTheBaseBlockWithTheFullLegend) {
  auto page = openDetail<HunQiDetailVC>("强化魂");
  EXPECT_TRUE(page->hasType5());
  // Index 4 is the kind-5 slot, which turns on hasType5 and the strengthening block.
  EXPECT_THAT(page->hasTypeAry(), ElementsAre("1", "0", "0", "0", "1", "1", "1", "1"));
  // One base row ends the block at 5 + 30 + 5 under its top at 146.
  const float end = 5 + 30 + 5 + 146;
  auto bands = platform::findViewsWithText("强化属性（LV15即可强化）", page->view().get());
  ASSERT_EQ(bands.size(), 1u);
  // The band's container is 330 wide, starts 5 left of the page edge, is 40 tall and sits right
  // below the base block at 186.
  EXPECT_EQ(bands[0]->superview()->frame(), platform::Rect(-5, end, 330, 40));
  EXPECT_THAT(onScreen(), HasSubstr("强化+15：暴击率+3%"));
  EXPECT_SCREEN_SNAPSHOT("HunQiDetailVC_strengthening");

  // The legend: the button shows it over the page, a tap on it hides it again.
  EXPECT_TRUE(page->showView()->isHidden());
  // The legend starts hidden; after the tap it is the last subview, so it draws over the page.
  ASSERT_TRUE(platform::tap("img_top.png"));
  EXPECT_FALSE(page->showView()->isHidden());
  EXPECT_EQ(page->view()->subviews().back(), page->showView());
  // The 强化魂 legend has seven labels, the last one describing the unlock row.
  EXPECT_EQ(labelsIn(*page->showView()).size(), 7u);
  EXPECT_THAT(labelsIn(*page->showView()).back(), "可解锁，强化+15解锁该条属性");
  ASSERT_TRUE(platform::tapView(*page->showView()));
  EXPECT_TRUE(page->showView()->isHidden());
  closeDetail();

  // Unlock rows without a kind-5 row make no strengthening block, and a two-line legend.
  auto unlocked = openDetail<HunQiDetailVC>("解锁魂");
  // Kinds 6 to 8 fill their slots, but only a kind-5 row sets hasType5.
  EXPECT_FALSE(unlocked->hasType5());
  EXPECT_THAT(unlocked->hasTypeAry(), ElementsAre("0", "0", "0", "0", "0", "1", "1", "1"));
  EXPECT_THAT(onScreen(), ::testing::Not(HasSubstr("强化属性")));
  EXPECT_THAT(labelsIn(*unlocked->showView()),
              ElementsAre("可重铸，可随机改变属性/属性值", "可成长，属性值随魂器等级提升"));
}

TEST_F(SoulDetailTest, TheLaterOfTwoRowsOfAKindFillsItsSlot) {
  auto page = openDetail<HunQiDetailVC>("双攻魂");
  // Both rows of 双攻魂 are kind 1 and share slot 0; the one added later, with the higher attrid,
  // overwrites the first.
  EXPECT_EQ(page->valueTypeAry()[0], "后到的生命值");
}

TEST_F(SoulDetailTest, ALongTextRowGrowsAndPushesTheStrengtheningBlockDown) {
  auto page = openDetail<HunQiDetailVC>("长文魂");
  // Mirrors calculationViewHeightWithStr: the 15-point system font measured at width 250, floored
  // at 20.
  const double height =
      std::max(20.0, platform::measureText(kLong, platform::Font::system(15), 250).height);
  ASSERT_GT(height, 20);
  EXPECT_EQ(page->calculationViewHeightWithStr(kLong), static_cast<float>(height));
  // An empty string measures below the floor and yields 20.
  EXPECT_EQ(page->calculationViewHeightWithStr(""), 20.0f);
  auto label = platform::findViewsWithText(kLong, page->view().get());
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0]->frame(), platform::Rect(15, 10, 250, height));
  // The band top is the base block top 146 plus 5 above the row, the row height and 10 below; a
  // 20-point row would put it at 181.
  const float end = static_cast<float>(5 + height + 5 + 5 + 146);
  auto bands = platform::findViewsWithText("强化属性（LV15即可强化）", page->view().get());
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0]->superview()->frame().y(), end);
  // One strengthening row: the block ends 40 + 40 under its top, within the visible height.
  EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, 568 - 64}));
}

TEST_F(SoulDetailTest, TheHeaderShowsNameTypeAndAColouredQuality) {
  auto page = openDetail<HunQiDetailVC>("传说魂");
  auto quality = platform::findViewsWithText("传说品质", page->view().get());
  ASSERT_EQ(quality.size(), 1u);
  // The quality badge sits right of the type badge, 90 to 150 against 20 to 80, on the same line
  // at 22, with text and border in the quality colour.
  EXPECT_EQ(quality[0]->frame(), platform::Rect(90, 22, 60, 16));
  auto& label = static_cast<platform::Label&>(*quality[0]);
  EXPECT_EQ(label.textColor(), platform::Color::rgb(171, 95, 162));
  EXPECT_EQ(label.layer().borderColor(), platform::Color::rgb(171, 95, 162));
  auto type = platform::findViewsWithText("武魂", page->view().get());
  ASSERT_EQ(type.size(), 1u);
  EXPECT_EQ(type[0]->frame(), platform::Rect(20, 22, 60, 16));
  // 武魂 is the type text for these type-1 items, on a red fill.
  EXPECT_EQ(type[0]->backgroundColor(), platform::Color::rgb(166, 8, 2));
  closeDetail();

  openDetail<HunQiDetailVC>("无品魂");
  // Quality 99 has no name, so no quoted quality text appears.
  EXPECT_THAT(onScreen(), ::testing::Not(HasSubstr("品质\"")));
}

// qualityColor tries its words in a fixed order, not by position in the name: 精良 is tried before
// 传说, so 传说精良 is green, and 普通 before 传说, so 普通传说 is white; a name with none of the words, like
// 神品, falls back to white.
TEST(SoulQualityColour, TheFirstWordFoundDecides) {
  struct Case {
    const char* name;
    platform::Color color;
  };
  const platform::Color green = platform::Color::rgb(44, 172, 64);
  const platform::Color blue = platform::Color::rgb(31, 185, 237);
  const platform::Color purple = platform::Color::rgb(171, 95, 162);
  for (const Case& c :
       {Case{"普通", platform::Color::whiteColor()}, Case{"精良", green}, Case{"珍稀", blue},
        Case{"优秀", blue}, Case{"传世", purple}, Case{"传说", purple}, Case{"传说精良", green},
        Case{"普通传说", platform::Color::whiteColor()},
        Case{"神品", platform::Color::whiteColor()}}) {
    EXPECT_EQ(varsk::qualityColor(c.name), c.color) << c.name;
  }
}

TEST_F(SoulDetailTest, TheRandomTableAlternatesRowsAndShowsValueRanges) {
  openDetail<HunQiDetailVC>("精良魂");
  ASSERT_TRUE(platform::tap(HunQiDetailVC::kRandomText));
  transition();
  auto table = std::dynamic_pointer_cast<varsk::HunYuSuiJiVC>(nav().topViewController());
  ASSERT_TRUE(table);
  EXPECT_EQ(table->title(), "随机属性表");
  auto& view = *table->tableView();
  // The table sits 30 in from each side of the 320-point width and 55 below the top.
  EXPECT_EQ(view.frame(), platform::Rect(30, 55, 260, 430));
  ASSERT_EQ(view.numberOfRows(0), 3);
  // Only 暴击率+[2%~6%] has a single bracket, so its value column keeps the bracketed part; the other
  // two keep their whole text, and both columns are indented by six spaces.
  const char* values[] = {"      [2%~6%]", "      生命值+80~160", "      护甲+[1[0~30]"};
  const char* names[] = {"      暴击率", "      生命值", "      护甲"};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    auto cell = std::dynamic_pointer_cast<varsk::HunYuTypeCell>(view.buildCell({0, row}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), varsk::HunYuSuiJiVC::kCellIdentifier);
    EXPECT_EQ(cell->lab1()->text(), names[row]);
    EXPECT_EQ(cell->lab2()->text(), values[row]);
    // Even rows use a darker brown with light grey names, odd rows a lighter brown with white
    // names, both at 0.8 alpha.
    const bool odd = row % 2 == 1;
    EXPECT_EQ(cell->bgImageView()->backgroundColor(),
              odd ? platform::Color::rgb(87, 76, 60, 0.8) : platform::Color::rgb(42, 33, 25, 0.8));
    EXPECT_EQ(cell->lab1()->textColor(),
              odd ? platform::Color::whiteColor() : platform::Color::lightGray());
  }
  EXPECT_SCREEN_SNAPSHOT("HunYuSuiJiVC_rows");

  // The right button goes back to the tab.
  ASSERT_TRUE(platform::tap("backToRoot2.png"));
  transition();
  // Only the tab's root controller remains; the detail page is popped as well.
  EXPECT_EQ(nav().viewControllers().size(), 1u);
}

TEST(SoulRandomTable, TheValueColumnStartsAtTheOnlyBracket) {
  // With exactly one "[" the value starts at it, as in the first two cases; with none or two, as
  // in the last two, the text is returned whole.
  EXPECT_EQ(varsk::HunYuSuiJiVC::valueText("暴击率+[2%~6%]"), "[2%~6%]");
  EXPECT_EQ(varsk::HunYuSuiJiVC::valueText("[1~2]"), "[1~2]");
  EXPECT_EQ(varsk::HunYuSuiJiVC::valueText("生命值+80~160"), "生命值+80~160");
  EXPECT_EQ(varsk::HunYuSuiJiVC::valueText("护甲+[1[0~30]"), "护甲+[1[0~30]");
}

TEST_F(SoulDetailTest, AMaterialShowsItsDescriptionAndSourceBlocks) {
  auto described = openDetail<varsk::CaiLiaoDetailVC>("描述石");
  // showAry1 comes from the " " key of explain and showAry2 from 来源; with no 来源 key the source
  // block is left out.
  EXPECT_THAT(described->showAry1(), ElementsAre("用于强化魂器。", "可在背包中合成。"));
  EXPECT_THAT(described->showAry2(), IsEmpty());
  auto text =
      platform::findViewsWithText("用于强化魂器。\n可在背包中合成。", described->view().get());
  ASSERT_EQ(text.size(), 1u);
  const double twoLines =
      platform::measureText("用于强化魂器。\n可在背包中合成。", platform::Font::system(14), 290)
          .height;
  ASSERT_GE(twoLines, 30);
  // The description block begins at 136, and its label is the text height, measured with the
  // 14-point system font at width 290, plus 20.
  EXPECT_EQ(text[0]->frame(), platform::Rect(15, 136, 290, twoLines + 20));
  EXPECT_THAT(onScreen(), ::testing::Not(HasSubstr("\"来源\"")));
  EXPECT_THAT(onScreen(), HasSubstr("\"普通品质\""));
  closeDetail();

  auto sourced = openDetail<varsk::CaiLiaoDetailVC>("来源石");
  // A one-line description comes out at 40, so the 来源 band follows at 136 + 40 = 176 and is 30
  // tall, and the sources start at 176 + 30 = 206.
  EXPECT_EQ(sourced->calculationViewHeightWithStr("用于重铸。"), 40.0f);
  auto band = platform::findViewsWithText("来源", sourced->view().get());
  ASSERT_EQ(band.size(), 1u);
  EXPECT_EQ(band[0]->superview()->frame(), platform::Rect(-5, 176, 330, 30));
  auto source = platform::findViewsWithText("每日福利\n线下活动奖励", sourced->view().get());
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(source[0]->frame().y(), 206);
  auto quality = platform::findViewsWithText("精良品质", sourced->view().get());
  ASSERT_EQ(quality.size(), 1u);
  // On a material page the quality badge takes the left position that the type badge holds on a
  // soul page.
  EXPECT_EQ(quality[0]->frame(), platform::Rect(20, 22, 60, 16));
  EXPECT_SCREEN_SNAPSHOT("CaiLiaoDetailVC_sources");
  closeDetail();

  auto broken = openDetail<varsk::CaiLiaoDetailVC>("坏石");
  // Explain that is not JSON leaves the description list empty; an empty label is still placed at
  // 136 with a height of 40.
  EXPECT_THAT(broken->showAry1(), IsEmpty());
  auto empty = platform::findViews(
      [](const platform::View& v) {
        auto* label = dynamic_cast<const platform::Label*>(&v);
        return label && label->text().empty() && v.frame().y() == 136;
      },
      broken->view().get(), true);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0]->frame().height(), 40);
  // Quality 99 gives no quality badge text.
  EXPECT_THAT(onScreen(), ::testing::Not(HasSubstr("品质")));
}

TEST_F(SoulDetailTest, LongMaterialTextsMakeThePageScroll) {
  Json source = Json::array();
  std::string joined;
  // Thirty source lines joined by newlines, the same text the page builds from the 来源 list.
  for (int i = 1; i <= 30; ++i) {
    source.push_back("第" + std::to_string(i) + "处来源");
    joined += (i > 1 ? "\n" : "") + source.back().get<std::string>();
  }
  // Replacing the items list and reopening the screen makes the list query return 长石.
  ASSERT_TRUE(service().publishSoulList(
      "items", Json::array({item(31, "长石", 2, 1,
                                 Json{{" ", Json::array({"一行"})}, {"来源", source}}.dump())})));
  closeSoulScreen();
  screen_ = openSoulScreen();
  auto page = openDetail<varsk::CaiLiaoDetailVC>("长石");
  const float height = page->calculationViewHeightWithStr(joined);
  // With a one-line description the sources start at 176 + 30; thirty lines run past 504, so the
  // content height grows to the end of the source block.
  ASSERT_GT(176 + 30 + height, 568 - 64);
  EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, 176 + 30 + height}));
}

}  // namespace
