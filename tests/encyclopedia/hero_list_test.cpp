/*
 * Tests for the hero list: a three-camp paging screen (HomeVC_hero) opened from row 1 of section 0
 * and filled from one herolist reply. The screen splits that reply by hForces into three arrays,
 * each shown on a HeroView page. Each page groups its heroes by hType into three blocks of
 * four-column grids. HeroList goes through the running app with scripted, held or cached replies.
 * HeroPage builds a HeroView directly to check block heights, picture tags, frames and the
 * skin-dependent name colour.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/hero/HeroDetailVC.h"
#include "encyclopedia/hero/HeroView.h"
#include "encyclopedia/hero/HomeVC_hero.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/encyclopedia/encyclopedia_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::dropped;
using testsupport::envelope;
using testsupport::kEveryTime;
using varsk::HeroView;
using varsk::HomeVC_hero;

// The heroes' names on a camp page, block by block in reading order.
std::vector<std::string> namesOn(HeroView& page) {
  std::vector<std::string> names;
  for (const auto& label :
       platform::findViewsOfClass<platform::Label>(page.scrollView().get(), true))
    names.push_back(label->text());
  return names;
}

// Every HeroView inside the screen's pager; empty when the reply failed and no pages were built.
std::vector<std::shared_ptr<HeroView>> campPages(HomeVC_hero& screen) {
  return platform::findViewsOfClass<HeroView>(screen.scrollView().get(), true);
}

class HeroList : public encyclopediatest::EncyclopediaTest {
 protected:
  std::shared_ptr<HomeVC_hero> openList() {
    // Row 1 of section 0 is the hero entry. settle() lets the herolist reply arrive and the pages
    // build.
    auto screen = openRow<HomeVC_hero>(1, 0);
    settle();
    return screen;
  }
};

TEST_F(HeroList, SortsTheSimsHeroesIntoCampsAndTypes) {
  auto screen = openList();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
  EXPECT_EQ(requestCount("herolist"), 1u);
  EXPECT_THAT(eventIds(), ElementsAre("event_HeroList", "event_HeroListSuccess"));
  EXPECT_EQ(screen->country_first().size(), 8u);
  EXPECT_EQ(screen->country_second().size(), 5u);
  // The third camp collects heroes of both camp 1 and camp 4.
  EXPECT_EQ(screen->country_third().size(), 5u) << "camp 1 and camp 4 are both neutral";

  auto pages = campPages(*screen);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0]->frame(), (platform::Rect{0, 0, 320, 464}));
  EXPECT_EQ(pages[2]->frame(), (platform::Rect{640, 0, 320, 464}));
  EXPECT_THAT(namesOn(*pages[0]), ElementsAre("烈风骑", "赤焰将", "苍狼骑", "破军枪", "虎贲卫",
                                              "玄甲卫", "碧水谋士", "白羽射手"));
  EXPECT_THAT(namesOn(*pages[1]),
              ElementsAre("幽影刺客", "破阵先锋", "铁壁统领", "紫电术士", "寒霜军师"));
  EXPECT_THAT(namesOn(*pages[2]), ElementsAre("游侠", "流浪剑客", "山岳巨灵", "隐士", "灵狐"));
  // Five heroes of the first type take two rows: 2 * 95.5 + 30, then the two one-row blocks.
  EXPECT_FLOAT_EQ(pages[0]->calculationViewHeightWithAry(pages[0]->firstAry()), 221);
  // Each of the two one-row blocks is 30 + 95.5 = 125.5. The page adds 15 on top of the three
  // block heights.
  EXPECT_EQ(pages[0]->scrollView()->contentSize().height, 221 + 125.5 + 125.5 + 15);

  // The placeholder picture must be gone once the sim's hero pictures have loaded.
  EXPECT_TRUE(platform::expectGoneFromScreen("default_hero@3x"));
  EXPECT_SCREEN_SNAPSHOT("HomeVC_hero_shu");
}

TEST_F(HeroList, TheStripAndTheSwipeStayInStep) {
  auto screen = openList();
  ASSERT_TRUE(screen);
  auto& strip = *screen->collectionView();
  EXPECT_EQ(strip.frame(), (platform::Rect{0, 0, 320, 40}));
  EXPECT_EQ(strip.titleAry(), (std::vector<std::string>{"蜀国", "魏国", "中立"}));
  EXPECT_EQ(screen->scrollView()->frame(), (platform::Rect{0, 40, 320, 464}));
  EXPECT_EQ(screen->scrollView()->contentSize(), (platform::Size{960, 464}));

  // A swipe to page 1; advancing one second lets the scroll come to rest so the strip catches up.
  ASSERT_TRUE(platform::page(1));
  loop().advance(1);
  EXPECT_EQ(strip.topSelected(), 1);
  EXPECT_THAT(platform::describeScreen(), HasSubstr("\"幽影刺客\""));

  ASSERT_TRUE(platform::tap("中立"));
  // A title tap sets the offset directly: it is already 640 before any time passes.
  EXPECT_EQ(screen->scrollView()->contentOffset().x, 640) << "at once, without animation";
  EXPECT_EQ(strip.topSelected(), 2);
  loop().advance(1);
  EXPECT_EQ(strip.topSelected(), 2);
  EXPECT_THAT(platform::describeScreen(), HasSubstr("\"灵狐\""));
}

TEST_F(HeroList, ATappedHeroOpensItsDetail) {
  auto screen = openList();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(platform::page(1));
  loop().advance(1);
  // "#hero7" is the picture of the hero with hid 7. It opens with the very record stored at index
  // 1 of the second camp.
  ASSERT_TRUE(platform::tap("#hero7"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto detail = top<varsk::HeroDetailVC>();
  ASSERT_TRUE(detail);
  EXPECT_EQ(platform::jsonText(detail->heroDic(), "hName"), "幽影刺客");
  EXPECT_EQ(detail->heroDic(), screen->country_second()[1]) << "the list's record, whole";
  EXPECT_TRUE(detail->hidesBottomBarWhenPushed());

  // The name under the picture takes no taps.
  settle();
  // Going back first makes sure the name tap below starts from the list, not from the detail page.
  ASSERT_TRUE(platform::goBack());
  ASSERT_TRUE(testsupport::waitForTransitions());
  ASSERT_EQ(top<HomeVC_hero>(), screen);
  platform::tap("幽影刺客");
  // Waiting a full transition would let any push complete, so an unchanged top proves the name did
  // not react.
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_EQ(top<HomeVC_hero>(), screen);
}

// Two heroes share hid 9, so both pictures carry "hero9". Tapping the second still opens "先",
// which means the lookup by id stops at the first matching record.
TEST_F(HeroList, TwoHeroesWithOneIdOpenTheFirstOfThem) {
  const Json heroes = Json::parse(R"([
    {"hid": 9, "hName": "先", "hType": 1, "hForces": 2, "hImage": ""},
    {"hid": 9, "hName": "后", "hType": 1, "hForces": 2, "hImage": ""}])");
  service().script("herolist", envelope(0, {}, heroes, kEveryTime));
  auto screen = openList();
  ASSERT_TRUE(screen);
  auto pictures = platform::findViews(
      [](const platform::View& v) { return v.accessibilityIdentifier() == "hero9"; });
  ASSERT_EQ(pictures.size(), 2u);
  ASSERT_TRUE(platform::tapView(*pictures[1]));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto detail = top<varsk::HeroDetailVC>();
  ASSERT_TRUE(detail);
  EXPECT_EQ(platform::jsonText(detail->heroDic(), "hName"), "先");
}

TEST_F(HeroList, FailuresLeaveThreeEmptyPagesThatStillSwitch) {
  struct Case {
    const char* name;
    sim::ScriptedReply reply;
    const char* toast;
  };
  const Case cases[] = {
      {"refused", envelope(1004, "英雄不存在", nullptr, kEveryTime), HomeVC_hero::kFailedText},
      {"no reply", dropped(), "请求失败，请稍后重试!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service().script("herolist", c.reply);
    auto screen = openList();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(platform::expectOnScreen(c.toast));
    // Without a list no camp pages are built. Tapping a title still scrolls the pager to 320.
    EXPECT_TRUE(campPages(*screen).empty());
    loop().advance(2.5);
    ASSERT_TRUE(platform::tap("魏国"));
    EXPECT_EQ(screen->scrollView()->contentOffset().x, 320);
    EXPECT_THAT(eventIds(), ::testing::Not(::testing::Contains("event_HeroListSuccess")));
    // Clearing the recorder stops this case's events from reaching the next case's eventIds()
    // check.
    platform::ServiceRecorder::shared().clear();
    ASSERT_TRUE(platform::goBack());
    loop().advance(3);
  }
}

TEST_F(HeroList, ContentThatIsNoListShowsCampsWithoutHeroes) {
  // An object, an array of non-records, and null: none of them yields hero records.
  for (const Json& content : {Json{{"hid", 1}}, Json::array({1, "烈风骑", nullptr}), Json()}) {
    SCOPED_TRACE(content.dump());
    service().script("herolist", envelope(0, {}, content, kEveryTime));
    auto screen = openList();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->country_third().empty()) << "entries that are no records are left out";
    auto pages = campPages(*screen);
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& page : pages) {
      EXPECT_TRUE(namesOn(*page).empty());
      // Each empty block is 30 tall, so 3 × 30 + 15 = 105.
      EXPECT_EQ(page->scrollView()->contentSize().height, 3 * 30 + 15);
      auto titles = platform::findViewsOfClass<platform::ImageView>(page.get(), true);
      ASSERT_EQ(titles.size(), 3u);
      EXPECT_EQ(testsupport::pictureName(titles[2]->image()), "hero_title3.png");
      // Block frames are 5 taller than their heights and stacked: 0, 35, 70.
      EXPECT_EQ(titles[2]->superview()->frame(), (platform::Rect{0, 70, 320, 35}));
    }
    ASSERT_TRUE(platform::goBack());
    ASSERT_TRUE(testsupport::waitForTransitions());
  }
}

TEST_F(HeroList, ACachedListIsShownWithoutARequest) {
  // hForces 3 places the cached hero on page 1, the second camp.
  const std::string path = varsk::ToolForCoding::createFileBasePathNum(2, "HeroFile", "HeroList");
  ASSERT_TRUE(varsk::ToolForCoding::writeFileToPath(
      path, R"([{"hid": 3, "hName": "缓存英雄", "hType": 2, "hForces": 3, "hImage": ""}])"));
  auto screen = openList();
  ASSERT_TRUE(screen);
  EXPECT_EQ(requestCount("herolist"), 0u);
  EXPECT_THAT(namesOn(*campPages(*screen)[1]), ElementsAre("缓存英雄"));
}

// The list is one reply for all three camps: a camp swiped to while it is on its way stays
// chosen, and each page gets only its own camp's heroes.
TEST_F(HeroList, ACampSwipedToBeforeTheReplyShowsOnlyItsHeroes) {
  // The herolist reply is held back, so the swipe below happens before any hero exists.
  auto list = service().hold("herolist");
  EXPECT_TRUE(platform::pickRow(1, 0));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto screen = top<HomeVC_hero>();
  ASSERT_TRUE(screen);
  // Swiping only after the request is actually held guarantees the swipe comes before the reply.
  ASSERT_TRUE(loop().runUntil([&] { return list.held() == 1; }));
  ASSERT_TRUE(platform::page(1));
  list.release();
  settle();
  loop().advance(1);
  EXPECT_EQ(screen->collectionView()->topSelected(), 1);
  EXPECT_EQ(screen->scrollView()->contentOffset().x, 320);
  const std::string text = platform::describeScreen();
  EXPECT_THAT(text, HasSubstr("\"铁壁统领\""));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("\"烈风骑\"")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("\"游侠\"")));
  auto pages = campPages(*screen);
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t camp = 0; camp < pages.size(); ++camp) {
    for (const auto& hero : pages[camp]->countryAry()) {
      // hForces 2 belongs on page 0 and 3 on page 1; anything else, including a missing value,
      // belongs on page 2.
      const long long forces = platform::jsonInteger(hero, "hForces").value_or(0);
      EXPECT_EQ(camp, forces == 2 ? 0u : forces == 3 ? 1u : 2u) << hero.dump();
    }
  }
}

TEST_F(HeroList, TheScreenIsFreedOnceGone) {
  // Held only weakly. The screen must be released once it is popped and the loop has drained.
  std::weak_ptr<HomeVC_hero> screen = openList();
  ASSERT_FALSE(screen.expired());
  ASSERT_TRUE(platform::goBack());
  ASSERT_TRUE(testsupport::waitForTransitions());
  settle();
  loop().drain();
  EXPECT_TRUE(screen.expired());
}

// A camp page on its own: blocks, grid and colours.
class HeroPage : public testsupport::SandboxTest {
 protected:
  static Json heroes(int count, int type) {
    Json list = Json::array();
    // Records have ids 100 + i and names H0, H1, …; there is no hForces because HeroView is given
    // one camp directly.
    for (int i = 0; i < count; ++i)
      list.push_back(
          {{"hid", 100 + i}, {"hName", "H" + std::to_string(i)}, {"hType", type}, {"hImage", ""}});
    return list;
  }
};

TEST_F(HeroPage, BlockHeightsFollowTheRowsOfFour) {
  auto page = platform::make<HeroView>(platform::Rect{0, 0, 320, 464}, Json::array());
  struct Case {
    int count;
    float height;
  };
  // Height = 30 + 95.5 × rows, with four heroes per row: 9 heroes need 3 rows, so 30 + 286.5 =
  // 316.5.
  for (const auto& c : {Case{0, 30}, Case{1, 125.5f}, Case{4, 125.5f}, Case{5, 221}, Case{8, 221},
                        Case{9, 316.5f}}) {
    EXPECT_FLOAT_EQ(page->calculationViewHeightWithAry(heroes(c.count, 1)), c.height) << c.count;
  }
}

TEST_F(HeroPage, HeroesSitFourToARowUnderTheirTypesTitle) {
  platform::UserDefaults::standard().set(varsk::Skin::kKey, varsk::Skin::kNormal);
  Json list = heroes(5, 2);
  // A type given as the string "7" lands in the third block. Hero 201, with id and type as
  // strings, counts as type 1.
  list.push_back({{"hid", 200}, {"hName", "other"}, {"hType", "7"}, {"hImage", ""}});
  list.push_back({{"hid", "201"}, {"hName", "first"}, {"hType", "1"}, {"hImage", ""}});
  auto page = platform::make<HeroView>(platform::Rect{0, 0, 320, 464}, list);
  EXPECT_EQ(page->firstAry().size(), 1u);
  EXPECT_EQ(page->secondAry().size(), 5u);
  EXPECT_EQ(page->thirdAry().size(), 1u);
  EXPECT_TRUE(page->clipsToBounds());

  auto fifth = page->viewWithTag(104 + HeroView::kPictureTagBase);
  ASSERT_TRUE(fifth);
  // Tag 104 is the fifth hero of the second block: row 1, column 0. That gives x 10 and y 15 +
  // 95.5 inside the block's panel.
  EXPECT_EQ(fifth->frame(), (platform::Rect{10, 15 + 95.5, 62.5, 62.5}));
  // Panel height = 2 rows × 95.5 + 15 = 206, at x 10.
  EXPECT_EQ(fifth->superview()->frame(), (platform::Rect{10, 15, 300, 206}))
      << "the panel of the second block";
  // The second block's frame starts after the first block's 125.5 plus 5, and is 221 + 5 = 226
  // tall.
  EXPECT_EQ(fifth->superview()->superview()->frame(), (platform::Rect{0, 130.5, 320, 226}));
  auto fourth = page->viewWithTag(103 + HeroView::kPictureTagBase);
  // Pictures are 62.5 wide on a 72.5-point step, so column 3 starts at 10 + 217.5. With an empty
  // hImage a placeholder is shown.
  EXPECT_EQ(fourth->frame().x(), 10 + 3 * 72.5);
  EXPECT_EQ(
      testsupport::pictureName(std::static_pointer_cast<platform::ImageView>(fourth)->image()),
      "default_hero@3x");

  auto names = platform::findViewsOfClass<platform::Label>(page.get(), true);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0]->text(), "first");
  // The first label found is the first block's single hero. Its name sits under the picture, at y
  // 15 + 62.5, and is 23 high.
  EXPECT_EQ(names[0]->frame(), (platform::Rect{10, 15 + 62.5, 62.5, 23}));
  EXPECT_EQ(names[0]->backgroundColor(), platform::Color::rgb(53, 58, 64));
  EXPECT_EQ(names[0]->textColor(), platform::Color::whiteColor());

  // Only pages built after the skin changes get the festival name colour, so a new page is made
  // here.
  platform::UserDefaults::standard().set(varsk::Skin::kKey, varsk::Skin::kFestival);
  auto festive = platform::make<HeroView>(platform::Rect{0, 0, 320, 464}, list);
  EXPECT_EQ(platform::findViewsOfClass<platform::Label>(festive.get(), true)[0]->backgroundColor(),
            platform::Color::rgb(232, 72, 49));
}

}  // namespace
