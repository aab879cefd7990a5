/*
 * Tests the launch screen that sits between the system's launch and the tab-bar shell. On the
 * first run it shows a four-page guide with a start button. On later runs it shows a splash
 * picture: either the default one or a current advert from the local store. The fixture reads the
 * window's root as a FirstOpenVC, stores adverts whose windows are relative to the loop's clock,
 * and takes any 1.5-second animation as the closing zoom. Cases move time with loop().advance, so
 * each handover is checked just before and just after its timer, then after the zoom and the
 * screen transition.
 */
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "app/shell/FirstOpenVC.h"
#include "app/widgets/AricleView.h"
#include "home/NewsShowVC.h"
#include "platform/foundation/Dates.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/analytics/SecondAnalytics.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TabBarController.h"
#include "tests/app/shell/delegate_fixture.h"
#include "tests/support/PictureName.h"

namespace shelltest::delegate {
namespace {

using ::testing::ElementsAre;

class FirstOpenTest : public ShellTest {
 protected:
  // The launch screen stays the window's root even after the shell is presented over it, so
  // screen() still works after the handover.
  std::shared_ptr<varsk::FirstOpenVC> screen() {
    return std::dynamic_pointer_cast<varsk::FirstOpenVC>(delegate_->window()->rootViewController());
  }
  bool shellShown() {
    // The shell counts as shown only when the tab bar controller is the topmost presented
    // controller, so an advert page presented over it reads as not shown.
    return delegate_->window()->topPresentedViewController() == delegate_->tabBarVC();
  }
  std::string bgPicture() {
    auto bg = screen()->bgView();
    // Gives an empty string when there is no background or no image, so a comparison with a
    // picture name fails instead of crashing.
    return bg && bg->image() ? testsupport::pictureName(bg->image()) : "";
  }
  // An advert row whose window is [now + from, now + to] seconds.
  Json advert(int id, double from, double to, const std::string& url) {
    // The dates use the same pattern the screen parses and are taken from the loop's clock, so a
    // negative from puts the start in the past.
    platform::DateFormatter format("yyyy/MM/dd HH:mm:ss");
    double now = loop().now();
    return {{"id", id},
            {"img", sim().baseUrl() + "/advSysFiles/img/launch" + std::to_string(id) + ".png"},
            {"url", url},
            {"begin", format.format(now + from)},
            {"end", format.format(now + to)},
            {"target", "_blank"},
            {"adTxt", "广告" + std::to_string(id)}};
  }
  void storeAdverts(const Json& rows) { varsk::FMDBTool::instance().insertDataToAdWithAry(rows); }
  std::string adUrl() { return sim().baseUrl() + "/ad/launch.html"; }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& e : platform::FirstAnalytics::shared().events())
      out.push_back(e.id + "/" + e.label);
    return out;
  }
  // Only an exact 1.5-second duration counts, so an animation of any other length is not taken for
  // the zoom.
  bool zoomed() {
    for (const auto& record : platform::View::animationRecords())
      if (record.duration == 1.5) return true;
    return false;
  }
};

TEST_F(FirstOpenTest, TheFirstRunShowsTheGuideOnceAndItsStartButtonShowsTheShell) {
  launchAndSettle(true);
  EXPECT_EQ(defaults().string("isOpened"), "1") << "marked before the guide is left";
  EXPECT_THAT(events(), ElementsAre("dravStartInstall/App安装"));
  EXPECT_THAT(platform::SecondAnalytics::shared().events(), ElementsAre("App安装"));
  EXPECT_FALSE(screen()->isOpenAd());
  EXPECT_TRUE(screen()->isInvalidAd());

  auto pages = platform::findViewsOfClass<platform::ScrollView>(nullptr, true);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0]->isPagingEnabled());
  EXPECT_FALSE(pages[0]->bounces());
  // Four pages of 320 by 568 side by side give a content width of 4 * 320 = 1280.
  EXPECT_EQ(pages[0]->contentSize(), (platform::Size{1280, 568}));
  std::vector<std::string> pictures;
  for (const auto& v : pages[0]->subviews())
    if (auto image = std::dynamic_pointer_cast<platform::ImageView>(v))
      pictures.push_back(testsupport::pictureName(image->image()));
  EXPECT_THAT(pictures,
              ElementsAre("GuidePage1.png", "GuidePage2.png", "GuidePage3.png", "GuidePage4.png"));
  // Ten seconds pass without a handover: the guide has no timer, unlike the splash.
  loop().advance(10);
  EXPECT_FALSE(shellShown()) << "the guide waits for the player";

  ASSERT_TRUE(platform::page(3));
  auto start = platform::findViewWithAccessibilityId(varsk::FirstOpenVC::kStartButtonId);
  ASSERT_TRUE(start);
  // The button is on the fourth page: x 1050 is 3 * 320 + 90.
  EXPECT_EQ(start->frame(), (platform::Rect{1050, 460, 140, 55}));
  ASSERT_TRUE(platform::tap("#start"));
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_TRUE(shellShown());
  // The start button hands over with a cross-dissolve and without the zoom.
  EXPECT_FALSE(zoomed());
  EXPECT_EQ(delegate_->tabBarVC()->modalTransitionStyle(),
            platform::ModalTransitionStyle::CrossDissolve);
}

