#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/login/LoginVC.h"
#include "app/service/AFNetWorkTool.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "tests/app/login/login_fixture.h"
#include "tests/support/DeviceToken.h"

namespace logintest {

inline constexpr const char* kAccountPlaceholder = "Tolven账号/手机号/邮箱";
inline constexpr const char* kPasswordPlaceholder = "密码";
inline constexpr const char* kDeviceToken =
    "5e1d0c0ffee5e1d0c0ffee5e1d0c0ffee5e1d0c0ffee5e1d0c0ffee5e1d0c0f";

// A home screen in a navigation stack on the key window, with the login screen pushed on it,
// and the sims of LoginTest behind them.
class LoginScreenTest : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    if (HasFatalFailure()) return;
    // The outside services' answers are process-wide: no test inherits another's.
    platform::ServiceSettings::shared().reset();
    testsupport::setDeviceToken(kDeviceToken);
    // The player allowed notifications at launch.
    platform::RemoteNotifications::shared().registerUserNotificationSettings(
        {platform::kNotificationTypeAlert | platform::kNotificationTypeBadge |
             platform::kNotificationTypeSound,
         {}});
    home_ = platform::make<platform::ViewController>();
    home_->setTitle("首页");
    navigation_ = platform::make<platform::NavigationController>(home_);
    window_ = platform::make<platform::Window>();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
  }

  void TearDown() override {
    testsupport::setDeviceToken(std::nullopt);
    LoginTest::TearDown();
  }

  // Pushes a new login screen, as the tabs do for a logged-out player.
  void openLogin() {
    login_ = platform::make<varsk::LoginVC>();
    navigation_->pushViewController(login_, true);
    ASSERT_TRUE(platform::waitSeconds(0.5));
  }

  // Types both fields and taps the login button, as a player does.
  void logIn(const std::string& account, const std::string& password) {
    if (!account.empty()) {
      ASSERT_TRUE(platform::type(kAccountPlaceholder, account));
    }
    if (!password.empty()) {
      ASSERT_TRUE(platform::type(kPasswordPlaceholder, password));
    }
    ASSERT_TRUE(platform::tap("登录"));
  }

  // Turns the loop until the user-information request has been answered and handled.
  bool waitForUserInfo() {
    return waitFor([this] {
      return !service().requests("GetUserLoginInfo").empty() &&
             platform::HttpClient::shared().inFlight() == 0;
    });
  }

  bool loginShowing() const { return navigation_->topViewController() == login_; }
  bool spinnerShowing() const { return login_->hud() && login_->hud()->isShowing(); }

  std::shared_ptr<platform::ViewController> home_;
  std::shared_ptr<platform::NavigationController> navigation_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<varsk::LoginVC> login_;
};

}  // namespace logintest
