/*
 * Tests for the hero detail screen, which is pushed with a hero record from the list on top of the
 * encyclopedia tab's navigation stack. openHero does the push, waits for the transition, then
 * settles and drains the loop so that the heroinfo reply from the sim, or a cached file, has been
 * applied. page<> then finds the single instance of each of the three side-by-side pages inside
 * the detail's paging scroll view. The tests check frames, colours and text-driven heights via
 * bodyTextHeight, taps on skills and recommended items, scripted replies with missing or malformed
 * fields, failure toasts, the cache path and release of the screen after it is popped.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/Navigation.h"
#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/HomeVC_fifth.h"
#include "encyclopedia/hero/HeroDetailVC.h"
#include "encyclopedia/hero/HeroDetail_first.h"
#include "encyclopedia/hero/HeroDetail_second.h"
#include "encyclopedia/hero/HeroDetail_third.h"
#include "encyclopedia/prop/PropDetailVC.h"
#include "platform/graphics/TextLayout.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "tests/encyclopedia/encyclopedia_fixture.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;
using ::testing::ElementsAre;
using testsupport::dropped;
using testsupport::envelope;
using testsupport::kEveryTime;
using varsk::HeroDetailVC;

// Caption colour shared by captions on all three pages, including the figure captions inside
// attributed labels.
const Color kCaption = Color::rgb(166, 8, 2);

// Frames kept as centre and size come back with rounding errors.
MATCHER_P(IsRect, expected, "") {
  // Each coordinate may differ by under 1e-6; needed where a width is 280 / 3, which is not exact
  // in binary.
  const Rect& r = arg;
  return std::abs(r.x() - expected.x()) < 1e-6 && std::abs(r.y() - expected.y()) < 1e-6 &&
         std::abs(r.width() - expected.width()) < 1e-6 &&
         std::abs(r.height() - expected.height()) < 1e-6;
}

float bodyTextHeight(const std::string& text) {
  // Body labels are 300 wide in system 14 pt, so measuring at width 300 gives the same height the
  // page computes. Callers add the page's 10-point padding themselves where a frame includes it.
  return static_cast<float>(platform::measureText(text, platform::Font::system(14), 300).height);
}

// The colour of each character range of an attributed label, as (text, colour) runs.
std::vector<std::pair<std::string, Color>> colourRuns(const platform::Label& label) {
  // Empty when the label has only plain text. A run with no foreground colour is reported as
  // clear, so an uncoloured run cannot match a caption or value colour.
  std::vector<std::pair<std::string, Color>> runs;
  if (!label.attributedText()) return runs;
  const auto& text = *label.attributedText();
  for (const auto& run : text.runs())
    runs.emplace_back(text.substring(run.location, run.length),
                      run.attributes.foregroundColor.value_or(Color::clear()));
  return runs;
}

class RecordingItems : public varsk::HeroDetail_secondDelegate {
 public:
  void propRecommendTap(std::int32_t itemId) override { tapped.push_back(itemId); }
  std::vector<std::int32_t> tapped;
};

class HeroDetail : public encyclopediatest::EncyclopediaTest {
 protected:
  // Pushes the detail of a hero of the list, as the hero list does, and waits for its reply.
  std::shared_ptr<HeroDetailVC> openHero(Json record) {
    auto detail = platform::make<HeroDetailVC>();
    detail->setHeroDic(std::move(record));
    // Pushes onto whatever is on top, which is the tab's root unless an earlier case left another
    // page there.
    varsk::pushPage(*navigation().topViewController(), detail);
    EXPECT_TRUE(testsupport::waitForTransitions());
    settle();
    // Draining runs the reply callbacks, so the pages exist before the caller inspects them.
    loop().drain();
    return detail;
  }
  // Minimal list record. hImage is empty, so no list picture is loaded.
  static Json hero(int hid, const std::string& name) {
    return {{"hid", hid}, {"hName", name}, {"hType", 1}, {"hForces", 2}, {"hImage", ""}};
  }
  template <class Page>
  std::shared_ptr<Page> page(HeroDetailVC& detail) {
    // Null when there is no match or more than one, so asserting on the result also checks the
    // page is unique.
    auto pages = platform::findViewsOfClass<Page>(detail.scrollView().get(), true);
    return pages.size() == 1 ? pages[0] : nullptr;
  }
};

TEST_F(HeroDetail, TheFirstPageShowsAbilitiesAndTheFirstSkill) {
  auto detail = openHero(hero(1, "烈风骑"));
  // The request's heroid is the record's hid sent as text, so hid 1 becomes "1".
  EXPECT_EQ(service().lastRequest("heroinfo")->fields.at("heroid"), "1");
  EXPECT_THAT(eventIds(), ElementsAre("event_HeroDetail", "event_HeroDetailSuccess"));
  EXPECT_EQ(detail->collectionView()->titleAry(),
            (std::vector<std::string>{"英雄简介", "基本攻略", "灵技能"}));
  // Three pages of 320 side by side give a content width of 960.
  EXPECT_EQ(detail->scrollView()->contentSize(), (platform::Size{960, 464}));
  auto first = page<varsk::HeroDetail_first>(*detail);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame(), (Rect{0, 0, 320, 464}));
  EXPECT_EQ(first->backgroundColor(), Color::whiteColor());

  // The portrait is the contents of the first subview in the page's scroll view. It is named after
  // the hero, with ".jpg" added.
  const auto& portrait = first->scrollView()->subviews().at(0)->layer().contents();
  ASSERT_TRUE(portrait);
  EXPECT_EQ(portrait->name(), "烈风骑.jpg");
  EXPECT_FALSE(portrait->isEmpty());
  auto synopsis = encyclopediatest::labelWithText("烈风骑：擅长近战突击的英雄。", first.get());
  ASSERT_TRUE(synopsis);
  EXPECT_EQ(synopsis->frame(), (Rect{155, 45, 160, 65}));
  EXPECT_EQ(synopsis->textColor(), Color::lightGray());

  struct Ability {
    const char* text;
    double x;
    platform::TextAlignment alignment;
  };
  // Three equal columns across 280 points starting at x 20, each 93.33 wide: x = 20, 113.33 and
  // 206.67. That is why IsRect is used instead of exact equality.
  for (const auto& a :
       {Ability{"力量19(＋2.1)", 20, platform::TextAlignment::Left},
        Ability{"敏捷16(＋1.1)", 20 + 280.0 / 3, platform::TextAlignment::Center},
        Ability{"智力15(＋1.1)", 300 - 280.0 / 3, platform::TextAlignment::Right}}) {
    auto label = encyclopediatest::labelWithText(a.text, first.get());
    ASSERT_TRUE(label) << a.text;
    EXPECT_THAT(label->frame(), IsRect(Rect{a.x, 30, 280.0 / 3, 30})) << a.text;
    EXPECT_EQ(label->textAlignment(), a.alignment) << a.text;
    EXPECT_EQ(label->textColor(), Color::darkGray()) << a.text;
  }
  for (const char* caption : {"初始能力与成长", "技能介绍"}) {
    auto label = encyclopediatest::labelWithText(caption, first.get());
    ASSERT_TRUE(label) << caption;
    EXPECT_EQ(label->textColor(), kCaption) << caption;
    EXPECT_EQ(label->superview()->backgroundColor(), Color::rgb(238, 238, 238));
  }
  EXPECT_EQ(encyclopediatest::labelWithText("怒吼", first.get())->textColor(), kCaption);

  const std::string skill =
      "护盾：为自身套上一层护盾，吸收81点伤害，持续4秒；护盾存在期间免疫减速效果，冷却7秒。";
  EXPECT_EQ(first->lab_skill()->text(), skill);
  // The skill label starts at y 275 and is its measured height plus 10. The scroll content ends
  // exactly at the label's bottom, 275 + h.
  const float h = bodyTextHeight(skill) + 10;
  EXPECT_EQ(first->lab_skill()->frame(), (Rect{10, 275, 300, h}));
  EXPECT_EQ(first->scrollView()->contentSize(), (platform::Size{320, 275 + h}));
  // Skill 0's frame sits at x 43. The next test shows skill 2 at 173, so each skill is 65 points
  // further right (43 + 2 * 65).
  EXPECT_EQ(first->selectedImg()->frame(), (Rect{43, 40, 39, 42}));
  EXPECT_EQ(first->skill_selected(), 0);

  EXPECT_TRUE(platform::expectOnScreen("picture 128x128 #skill4"));
  EXPECT_SCREEN_SNAPSHOT("HeroDetailVC_first");
}

TEST_F(HeroDetail, ATappedSkillTakesTheFrameAndShowsItsText) {
  auto detail = openHero(hero(1, "烈风骑"));
  auto first = page<varsk::HeroDetail_first>(*detail);
  ASSERT_TRUE(first);
  ASSERT_TRUE(platform::tap("#skill3"));
  EXPECT_EQ(first->skill_selected(), 2);
  EXPECT_EQ(first->selectedImg()->frame(), (Rect{173, 40, 39, 42}));
  const std::string text = "火球：对目标造成241点伤害，冷却9秒。";
  EXPECT_EQ(first->lab_skill()->text(), text);
  EXPECT_EQ(first->scrollView()->contentSize().height, 275 + bodyTextHeight(text) + 10);

  // The label is overwritten by hand; tapping the already chosen skill must leave it alone, which
  // shows that re-selecting does not reload the text.
  first->lab_skill()->setText("unchanged");
  ASSERT_TRUE(platform::tap("#skill3"));
  EXPECT_EQ(first->lab_skill()->text(), "unchanged") << "the chosen skill again changes nothing";
  platform::tap("冰环");
  EXPECT_EQ(first->skill_selected(), 2) << "a skill's name takes no taps";
}

TEST_F(HeroDetail, TheSecondPageRecommendsItemsAboveTheStrategy) {
  auto detail = openHero(hero(1, "烈风骑"));
  ASSERT_TRUE(platform::tap("基本攻略"));
  // Tapping the second title scrolls the pager by one page width, to x 320.
  EXPECT_EQ(detail->scrollView()->contentOffset().x, 320);
  auto second = page<varsk::HeroDetail_second>(*detail);
  ASSERT_TRUE(second);
  // Without a replacement, item taps go to the detail screen itself, which opens the item page in
  // a later test.
  EXPECT_EQ(second->delegate().get(), detail.get());
  EXPECT_EQ(second->backgroundColor(), Color::whiteColor());

  auto items = encyclopediatest::labelWithText("推荐装备", second.get())->superview()->superview();
  // Items panel = 30-point header + two rows. With five items the fifth starts the second row at y
  // 100 (pictures 40 high).
  EXPECT_EQ(items->frame(), (Rect{0, 120, 320, 160})) << "five items take two rows";
  auto fifth = second->viewWithTag(1601 + varsk::HeroDetail_second::kItemTagBase);
  ASSERT_TRUE(fifth);
  EXPECT_EQ(fifth->frame(), (Rect{32, 100, 40, 40}));
  auto name = encyclopediatest::labelWithText("金疮药", second.get());
  // The name is 80 wide, centred under the 40-wide picture at x 32 (12 = 32 - 20), and starts at
  // the picture's bottom, y 140.
  EXPECT_EQ(name->frame(), (Rect{12, 140, 80, 20}));
  EXPECT_EQ(name->textColor(), kCaption);

  auto strategyHeader =
      encyclopediatest::labelWithText("基本攻略", second.get())->superview()->superview();
  // The strategy header starts right below the items panel (120 + 160 = 280). Its text follows at
  // 280 + 30 = 310.
  EXPECT_EQ(strategyHeader->frame(), (Rect{0, 280, 320, 30}));
  const std::string strategy = platform::jsonText(second->dataDic()["hinfo"], "hInfo");
  auto strategyLabel = encyclopediatest::labelWithText(strategy, second.get());
  ASSERT_TRUE(strategyLabel);
  const float v = bodyTextHeight(strategy) + 10;
  EXPECT_EQ(strategyLabel->frame(), (Rect{10, 310, 300, v}));
  EXPECT_EQ(second->scrollView()->contentSize(), (platform::Size{320, 310 + v}));

  EXPECT_TRUE(platform::expectOnScreen("picture 128x128 #item1601"));
  EXPECT_SCREEN_SNAPSHOT("HeroDetailVC_second");

  // An item's picture names the item; its name below takes no taps.
  auto recorder = std::make_shared<RecordingItems>();
  // Replaces the screen as delegate. Only the picture tap reaches it; the name tap below adds
  // nothing.
  second->setDelegate(recorder);
  ASSERT_TRUE(platform::tap("#item1302"));
  platform::tap("锁子甲");
  EXPECT_THAT(recorder->tapped, ElementsAre(1302));
}

TEST_F(HeroDetail, ARecommendedItemOpensItsDetailPage) {
  auto detail = openHero(hero(1, "烈风骑"));
  ASSERT_TRUE(platform::tap("基本攻略"));
  ASSERT_TRUE(platform::tap("#item1302"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  settle();
  auto item = top<varsk::PropDetailVC>();
  ASSERT_TRUE(item);
  // The real delegate pushes the item page using the tapped id, and takes the page title from the
  // item's name.
  EXPECT_EQ(item->itemId(), 1302);
  EXPECT_TRUE(item->hidesBottomBarWhenPushed());
  EXPECT_EQ(item->navigationItem()->title(), "锁子甲");
}

TEST_F(HeroDetail, AHeroWithoutRecommendationsShowsOnlyTheirHeader) {
  // Hero 13 has no recommended items in the sim. The items panel shrinks to its 30-point header,
  // and the strategy header moves up to 120 + 30 = 150.
  auto detail = openHero(hero(13, "山岳巨灵"));
  auto second = page<varsk::HeroDetail_second>(*detail);
  ASSERT_TRUE(second);
  EXPECT_EQ(
      encyclopediatest::labelWithText("推荐装备", second.get())->superview()->superview()->frame(),
      (Rect{0, 120, 320, 30}));
  EXPECT_EQ(
      encyclopediatest::labelWithText("基本攻略", second.get())->superview()->superview()->frame(),
      (Rect{0, 150, 320, 30}));
}

TEST_F(HeroDetail, TheThirdPageShowsTheSpiritSkill) {
  auto detail = openHero(hero(1, "烈风骑"));
  ASSERT_TRUE(platform::tap("灵技能"));
  auto third = page<varsk::HeroDetail_third>(*detail);
  ASSERT_TRUE(third);
  auto name = encyclopediatest::labelWithText("烈风骑·觉醒", third.get());
  ASSERT_TRUE(name);
  EXPECT_EQ(name->frame(), (Rect{70, 2, 240, 25}));

  struct Figure {
    const char* caption;
    const char* value;
    Rect frame;
  };
  // The four figures form a 2 × 2 grid: columns at x 70 and 190, rows at y 25 and 41. Each label
  // joins a caption-coloured caption and a dark grey value.
  for (const auto& f :
       {Figure{"冷却：", "61", {70, 25, 120, 14}}, Figure{"耗魔：", "100", {190, 25, 120, 14}},
        Figure{"释放距离：", "自身", {70, 41, 120, 14}},
        Figure{"生效范围：", "自身", {190, 41, 120, 14}}}) {
    auto label = encyclopediatest::labelWithText(std::string(f.caption) + f.value, third.get());
    ASSERT_TRUE(label) << f.caption;
    EXPECT_EQ(label->frame(), f.frame) << f.caption;
    EXPECT_THAT(colourRuns(*label),
                ElementsAre(std::pair{std::string(f.caption), kCaption},
                            std::pair{std::string(f.value), Color::darkGray()}));
  }

  const std::string active = "主动：\n短时间内提升自身攻击力";
  const std::string passive = "被动：\n生命低于三成时获得护盾";
  auto activeLabel = encyclopediatest::labelWithText(active, third.get());
  ASSERT_TRUE(activeLabel);
  EXPECT_EQ(colourRuns(*activeLabel).at(0), (std::pair{std::string("主动："), kCaption}));
  // The active text starts at y 5 and the passive text follows directly at c + 5. Their panel at y
  // 180 is c + 10 + g tall, so the levels panel starts at 180 + c + 10 + g.
  const float c = bodyTextHeight(active), g = bodyTextHeight(passive);
  EXPECT_EQ(activeLabel->frame(), (Rect{10, 5, 300, c}));
  EXPECT_EQ(encyclopediatest::labelWithText(passive, third.get())->frame(),
            (Rect{10, c + 5, 300, g}));
  EXPECT_EQ(activeLabel->superview()->frame(), (Rect{0, 180, 320, c + 10 + g}));

  const std::string levels =
      "1级：攻击力提升5%，持续4秒\n2级：攻击力提升10%，持续5秒\n3级：攻击力提升15%，持续6秒\n"
      "4级：攻击力提升20%，持续7秒";
  auto levelLabel = encyclopediatest::labelWithText(levels, third.get());
  ASSERT_TRUE(levelLabel);
  EXPECT_EQ(levelLabel->superview()->frame(),
            (Rect{0, c + 190 + g, 320, bodyTextHeight(levels) + 10}));
  // With short texts the content height stays at the page height rather than shrinking to the
  // texts.
  EXPECT_EQ(third->scrollView()->contentSize(), (platform::Size{320, 464}))
      << "short texts leave the page's own height";

  EXPECT_TRUE(platform::expectOnScreen("picture 128x128"));
  EXPECT_SCREEN_SNAPSHOT("HeroDetailVC_third");
}

TEST_F(HeroDetail, TheThirdPageGrowsOnlyBeyondThePage) {
  const std::string longText(600, 'x');
  // lskInfo1 is a JSON object stored as a string (via dump()). It has no cooldown key but a
  // numeric range of 300. Only level 1 has text, so levels 2–4 show their prefixes alone.
  Json reply = {
      {"hinfo",
       {{"hName", "长文"},
        {"lskInfo1", Json{{"zhudong", longText}, {"beidong", longText}, {"shifang", 300}}.dump()},
        {"lsk1L1", longText}}},
      {"rItems", Json::array()}};
  // kEveryTime makes every heroinfo request in this test get this reply.
  service().script("heroinfo", envelope(0, {}, reply, kEveryTime));
  auto detail = openHero(hero(20, "长文"));
  auto third = page<varsk::HeroDetail_third>(*detail);
  ASSERT_TRUE(third);
  const float c = bodyTextHeight("主动：\n" + longText), g = bodyTextHeight("被动：\n" + longText);
  const float m = bodyTextHeight("1级：" + longText + "\n2级：\n3级：\n4级：");
  EXPECT_GT(c + 190 + g + m + 10, 464);
  // With 600-character texts the summed height goes beyond 464, and the content height then
  // follows the texts exactly.
  EXPECT_EQ(third->scrollView()->contentSize().height, c + 190 + g + m + 10);
  EXPECT_TRUE(encyclopediatest::labelWithText("释放距离：300", third.get()));
  EXPECT_TRUE(encyclopediatest::labelWithText("冷却：", third.get()))
      << "a figure it lacks shows no value";
}

TEST_F(HeroDetail, FiguresThatAreNoJsonObjectShowTheirCaptionsAlone) {
  // Empty text, text that is not JSON, and a JSON array all fail to give a figures object. Each
  // must still build the third page with its captions.
  for (const char* figures : {"", "not json", "[1, 2]"}) {
    SCOPED_TRACE(figures);
    service().script(
        "heroinfo",
        envelope(0, {}, {{"hinfo", {{"hName", "无图"}, {"lskInfo1", figures}}}}, kEveryTime));
    auto detail = openHero(hero(21, "无图"));
    auto third = page<varsk::HeroDetail_third>(*detail);
    ASSERT_TRUE(third);
    for (const char* caption :
         {"冷却：", "耗魔：", "释放距离：", "生效范围：", "主动：\n", "被动：\n"})
      EXPECT_TRUE(encyclopediatest::labelWithText(caption, third.get())) << caption;
    // Going back before the next case makes each openHero push from the same root again.
    ASSERT_TRUE(platform::goBack());
    ASSERT_TRUE(testsupport::waitForTransitions());
  }
}

TEST_F(HeroDetail, AHeroWithoutAPortraitHasAPlainWhiteBand) {
  // The reply has a synopsis but no portrait.
  service().script(
      "heroinfo",
      envelope(0, {}, {{"hinfo", {{"hName", "无名"}, {"hSyn", "无名之辈"}}}}, kEveryTime));
  auto detail = openHero(hero(22, "无名"));
  // The synopsis band appears on all three pages. Each band must be 320 × 120, white, and have no
  // layer contents.
  for (platform::View* page :
       std::vector<platform::View*>{page<varsk::HeroDetail_first>(*detail).get(),
                                    page<varsk::HeroDetail_second>(*detail).get(),
                                    page<varsk::HeroDetail_third>(*detail).get()}) {
    ASSERT_TRUE(page);
    auto synopsis = encyclopediatest::labelWithText("无名之辈", page);
    ASSERT_TRUE(synopsis);
    auto band = synopsis->superview();
    EXPECT_EQ(band->frame(), (Rect{0, 0, 320, 120}));
    EXPECT_EQ(band->backgroundColor(), Color::whiteColor());
    EXPECT_FALSE(band->layer().contents());
  }
}

TEST_F(HeroDetail, ACachedDetailIsShownWithoutARequest) {
  // The cache path is built from (2, folder, file) and must equal selectFileBasePathNum(2) plus
  // "/HeroDetail/heroId12". Hero 12 should therefore read this file instead of the network.
  const std::string path = varsk::ToolForCoding::createFileBasePathNum(2, "HeroDetail", "heroId12");
  EXPECT_EQ(path, varsk::ToolForCoding::selectFileBasePathNum(2) + "/HeroDetail/heroId12");
  ASSERT_TRUE(varsk::ToolForCoding::writeFileToPath(
      path, R"({"hinfo": {"hName": "隐士", "skInfo1": "缓存的技能"}, "rItems": []})"));
  auto detail = openHero(hero(12, "隐士"));
  EXPECT_EQ(requestCount("heroinfo"), 0u);
  auto first = page<varsk::HeroDetail_first>(*detail);
  ASSERT_TRUE(first);
  // The text comes from the cached file's skInfo1, which shows the cached reply is actually used.
  EXPECT_EQ(first->lab_skill()->text(), "缓存的技能");
}

TEST_F(HeroDetail, FailuresLeaveThePageViewEmpty) {
  struct Case {
    const char* name;
    sim::ScriptedReply reply;
    const char* toast;
  };
  const Case cases[] = {
      {"refused", envelope(1004, "英雄不存在", nullptr, kEveryTime), HeroDetailVC::kFailedText},
      {"no reply", dropped(), "请求失败，请稍后重试!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service().script("heroinfo", c.reply);
    auto detail = openHero(hero(1, "烈风骑"));
    EXPECT_TRUE(platform::expectOnScreen(c.toast));
    EXPECT_TRUE(detail->scrollView()->subviews().empty());
    // The title comes from the list record, so it is there even when no reply arrives.
    EXPECT_EQ(detail->navigationItem()->title(), "烈风骑");
    // Waiting 2.5 seconds lets the toast clear before going back.
    loop().advance(2.5);
    ASSERT_TRUE(platform::goBack());
    ASSERT_TRUE(testsupport::waitForTransitions());
  }
}

TEST_F(HeroDetail, TheScreenIsFreedOnceGone) {
  // Held only weakly. After the pop, settling and draining must leave no remaining owner, such as
  // a pending reply callback, keeping the screen alive.
  std::weak_ptr<HeroDetailVC> detail = openHero(hero(1, "烈风骑"));
  ASSERT_FALSE(detail.expired());
  ASSERT_TRUE(platform::goBack());
  ASSERT_TRUE(testsupport::waitForTransitions());
  settle();
  loop().drain();
  EXPECT_TRUE(detail.expired());
}

}  // namespace
