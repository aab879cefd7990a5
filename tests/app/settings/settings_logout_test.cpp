// The logout from the settings page: confirmed, it leaves no session behind on the phone, tells
// the service and the push service, cuts the IM link and goes back to the Mine tab.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "im/IMDravTool.h"
#include "platform/foundation/Keychain.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/ui/Application.h"
#include "shared/im/IMCommand.h"
#include "sim/SimAccounts.h"
#include "sim/im/ImServer.h"
#include "tests/app/settings/settings_fixture.h"

namespace {

using settingstest::SettingsTest;

class LogoutTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    logIn();
    platform::Application::shared().setMinimumBackgroundFetchInterval(
        platform::kBackgroundFetchIntervalMinimum);
  }

  // An IM server on loopback with the phone's link to it up.
  void connectIm() {
    imServer_ = sim::ImServer::start(0, sim::SimAccounts::defaultDataDir());
    ASSERT_TRUE(imServer_);
    auto& link = varsk::SocketGCDTCPClient::sharedInstance();
    link.socketConnectHostWithHost("127.0.0.1", imServer_->port());
    ASSERT_TRUE(loop().runUntil([&] { return link.socketConnectStatus(); }, 10));
  }

  void confirmLogout() {
    ASSERT_TRUE(platform::tap(varsk::SettingVC::kLogoutTitle));
    ASSERT_TRUE(shows("alert \"提示\": \"你确定现在要退出吗？\" [取消] [确定]")) << screen();
    ASSERT_TRUE(platform::answerAlert("确定"));
    transition();
  }

  static std::size_t keychainItems() {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::Keychain::standard().folder(), ec))
      count += entry.is_regular_file() ? 1 : 0;
    return count;
  }
  static bool has(const char* key) { return platform::UserDefaults::standard().has(key); }
  static bool hasAlias(const std::string& alias, const std::string& type) {
    return platform::FirstPushService::shared().aliases().count({alias, type}) > 0;
  }

  std::unique_ptr<sim::ImServer> imServer_;
};

TEST_F(LogoutTest, ConfirmedLogoutLeavesNoSessionAndLandsOnTheMineTab) {
  connectIm();
  openSettings();
  confirmLogout();

  for (const char* key :
       {"sso_verify", "userSavedPwd", "baseInfo", "PersonMsgID", "sso_verify_2", "token_save"})
    EXPECT_FALSE(has(key)) << key;
  // What the next login overwrites stays, without a password.
  EXPECT_TRUE(has("userSavedPwd_2"));
  EXPECT_TRUE(has("imIP"));
  auto imCredentials = varsk::SessionRecords::credentials(varsk::SessionRecords::kImCredentials);
  ASSERT_TRUE(imCredentials);
  EXPECT_EQ(imCredentials->account, settingstest::kAccount);
  EXPECT_TRUE(imCredentials->pwd.empty());
  // Of the keychain only the device id is left, so the next login is no new device.
  EXPECT_EQ(keychainItems(), 1u);
  EXPECT_EQ(varsk::WQUserDataManager::readPassWord(), settingstest::kDeviceId);

  EXPECT_EQ(platform::Application::shared().minimumBackgroundFetchInterval(),
            platform::kBackgroundFetchIntervalNever);
  EXPECT_FALSE(hasAlias(settingstest::kAccount, "WEIXIN"));
  EXPECT_FALSE(hasAlias("ABC10001", "SINA_WEIBO"));
  const auto& events = platform::FirstAnalytics::shared().events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().id, "dravLoginOut");
  EXPECT_EQ(events.back().label, "退出登录");

  // The IM link is down at once; the server heard the logout before the link closed.
  EXPECT_FALSE(varsk::SocketGCDTCPClient::sharedInstance().socketConnectStatus());
  EXPECT_TRUE(loop().runUntil(
      [&] { return imServer_->journal().count(varsk::IMCommand::Logout) == 1; }, 10));

  EXPECT_EQ(nav().topViewController(), root());
  EXPECT_EQ(nav().viewControllers().size(), 1u);
  // The Mine tab now asks for a login before its account page.
  ASSERT_TRUE(platform::pickRow(0, 1));
  EXPECT_TRUE(shows("alert \"提示\": \"请您先登录\"")) << screen();
}

TEST_F(LogoutTest, DeviceRemovalCarriesTheSessionThatWasThen) {
  openSettings();
  confirmLogout();
  ASSERT_TRUE(settle());
  auto removal = service().lastRequest("RemoveDevice");
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->fields.at("id"), settingstest::kUserId);
  EXPECT_EQ(removal->fields.at("platform"), "2");
  EXPECT_EQ(removal->fields.at("token"), settingstest::kDeviceToken);
  // Nothing is shown for the answer.
  EXPECT_EQ(screen().find("hud"), std::string::npos) << screen();
}

TEST_F(LogoutTest, CancelledConfirmationChangesNothing) {
  auto page = openSettings();
  ASSERT_TRUE(platform::tap(varsk::SettingVC::kLogoutTitle));
  ASSERT_TRUE(platform::answerAlert("取消"));
  transition();
  ASSERT_TRUE(settle());

  for (const char* key :
       {"sso_verify", "userSavedPwd", "baseInfo", "PersonMsgID", "sso_verify_2", "token_save"})
    EXPECT_TRUE(has(key)) << key;
  EXPECT_TRUE(hasAlias(settingstest::kAccount, "WEIXIN"));
  EXPECT_FALSE(service().lastRequest("RemoveDevice"));
  EXPECT_EQ(platform::Application::shared().minimumBackgroundFetchInterval(),
            platform::kBackgroundFetchIntervalMinimum);
  EXPECT_EQ(nav().topViewController(), page);
  EXPECT_TRUE(shows("[退出登录]"));
}

}  // namespace
