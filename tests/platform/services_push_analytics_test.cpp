#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ApplicationLink.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/analytics/SecondAnalytics.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/push/SecondPushService.h"
#include "tests/support/SandboxTest.h"

using namespace platform;
using nlohmann::json;

namespace {

// Stands in for the application object: keeps what the system hands it.
class RecordingApp : public ApplicationLink {
 public:
  void didRegisterForRemoteNotifications(const std::string& token) override {
    tokens.push_back(token);
  }
  void didFailToRegisterForRemoteNotifications(const std::string& error) override {
    errors.push_back(error);
  }
  void didRegisterUserNotificationSettings(const UserNotificationSettings& settings) override {
    settingsTypes.push_back(settings.types);
  }
  void didReceiveRemoteNotification(const json& payload, bool byTap) override {
    pushes.emplace_back(payload, byTap);
  }
  void didReceiveLocalNotification(const LocalNotification& notification) override {
    locals.push_back(notification.alertBody);
  }
  std::vector<std::string> tokens, errors, locals;
  std::vector<int> settingsTypes;
  std::vector<std::pair<json, bool>> pushes;
};

class ServicesPushTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ServiceSettings::shared().reset();
    ServiceRecorder::shared().clear();
    ApplicationLink::install(app);
  }
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST_F(ServicesPushTest, EventsReachBothAnalyticsServicesAndTheConsoleLogWithoutKeys) {
  auto& first = FirstAnalytics::shared();
  first.startWithAppKey("a7e3b09d41c6f82e5d0b9c17", 1, "");
  first.setAppVersion("2.3.0");
  first.setEncryptEnabled(true);
  first.setBackgroundTaskEnabled(true);
  SecondAnalytics::shared().setToken("b8f20a4c7e91d35b6f0a");
  SecondAnalytics::shared().setDeviceModelEnabled(false);
  first.event("dravQRCode", "扫码登录成功");
  SecondAnalytics::shared().trackEvent("扫码登录成功");

  ASSERT_EQ(first.events().size(), 1u);
  EXPECT_EQ(first.events()[0].id, "dravQRCode");
  EXPECT_EQ(first.events()[0].label, "扫码登录成功");
  EXPECT_EQ(first.reportPolicy(), 1);
  EXPECT_TRUE(first.encryptEnabled() && first.backgroundTaskEnabled());
  EXPECT_EQ(SecondAnalytics::shared().events(), std::vector<std::string>{"扫码登录成功"});
  EXPECT_FALSE(SecondAnalytics::shared().deviceModelEnabled());

  auto lines = linesOf(ServiceRecorder::logFile(FirstAnalytics::kService));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(json::parse(lines.back())["args"]["label"], "扫码登录成功");
  for (const auto& service : {FirstAnalytics::kService, SecondAnalytics::kService}) {
    for (const auto& line : linesOf(ServiceRecorder::logFile(service))) {
      EXPECT_EQ(line.find("a7e3b09d41c6f82e5d0b9c17"), std::string::npos) << line;
      EXPECT_EQ(line.find("b8f20a4c7e91d35b6f0a"), std::string::npos) << line;
    }
  }
}

TEST_F(ServicesPushTest, RegistrationHandsAStableTokenToTheApplicationLater) {
  auto& system = RemoteNotifications::shared();
  UserNotificationSettings settings;
  settings.types = kNotificationTypeBadge | kNotificationTypeSound | kNotificationTypeAlert;
  settings.categories.push_back({"category1",
                                 {{"action1_identifier", "查看", true, false, false},
                                  {"action2_identifier", "忽略", false, true, true}}});
  system.registerUserNotificationSettings(settings);
  system.registerForRemoteNotifications();
  EXPECT_TRUE(app->tokens.empty());  // never inline
  RunLoop::main().drain();

  ASSERT_EQ(app->tokens.size(), 1u);
  EXPECT_EQ(app->tokens[0].size(), RemoteNotifications::kDeviceTokenLength);
  EXPECT_EQ(app->settingsTypes, std::vector<int>{7});
  EXPECT_EQ(RemoteNotifications::hex(app->tokens[0]).size(), 64u);
  EXPECT_EQ(RemoteNotifications::hex(std::string("\x0a\xff\x00", 3)), "0aff00");

  system.registerForRemoteNotifications();
  RunLoop::main().drain();
  ASSERT_EQ(app->tokens.size(), 2u);
  EXPECT_EQ(app->tokens[1], app->tokens[0]) << "the token is kept across launches";
  auto recorded = ServiceRecorder::shared().calls(RemoteNotifications::kService,
                                                  "registerUserNotificationSettings");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].args["categories"][0]["actions"][1]["title"], "忽略");
}

TEST_F(ServicesPushTest, ThePlayersChoiceAndARefusedRegistrationComeFromSettings) {
  auto& system = RemoteNotifications::shared();
  system.registerUserNotificationSettings({kNotificationTypeAlert | kNotificationTypeBadge, {}});
  system.registerForRemoteNotificationTypes(7);
  EXPECT_EQ(system.currentUserNotificationSettings().types, 5);
  EXPECT_EQ(system.enabledRemoteNotificationTypes(), 7);
  RunLoop::main().drain();
  EXPECT_EQ(app->tokens.size(), 1u);

  ServiceSettings::shared().set(RemoteNotifications::kAllowedSetting, false);
  EXPECT_EQ(system.currentUserNotificationSettings().types, kNotificationTypeNone);
  EXPECT_EQ(system.enabledRemoteNotificationTypes(), kNotificationTypeNone);

  ServiceSettings::shared().set(RemoteNotifications::kRegistrationErrorSetting, "no network");
  system.registerForRemoteNotifications();
  RunLoop::main().drain();
  EXPECT_EQ(app->errors, std::vector<std::string>{"no network"});
}