TEST_F(FirstOpenTest, ASmallScreenHasItsOwnGuidePicturesAndStartButton) {
  // On a 320 by 480 screen the first guide page is GuidePage5.png, and the button is smaller, at x
  // 1060 = 960 + 100.
  platform::Device::setScreen(320, 480, 2);
  launchAndSettle(true);
  ASSERT_TRUE(platform::page(3));
  auto start = platform::findViewWithAccessibilityId(varsk::FirstOpenVC::kStartButtonId);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->frame(), (platform::Rect{1060, 390, 120, 45}));
  auto pages = platform::findViewsOfClass<platform::ScrollView>(nullptr, true);
  ASSERT_EQ(pages.size(), 1u);
  auto first = std::dynamic_pointer_cast<platform::ImageView>(pages[0]->subviews().at(0));
  ASSERT_TRUE(first && first->image());
  EXPECT_EQ(testsupport::pictureName(first->image()), "GuidePage5.png");
}

TEST_F(FirstOpenTest, LaterRunsShowNoGuide) {
  launchAndSettle(true);
  // The second launch finds the first-run mark and shows the splash instead of the guide.
  launchAndSettle();
  EXPECT_TRUE(screen()->isOpenAd());
  EXPECT_TRUE(platform::findViewsOfClass<platform::ScrollView>(nullptr, true).empty());
  EXPECT_THAT(events(), ElementsAre("dravStartInstall/App安装")) << "once, on the first run";
}

TEST_F(FirstOpenTest, ALoggedOutPlayerSeesTheDefaultPictureZoomingAtOnce) {
  storeAdverts(Json::array({advert(1, -60, 3600, adUrl())}));
  launchAndSettle();
  EXPECT_TRUE(screen()->isInvalidAd());
  EXPECT_EQ(bgPicture(), "ads_5.png");
  EXPECT_TRUE(platform::findViewsOfClass<varsk::AricleView>(nullptr, true).empty());
  EXPECT_FALSE(platform::findViewWithAccessibilityId(varsk::FirstOpenVC::kSkipButtonId));
  // Without a login a current advert is ignored and the zoom starts at once, so the shell appears
  // 1.5 seconds plus the transition after launch.
  loop().advance(1.4);
  EXPECT_FALSE(shellShown());
  loop().advance(0.1 + platform::kScreenTransitionDuration);
  EXPECT_TRUE(shellShown());
  EXPECT_TRUE(zoomed());
  auto bg = screen()->bgView();
  // The zoom leaves the picture at alpha 0.3, scaled 1.3 times.
  EXPECT_DOUBLE_EQ(bg->alpha(), 0.3);
  EXPECT_EQ(bg->transform(), platform::AffineTransform::scale(1.3, 1.3));
}

