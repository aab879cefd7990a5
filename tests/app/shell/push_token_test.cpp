/*
 * Checks when the launched app registers the device's push token with the service or removes it.
 * SetUp fixes a 32-byte token, hexToken() renders it as hex and record() builds the user id and
 * hex token pair. That pair is stored under token_save after a successful registration. A launch
 * sends UpdateDevice only when the stored pair differs from the current player and token, and a
 * failed registration leaves token_save as it was, so the next launch tries again. When
 * notifications are not allowed, each launch sends RemoveDevice instead.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/push/SecondPushService.h"
#include "tests/app/shell/delegate_fixture.h"

namespace shelltest::delegate {
namespace {

class PushTokenTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Set before every test; a test can swap in another byte to make the token change.
    platform::RemoteNotifications::shared().setDeviceToken(std::string(32, '\x5a'));
  }

  static std::string hexToken() {
    return platform::RemoteNotifications::hex(
        platform::RemoteNotifications::shared().deviceToken());
  }
  // Defaults to kUserId, the player storeLogin saves.
  std::string record(const std::string& userId = kUserId) { return userId + "-" + hexToken(); }
};

TEST_F(PushTokenTest, ALoggedInPlayerRegistersTheTokenOnceTheServiceHasIt) {
  storeLogin("120");
  launchAndSettle();
  EXPECT_EQ(varsk::AppState::shared().device_token, hexToken());
  EXPECT_EQ(platform::FirstPushService::shared().deviceToken(),
            platform::RemoteNotifications::shared().deviceToken());
  EXPECT_EQ(platform::SecondPushService::shared().deviceToken(),
            platform::RemoteNotifications::shared().deviceToken());
  // One registration carrying the hex token; the service maps the token to the player, and the app
  // stores the pair it sent.
  ASSERT_EQ(requestCount("UpdateDevice"), 1u);
  EXPECT_EQ(service().lastRequest("UpdateDevice")->fields.at("token"), hexToken());
  EXPECT_EQ(service().deviceTokens().at(hexToken()), kUserId);
  EXPECT_EQ(defaults().string("token_save"), record());

  // The same player and token at the next launch: nothing to send.
  launchAndSettle();
  // The stored pair still matches, so the second launch sends nothing.
  EXPECT_EQ(requestCount("UpdateDevice"), 1u);
}

TEST_F(PushTokenTest, ANewTokenOrAnotherPlayerIsRegisteredAgain) {
  storeLogin("120");
  launchAndSettle();
  // A new token makes the stored pair stale, which gives a second registration.
  platform::RemoteNotifications::shared().setDeviceToken(std::string(32, '\x17'));
  launchAndSettle();
  EXPECT_EQ(requestCount("UpdateDevice"), 2u);
  EXPECT_EQ(defaults().string("token_save"), record());

  // Another player, with a ticket the service accepts, makes the pair stale again with the same
  // token.
  Json other = session();
  other["id"] = "20001";
  defaults().set("sso_verify", other);
  defaults().synchronize();
  service().tickets().add("20001", kSessionName, kTicket);
  launchAndSettle();
  EXPECT_EQ(requestCount("UpdateDevice"), 3u);
  EXPECT_EQ(defaults().string("token_save"), record("20001"));
}

TEST_F(PushTokenTest, AFailedRegistrationIsSentAgainAtTheNextLaunch) {
  storeLogin("120");
  sim::ScriptedReply refused;
  // Refused once through an error code in the reply, so token_save stays unset.
  refused.code = 5001;
  refused.msg = "设备注册失败";
  refused.times = 1;
  service().script("UpdateDevice", refused);
  launchAndSettle();
  EXPECT_EQ(requestCount("UpdateDevice"), 1u);
  EXPECT_FALSE(defaults().has("token_save"));

  sim::ScriptedReply broken;
  // Then an HTTP 503 once, which also stores nothing.
  broken.status = 503;
  broken.body = "busy";
  broken.times = 1;
  service().script("UpdateDevice", broken);
  launchAndSettle();
  EXPECT_EQ(requestCount("UpdateDevice"), 2u);
  EXPECT_FALSE(defaults().has("token_save"));

  // Both scripts are used up, so the third launch succeeds and stores the pair.
  launchAndSettle();
  EXPECT_EQ(requestCount("UpdateDevice"), 3u);
  EXPECT_EQ(defaults().string("token_save"), record());
}

TEST_F(PushTokenTest, WithNotificationsOffEachLaunchRemovesTheToken) {
  // Each launch sends RemoveDevice with the current token and leaves token_save alone, even though
  // it names another player.
  platform::ServiceSettings::shared().set(platform::RemoteNotifications::kAllowedSetting, false);
  storeLogin("120");
  defaults().set("token_save", "10001-old");
  defaults().synchronize();
  launchAndSettle();
  launchAndSettle();
  EXPECT_EQ(requestCount("RemoveDevice"), 2u);
  EXPECT_EQ(requestCount("UpdateDevice"), 0u);
  EXPECT_EQ(service().lastRequest("RemoveDevice")->fields.at("token"), hexToken());
  EXPECT_EQ(defaults().string("token_save"), "10001-old");
}

TEST_F(PushTokenTest, OnOlderSystemsTheEnabledTypesDecide) {
  // On an older system version the same setting still chooses between removal and registration.
  platform::Device::setSystemVersion("7.1");
  platform::ServiceSettings::shared().set(platform::RemoteNotifications::kAllowedSetting, false);
  storeLogin("120");
  launchAndSettle();
  EXPECT_EQ(requestCount("RemoveDevice"), 1u);
  platform::ServiceSettings::shared().set(platform::RemoteNotifications::kAllowedSetting, true);
  launchAndSettle();
  EXPECT_EQ(requestCount("UpdateDevice"), 1u);
}

TEST_F(PushTokenTest, WithoutALoginTheTokenIsOnlyKept) {
  launchAndSettle();
  EXPECT_EQ(varsk::AppState::shared().device_token, hexToken());
  // Without a saved login the token is kept in AppState, but nothing is sent or stored.
  EXPECT_EQ(requestCount("UpdateDevice"), 0u);
  EXPECT_EQ(requestCount("RemoveDevice"), 0u);
  EXPECT_FALSE(defaults().has("token_save"));
}

}  // namespace
}  // namespace shelltest::delegate