TEST_F(ServicesPushTest, PushesReachTheApplicationInFrontOrByTap) {
  json news = {{"aps", {{"alert", "新版本"}}}, {"push_type", "newsnotification"}};
  RemoteNotifications::shared().deliver(news, false);
  RemoteNotifications::shared().deliver(news, true);
  EXPECT_TRUE(app->pushes.empty());
  RunLoop::main().drain();
  ASSERT_EQ(app->pushes.size(), 2u);
  EXPECT_EQ(app->pushes[0].first, news);
  EXPECT_FALSE(app->pushes[0].second);
  EXPECT_TRUE(app->pushes[1].second);

  auto& first = FirstPushService::shared();
  first.didReceiveRemoteNotification(news);
  first.sendClickReportForRemoteNotification(news);
  SecondPushService::shared().handleRemoteNotification(news);
  EXPECT_EQ(first.receivedPayloads().size(), 1u);
  EXPECT_EQ(first.clickReports().size(), 1u);
  EXPECT_EQ(SecondPushService::shared().handledPayloads().size(), 1u);
}

TEST_F(ServicesPushTest, AliasesKeepTheirTypesAndAFailedChangeLeavesThem) {
  auto& push = FirstPushService::shared();
  std::vector<std::pair<bool, std::string>> answers;
  auto answer = [&](bool ok, const std::string& alias) { answers.emplace_back(ok, alias); };
  push.setAlias("lanternfox58", "WEIXIN", answer);
  push.setAlias("ABC1024", "SINA_WEIBO", answer);
  EXPECT_TRUE(push.aliases().empty());
  RunLoop::main().drain();
  EXPECT_EQ(push.aliases().size(), 2u);
  EXPECT_TRUE(push.aliases().count({"ABC1024", "SINA_WEIBO"}));

  ServiceSettings::shared().set(FirstPushService::kAliasSucceedsSetting, false);
  push.removeAlias("lanternfox58", "WEIXIN", answer);
  RunLoop::main().drain();
  EXPECT_TRUE(push.aliases().count({"lanternfox58", "WEIXIN"}));

  ServiceSettings::shared().set(FirstPushService::kAliasSucceedsSetting, true);
  push.removeAlias("lanternfox58", "WEIXIN");
  push.removeAlias("ABC1024", "SINA_WEIBO");
  RunLoop::main().drain();
  EXPECT_TRUE(push.aliases().empty());
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_FALSE(answers[2].first);
  EXPECT_EQ(ServiceRecorder::shared().calls(FirstPushService::kService, "removeAlias").size(), 3u);
}

TEST_F(ServicesPushTest, LocalNotificationsFireOnTheClockUntilCancelled) {
  auto& system = RemoteNotifications::shared();
  LocalNotification alarm;
  alarm.fireDate = RunLoop::main().now() + 10;
  alarm.alertBody = "通知主体";
  alarm.badgeNumber = 1;
  alarm.soundName = "default";
  alarm.userInfo = {{"id", 1}, {"user", "alarm"}};
  system.scheduleLocalNotification(alarm);
  ASSERT_EQ(system.scheduledLocalNotifications().size(), 1u);
  EXPECT_EQ(system.scheduledLocalNotifications()[0].userInfo["id"], 1);

  RunLoop::main().advance(9.9);
  EXPECT_TRUE(app->locals.empty());
  RunLoop::main().advance(0.2);
  EXPECT_EQ(app->locals, std::vector<std::string>{"通知主体"});
  EXPECT_TRUE(system.scheduledLocalNotifications().empty());

  alarm.fireDate = RunLoop::main().now() + 10;
  system.scheduleLocalNotification(alarm);
  system.cancelAllLocalNotifications();
  RunLoop::main().advance(20);
  EXPECT_EQ(app->locals.size(), 1u);
  EXPECT_TRUE(system.scheduledLocalNotifications().empty());
}

TEST_F(ServicesPushTest, SecondPushKeepsItsSetUpAndPostsInAppMessages) {
  auto& second = SecondPushService::shared();
  second.setupWithOption(nullptr, "4b1e0c6a2f9d3e7b5a8c0f2d", "Appstore_drav", true);
  second.registerForRemoteNotificationTypes(7, {});
  second.setLogOff();
  EXPECT_EQ(second.channel(), "Appstore_drav");
  EXPECT_TRUE(second.apsForProduction());
  EXPECT_FALSE(second.loggingOn());

  int heard = 0;
  auto observer = NotificationCenter::defaultCenter().addObserver(
      SecondPushService::kDidReceiveMessageNotification, [&](const Notification& note) {
        ++heard;
        EXPECT_EQ(note.userInfo["content"], "hello");
      });
  second.deliverMessage({{"content", "hello"}});
  EXPECT_EQ(heard, 0);
  RunLoop::main().drain();
  EXPECT_EQ(heard, 1);
}