TEST_F(FirstOpenTest, ALoggedInPlayerWithoutACurrentAdvertSeesTheDefaultPictureForThreeSeconds) {
  storeLogin();
  // One advert starts in a minute and the other ended a minute ago, so neither is current and
  // adsAry stays empty.
  storeAdverts(Json::array({advert(1, 60, 3600, adUrl()), advert(2, -3600, -60, adUrl())}));
  launchAndSettle();
  EXPECT_FALSE(screen()->isInvalidAd());
  EXPECT_TRUE(screen()->adsAry().empty());
  EXPECT_EQ(bgPicture(), "ads_5.png");
  EXPECT_TRUE(platform::findViewsOfClass<varsk::AricleView>(nullptr, true).empty());
  // The default picture holds for three seconds, then comes the 1.5-second zoom, then the
  // transition.
  loop().advance(2.9);
  EXPECT_FALSE(zoomed());
  loop().advance(0.1 + 1.5 + platform::kScreenTransitionDuration);
  EXPECT_TRUE(shellShown());
}

TEST_F(FirstOpenTest, TheReviewAccountNeverSeesAnAdvert) {
  // This user record takes the logged-out path: default picture and an immediate zoom, even with a
  // current advert stored.
  storeLogin("0", userRecord("lanternfox58"));
  storeAdverts(Json::array({advert(1, -60, 3600, adUrl())}));
  launchAndSettle();
  EXPECT_TRUE(screen()->isInvalidAd());
  EXPECT_EQ(bgPicture(), "ads_5.png");
  loop().advance(1.5 + platform::kScreenTransitionDuration);
  EXPECT_TRUE(shellShown());
}

TEST_F(FirstOpenTest, ACurrentAdvertShowsWithTheRingAndTheSkipButton) {
  storeLogin();
  storeAdverts(Json::array({advert(1, -60, 3600, adUrl())}));
  launchAndSettle();
  EXPECT_EQ(screen()->adsAry().size(), 1u);
  auto rings = platform::findViewsOfClass<varsk::AricleView>(nullptr, true);
  ASSERT_EQ(rings.size(), 1u);
  // The 30-point ring at x 270..300 lies inside the 50-point skip button at x 260..310.
  EXPECT_EQ(rings[0]->frame(), (platform::Rect{270, 25, 30, 30}));
  auto skip = platform::findViewWithAccessibilityId(varsk::FirstOpenVC::kSkipButtonId);
  ASSERT_TRUE(skip);
  EXPECT_EQ(skip->frame(), (platform::Rect{260, 5, 50, 50}));
  // The advert's image arrives later from the simulated host, so the loop runs until the
  // placeholder is replaced.
  EXPECT_TRUE(loop().runUntil([&] { return bgPicture() != "ads_5.png"; }))
      << "the advert's picture replaces the placeholder";
  EXPECT_THAT(platform::describeScreen(), ::testing::HasSubstr("跳过"));

  ASSERT_TRUE(platform::tap("跳过"));
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_TRUE(shellShown());
  EXPECT_FALSE(zoomed()) << "skipping shows the shell without the zoom";
  // Skipping drops the timer, so five more seconds bring no zoom.
  EXPECT_FALSE(screen()->timer());
  loop().advance(5);
  EXPECT_FALSE(zoomed());
}

TEST_F(FirstOpenTest, TheAdvertHandsOverAfterThreeSeconds) {
  storeLogin();
  storeAdverts(Json::array({advert(1, -60, 3600, adUrl())}));
  launchAndSettle();
  loop().advance(2.9);
  EXPECT_FALSE(zoomed());
  loop().advance(0.1);
  EXPECT_TRUE(zoomed());
  loop().advance(1.5 + platform::kScreenTransitionDuration);
  EXPECT_TRUE(shellShown());
}

TEST_F(FirstOpenTest, TappingTheAdvertOpensItsPageWhichLeadsIntoTheShell) {
  storeLogin();
  storeAdverts(Json::array({advert(2, -60, 3600, adUrl())}));
  launchAndSettle();
  ASSERT_TRUE(platform::tapView(*screen()->bgView()));
  loop().advance(platform::kScreenTransitionDuration);
  auto page = std::dynamic_pointer_cast<varsk::NewsShowVC>(
      delegate_->window()->topPresentedViewController());
  ASSERT_TRUE(page);
  // The advert page takes its title from adTxt and its address from url, and is flagged as an
  // advert.
  EXPECT_EQ(page->titleStr(), "广告2");
  EXPECT_EQ(page->urlStr(), adUrl());
  EXPECT_TRUE(page->isAds());
  EXPECT_THAT(events(), ElementsAre("event_AdClickSuccess/广告点击"));
  loop().advance(5);
  EXPECT_FALSE(zoomed()) << "the splash timer was stopped";

  // Closing the advert page leaves the shell as the top presented controller.
  closeNewsPage();
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_TRUE(shellShown());
}

