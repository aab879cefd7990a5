/*
 * Checks what the app delegate sets up at launch. This covers the skin chosen from the device's
 * wall clock, the four-tab shell and its colours, the splash root that presents it, and the
 * analytics, share and push services with their settings. It also covers notification registration
 * by system version, background fetch, the removal of orphaned password items, the first message
 * polls and a launch from a push. SkinTest runs the skin choice over zones and instants, and
 * TabShellTest runs the tab check for the normal and festival looks.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/AppSettings.h"
#include "app/login/SessionRecords.h"
#include "app/login/WQUserDataManager.h"
#include "app/shell/FirstOpenVC.h"
#include "encyclopedia/HomeVC_fifth.h"
#include "home/HomeVC_first.h"
#include "home/HomeVC_fourth.h"
#include "home/HomeVC_second.h"
#include "platform/foundation/Dates.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/analytics/SecondAnalytics.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/SecondPushService.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "tests/app/shell/delegate_fixture.h"
#include "tests/support/PictureName.h"

namespace shelltest::delegate {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A zone, a wall-clock time in that zone and the NewYear_pifu value expected; pifu_year_over_no
// marks the festival as running and pifu_year_over_yes marks it as over.
struct SkinCase {
  const char* zone;
  const char* localTime;
  const char* skin;
};

class SkinTest : public ShellTest, public ::testing::WithParamInterface<SkinCase> {};

// The festival skin runs from just after 2016-07-21 10:00:00 to 2016-07-31 23:59:00 inclusive,
// read on the device's wall clock.
TEST_P(SkinTest, LaunchDecidesTheSkinOnTheDevicesWallClock) {
  const SkinCase& c = GetParam();
  platform::Device::setTimeZone(c.zone);
  // Parsed in the case's own zone and made the clock's instant, so the app reads exactly that
  // local time.
  auto instant = platform::DateFormatter("yyyy-MM-dd HH:mm:ss", c.zone).parse(c.localTime);
  ASSERT_TRUE(instant);
  loop().useManualClock(*instant);
  launch();
  EXPECT_EQ(defaults().string("NewYear_pifu"), c.skin) << c.zone << " " << c.localTime;
}

// Around each edge: the exact start second is outside and one second later inside, and the last
// minute's :00 is inside while :01 is outside.
INSTANTIATE_TEST_SUITE_P(
    Dates, SkinTest,
    ::testing::Values(SkinCase{"Asia/Shanghai", "2016-07-21 10:00:00", "pifu_year_over_yes"},
                      SkinCase{"Asia/Shanghai", "2016-07-21 10:00:01", "pifu_year_over_no"},
                      SkinCase{"Asia/Shanghai", "2016-07-31 23:59:00", "pifu_year_over_no"},
                      SkinCase{"Asia/Shanghai", "2016-07-31 23:59:01", "pifu_year_over_yes"},
                      SkinCase{"Asia/Shanghai", "2016-01-01 00:00:00", "pifu_year_over_yes"},
                      // Already August in Shanghai, still the festival where the phone is.
                      SkinCase{"America/New_York", "2016-07-31 23:59:00", "pifu_year_over_no"},
                      SkinCase{"America/New_York", "2016-08-01 00:00:00", "pifu_year_over_yes"},
                      SkinCase{"Europe/London", "2016-07-21 10:00:00", "pifu_year_over_yes"},
                      SkinCase{"Europe/London", "2016-07-21 10:00:30", "pifu_year_over_no"}));

TEST_F(ShellTest, TheSkinIsWrittenAgainAtEveryLaunch) {
  // A stale festival value that the launch must overwrite under the fixture's default clock.
  defaults().set("NewYear_pifu", "pifu_year_over_no");
  defaults().synchronize();
  launch();
  EXPECT_EQ(defaults().string("NewYear_pifu"), "pifu_year_over_yes");
  // A new reader over the same file shows the value reached storage before launch returned.
  platform::UserDefaults reread(defaults().file());
  EXPECT_EQ(reread.string("NewYear_pifu"), "pifu_year_over_yes") << "written to storage at once";
}

// One look of the shell: whether the clock is moved into the festival, the selected tab pictures,
// the selected title colour and the navigation bar tint.
struct ShellLook {
  bool festival;
  std::vector<std::string> selectedImages;
  platform::Color selectedTitle;
  platform::Color bar;
};

class TabShellTest : public ShellTest, public ::testing::WithParamInterface<ShellLook> {};

TEST_P(TabShellTest, FourTabsInTheirOrderWithTheSkinsSelectedPictures) {
  const ShellLook& look = GetParam();
  if (look.festival) {
    // Parsed without a zone; only the festival case moves the clock, and the normal case keeps the
    // default, which gives the non-festival skin.
    auto instant = platform::DateFormatter("yyyy-MM-dd HH:mm:ss").parse("2016-07-25 12:00:00");
    loop().useManualClock(*instant);
  }
  auto delegate = launch();
  auto tabs = delegate->tabBarVC();
  ASSERT_TRUE(tabs);
  const auto& stacks = tabs->viewControllers();
  ASSERT_EQ(stacks.size(), 4u);

  std::vector<std::string> roots, titles, images, selected;
  // Each tab must be a navigation controller with an opaque bar, and its root controller owns the
  // tab item whose title it shares.
  for (const auto& stack : stacks) {
    auto nav = std::dynamic_pointer_cast<platform::NavigationController>(stack);
    ASSERT_TRUE(nav);
    EXPECT_FALSE(nav->navigationBar()->isTranslucent());
    auto root = nav->viewControllers().front();
    roots.push_back(root->className());
    auto item = root->tabBarItem();
    titles.push_back(item->title());
    images.push_back(testsupport::pictureName(item->image()));
    selected.push_back(testsupport::pictureName(item->selectedImage()));
    EXPECT_EQ(item->imageRendering(), platform::ImageRendering::AlwaysOriginal);
    EXPECT_EQ(item->titlePositionAdjustment(), (platform::Offset{0, -3}));
    EXPECT_EQ(item->titleTextAttributes(platform::kControlStateNormal)->foregroundColor,
              platform::Color::darkGray());
    EXPECT_EQ(item->titleTextAttributes(platform::kControlStateSelected)->foregroundColor,
              look.selectedTitle);
    EXPECT_EQ(root->title(), item->title());
  }
  EXPECT_THAT(roots, ElementsAre("HomeVC_first", "HomeVC_second", "HomeVC_fifth", "HomeVC_fourth"));
  EXPECT_THAT(titles, ElementsAre("首页", "资讯", "百科", "我的"));
  // The fourth tab uses the tab5 pictures in both looks.
  EXPECT_THAT(images, ElementsAre("tab1_normal.png", "tab2_normal.png", "tab3_normal.png",
                                  "tab5_normal.png"));
  EXPECT_THAT(selected, ElementsAreArray(look.selectedImages));
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_FALSE(tabs->tabBar()->isTranslucent());

  // The tint is set both on the appearance proxy and on an existing bar; the festival look uses
  // one red for bar and selected title.
  EXPECT_EQ(platform::NavigationBar::appearance().barTintColor, look.bar);
  auto nav = std::static_pointer_cast<platform::NavigationController>(stacks[1]);
  EXPECT_EQ(nav->navigationBar()->barTintColor(), look.bar);
  // Background images fill 320 by 64 for the navigation bar and 320 by 49 for the tab bar.
  EXPECT_EQ(nav->navigationBar()->backgroundImage()->size(), (platform::Size{320, 64}));
  EXPECT_EQ(tabs->tabBar()->barTintColor(), platform::Color::whiteColor());
  EXPECT_EQ(tabs->tabBar()->backgroundImage()->size(), (platform::Size{320, 49}));
}

INSTANTIATE_TEST_SUITE_P(
    Skins, TabShellTest,
    ::testing::Values(ShellLook{false,
                                {"tab1_action.png", "tab2_action.png", "tab3_action.png",
                                 "tab5_action.png"},
                                platform::Color::rgb(67, 191, 40),
                                platform::Color::rgb(53, 58, 64)},
                      ShellLook{true,
                                {"tab1_action_year.png", "tab2_action_year.png",
                                 "tab3_action_year.png", "tab5_action_year.png"},
                                platform::Color::rgb(232, 72, 49),
                                platform::Color::rgb(232, 72, 49)}),
    [](const auto& info) { return info.param.festival ? "Festival" : "Normal"; });

TEST_F(ShellTest, TheFirstOpenScreenIsTheRootAndPresentsTheShell) {
  auto delegate = launch();
  auto window = delegate->window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isKeyWindow());
  auto root = std::dynamic_pointer_cast<varsk::FirstOpenVC>(window->rootViewController());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->tabBarVC(), delegate->tabBarVC());
  EXPECT_EQ(app().statusBarStyle(), platform::StatusBarStyle::LightContent);

  // The same timing as showShell(): after it the splash root has presented the tab bar controller.
  loop().advance(0.1);
  loop().advance(1.5 + platform::kScreenTransitionDuration);
  EXPECT_EQ(root->presentedViewController(), delegate->tabBarVC());
  // Brackets mark the selected tab, the first.
  EXPECT_THAT(platform::describeScreen(), ::testing::HasSubstr("tabs: [首页] 资讯 百科 我的"));
}

TEST_F(ShellTest, TheOutsideServicesAreSetUpWithTheirSettings) {
  launch();
  auto& firstAnalytics = platform::FirstAnalytics::shared();
  EXPECT_TRUE(firstAnalytics.isStarted());
  // The first analytics, the share sheet and the first push service are all set up with the same
  // app key.
  EXPECT_EQ(firstAnalytics.appKey(), "a7ddfc3dc710cf3d561f6f9f");
  EXPECT_EQ(firstAnalytics.reportPolicy(), 1);
  EXPECT_EQ(firstAnalytics.channelId(), "");
  EXPECT_EQ(firstAnalytics.appVersion(), platform::Device::appShortVersion());
  EXPECT_TRUE(firstAnalytics.encryptEnabled());
  EXPECT_TRUE(firstAnalytics.backgroundTaskEnabled());
  EXPECT_EQ(platform::SecondAnalytics::shared().token(), "b8f20a4c7e91d35b6f0a");
  EXPECT_FALSE(platform::SecondAnalytics::shared().deviceModelEnabled());

  auto& share = platform::ShareSheet::shared();
  EXPECT_EQ(share.appKey(), "a7ddfc3dc710cf3d561f6f9f");
  EXPECT_EQ(share.qqAppId(), "1207395846");
  EXPECT_FALSE(share.qqSupportsWebView());
  EXPECT_EQ(share.weChatAppId(), "wx3e0a7d6b2c41e9f5");
  EXPECT_EQ(share.weChatAppSecret(), "7a0b6cff789b3ad3f469961697034bdd");
  // Both share targets are given one redirect URL.
  EXPECT_EQ(share.qqUrl(), share.weChatUrl());
  EXPECT_EQ(share.hiddenWhenNotInstalled().size(), 4u);

  auto& firstPush = platform::FirstPushService::shared();
  EXPECT_EQ(firstPush.appKey(), "a7ddfc3dc710cf3d561f6f9f");
  EXPECT_FALSE(firstPush.autoAlert());
  EXPECT_TRUE(firstPush.badgeClear());
  auto& secondPush = platform::SecondPushService::shared();
  EXPECT_EQ(secondPush.appKey(), "4b36d90527a098958b65bccb");
  EXPECT_EQ(secondPush.channel(), "Appstore_drav");
  EXPECT_TRUE(secondPush.apsForProduction());
  EXPECT_FALSE(secondPush.loggingOn());

  // The interactive category with its two actions reaches the system.
  auto registered =
      platform::ServiceRecorder::shared().calls("firstPush", "registerRemoteNotificationSettings");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].args["types"], 7);
  EXPECT_TRUE(app().isRegisteredForRemoteNotifications());
  EXPECT_EQ(app().currentUserNotificationSettings().categories.at(0).identifier, "category1");
  EXPECT_THAT(app().currentUserNotificationSettings().categories.at(0).actions,
              ::testing::SizeIs(2));
}

TEST_F(ShellTest, ADeploymentChangesTheServiceKeysThroughTheSettings) {
  // Config overrides replace the built-in channel and analytics key.
  varsk::Config::shared().set(varsk::kSecondPushChannel, "Testflight_drav");
  varsk::Config::shared().set(varsk::kFirstAnalyticsAppKey, "00112233445566778899aabb");
  launch();
  EXPECT_EQ(platform::SecondPushService::shared().channel(), "Testflight_drav");
  EXPECT_EQ(platform::ShareSheet::shared().appKey(), "00112233445566778899aabb");
  // No recorded service call may carry the overridden key in its arguments.
  for (const auto& call : platform::ServiceRecorder::shared().calls())
    EXPECT_EQ(call.args.dump().find("00112233445566778899aabb"), std::string::npos)
        << call.service << " " << call.call << " recorded a key";
}

TEST_F(ShellTest, OlderSystemsRegisterTheNotificationTypesOnly) {
  // On this version only the types call is made, with the same value 7, and no settings
  // registration.
  platform::Device::setSystemVersion("7.1.2");
  launch();
  auto types =
      platform::ServiceRecorder::shared().calls("firstPush", "registerForRemoteNotificationTypes");
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].args["types"], 7);
  EXPECT_TRUE(platform::ServiceRecorder::shared()
                  .calls("firstPush", "registerRemoteNotificationSettings")
                  .empty());
  EXPECT_EQ(app().enabledRemoteNotificationTypes(), 7);
}

TEST_F(ShellTest, BackgroundFetchIsOnOnlyWithASavedLogin) {
  launch();
  // Never without a saved login; after storeLogin and a relaunch, Minimum.
  EXPECT_EQ(app().minimumBackgroundFetchInterval(), platform::kBackgroundFetchIntervalNever);
  storeLogin();
  launch();
  EXPECT_EQ(app().minimumBackgroundFetchInterval(), platform::kBackgroundFetchIntervalMinimum);
}

TEST_F(ShellTest, PasswordItemsThatNoRecordNamesAreRemovedAtLaunch) {
  using varsk::SessionRecords;
  SessionRecords::saveCredentials(SessionRecords::kAppCredentials, "demo", 1, "demo1234");
  SessionRecords::saveCredentials(SessionRecords::kImCredentials, "demo", 1, "im-secret");
  // A password item that no SessionRecords record names.
  varsk::WQUserDataManager::savePassWord("device-id");
  // The app's record is lost, as when unreadable user defaults were set aside.
  defaults().remove(SessionRecords::kAppCredentials);
  defaults().synchronize();

  launch();
  // A record written again later finds no password left behind for it.
  defaults().set(SessionRecords::kAppCredentials, Json{{"account", "demo"}, {"type", 1}});
  EXPECT_EQ(SessionRecords::credentials(SessionRecords::kAppCredentials)->pwd, "");
  EXPECT_EQ(SessionRecords::credentials(SessionRecords::kImCredentials)->pwd, "im-secret");
  EXPECT_EQ(varsk::WQUserDataManager::readPassWord(), "device-id") << "no password: kept";
}

TEST_F(ShellTest, TheFirstPollRunsDuringTheLaunch) {
  storeLogin("120");
  auto delegate = varsk::makeAppDelegate();
  // Launching only, without becoming active, which polls again.
  delegate->didFinishLaunching(app(), nullptr);
  EXPECT_GT(platform::HttpClient::shared().inFlight(), 0u) << "sent before the launch returned";
  settle();
  EXPECT_EQ(requestCount("QueryPersonMsgID"), 1u);
  EXPECT_EQ(service().lastRequest("QueryPersonMsgID")->fields.at("mid"), "120");
  // Polls every 15 s: 14 s brings no second request, one more second brings it.
  advance(14);
  EXPECT_EQ(requestCount("QueryPersonMsgID"), 1u);
  advance(1);
  EXPECT_EQ(requestCount("QueryPersonMsgID"), 2u);
}

TEST_F(ShellTest, TheLaunchAndTheFirstActivationEachPoll) {
  storeLogin("120");
  launch();
  settle();
  // One poll from the launch, one from the first activation, and a third 15 s later.
  EXPECT_EQ(requestCount("QueryPersonMsgID"), 2u);
  advance(15);
  EXPECT_EQ(requestCount("QueryPersonMsgID"), 3u);
}

TEST_F(ShellTest, ALaunchFromATappedPushKeepsNoPayload) {
  Json payload = {{"aps", {{"alert", "新版本"}}}, {"push_type", "newsnotification"}};
  auto delegate = launch({{platform::kLaunchOptionsRemoteNotificationKey, payload}});
  // The push payload in the launch options is not kept as userInfoDic.
  EXPECT_TRUE(delegate->userInfoDic().is_null());
}

}  // namespace
}  // namespace shelltest::delegate