TEST_F(FirstOpenTest, OnlyAdvertsWithAWebAddressCanBeTapped) {
  storeLogin();
  // Only the https address gets a tap recognizer; the empty, tel and javascript addresses get
  // none.
  for (const char* url : {"", "tel://4006660000", "javascript:void(0)", "https://ad.example/x"}) {
    storeAdverts(Json::array({advert(1, -60, 3600, url)}));
    launchAndSettle();
    bool https = std::string(url).starts_with("https:");
    EXPECT_EQ(screen()->bgView()->gestureRecognizers().size(), https ? 1u : 0u) << url;
  }
}

struct WindowCase {
  const char* name;
  std::string begin, end;
  bool current;
};

TEST_F(FirstOpenTest, AnAdvertsWindowIsStrictAndUnreadableDatesAreHandled) {
  platform::DateFormatter format("yyyy/MM/dd HH:mm:ss");
  double now = loop().now();
  std::string past = format.format(now - 60), nowText = format.format(now),
              future = format.format(now + 60);
  // The window is open only strictly between begin and end. An end that cannot be read closes the
  // window; a begin that cannot be read, including a dash-separated date, leaves it open.
  std::vector<WindowCase> cases = {{"open", past, future, true},
                                   {"begins now", nowText, future, false},
                                   {"ends now", past, nowText, false},
                                   {"over", past, past, false},
                                   {"unreadable end", past, "soon", false},
                                   {"unreadable begin", "once", future, true},
                                   {"other format", "2026-03-10 09:00:00", future, true}};
  launchAndSettle();
  for (const auto& c : cases)
    EXPECT_EQ(screen()->compareTimeWithTimeStr1(c.begin, c.end), c.current) << c.name;
}

TEST_F(FirstOpenTest, EachLaunchPicksOneOfTheCurrentAdvertsAtRandom) {
  storeLogin();
  storeAdverts(Json::array({advert(1, -60, 3600, adUrl()), advert(2, -60, 3600, adUrl()),
                            advert(3, 60, 3600, adUrl())}));
  std::set<int> seen;
  // Launches until both current adverts have been picked, up to 30. The third advert starts in a
  // minute, so adsAry holds two. With an even pick, 30 launches that all land on one advert have a
  // chance of 2 * 0.5^30.
  for (int i = 0; i < 30 && seen.size() < 2; ++i) {
    launchAndSettle();
    ASSERT_EQ(screen()->adsAry().size(), 2u);
    seen.insert(screen()->ad_index());
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST_F(FirstOpenTest, TheRingShrinksAwayInThreeSeconds) {
  varsk::AricleView ring({0, 0, 30, 30}, platform::Color::red(), 2);
  const auto& layer = ring.progressLayer();
  EXPECT_EQ(layer->strokeColor(), platform::Color::red());
  EXPECT_EQ(layer->fillColor(), platform::Color::darkGray());
  EXPECT_EQ(layer->lineWidth(), 2);
  EXPECT_EQ(layer->lineCap(), platform::LineCap::Round);
  EXPECT_EQ(layer->strokeEnd(), 0);
  const auto& arc = layer->path().elements().at(0);
  EXPECT_EQ(arc.radius, 14);
  EXPECT_DOUBLE_EQ(arc.startAngle, -std::numbers::pi / 2);
  // The arc starts at the top (-π/2) and turns once counterclockwise to -5π/2; the animation below
  // takes it from 1 to 0 in 3 seconds, the length of the splash's wait.
  EXPECT_DOUBLE_EQ(arc.endAngle, -5 * std::numbers::pi / 2);
  EXPECT_FALSE(arc.clockwise);
  const auto* shrink = layer->animation(varsk::AricleView::kShrinkAnimationKey);
  ASSERT_TRUE(shrink);
  EXPECT_EQ(shrink->from, platform::AnimationValue(1.0));
  EXPECT_EQ(shrink->to, platform::AnimationValue(0.0));
  EXPECT_EQ(shrink->duration, 3);
  EXPECT_EQ(platform::findViewsWithText("跳过", &ring).size(), 1u);
}

}  // namespace
}  // namespace shelltest::delegate
