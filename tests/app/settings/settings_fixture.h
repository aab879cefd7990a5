#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/login/SessionRecords.h"
#include "app/login/WQUserDataManager.h"
#include "app/service/AFNetWorkTool.h"
#include "app/settings/SettingVC.h"
#include "home/HomeVC_fourth.h"
#include "im/SocketGCDTCPClient.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/DemoSession.h"
#include "tests/support/DeviceToken.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"

namespace settingstest {

using platform::Json;

using testsupport::demo::kAccount;
using testsupport::demo::kDeviceToken;
using testsupport::demo::kSessionName;
using testsupport::demo::kTicket;
using testsupport::demo::kUserId;
// The settings pages' own saved password, apart from the demo login's.
inline constexpr const char* kPassword = "pa55word";
inline constexpr const char* kDeviceId = "1773108000ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

// The Mine tab's navigation stack on the key window, with the service sim on loopback and the
// push token handed over. Pages are pushed as a player reaches them.
class SettingsTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    sim_ = std::make_unique<testsupport::ServiceSim>();
    testsupport::setDeviceToken(kDeviceToken);
    root_ = platform::make<varsk::HomeVC_fourth>();
    nav_ = std::make_shared<platform::NavigationController>(root_);
    window_ = platform::make<platform::Window>();
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
  }

  void TearDown() override {
    settle();
    // The IM links live in a process-wide client: none may outlast the loop the next test resets.
    varsk::SocketGCDTCPClient::sharedInstance().cutOffSocket();
    varsk::SocketGCDUDPClient::sharedInstance().cutOffSocket();
    sim_.reset();
    SandboxTest::TearDown();
  }

  platform::RunLoop& loop() { return platform::RunLoop::main(); }
  sim::ServiceInterface& service() { return sim_->service(); }
  testsupport::ServiceSim& sim() { return *sim_; }
  platform::NavigationController& nav() { return *nav_; }
  const std::shared_ptr<varsk::HomeVC_fourth>& root() const { return root_; }

  // Lets an animated transition end.
  void transition() { loop().advance(1); }
  // Turns the loop until every request has been answered.
  bool settle(double seconds = 10) {
    return loop().runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, seconds);
  }

  template <class Page>
  std::shared_ptr<Page> push() {
    auto page = std::make_shared<Page>();
    nav_->pushViewController(page, true);
    transition();
    return page;
  }
  // Through the Mine tab's last row, as a player opens it.
  std::shared_ptr<varsk::SettingVC> openSettings() {
    EXPECT_TRUE(platform::pickRow(0, 2));
    transition();
    auto page = std::dynamic_pointer_cast<varsk::SettingVC>(nav_->topViewController());
    EXPECT_TRUE(page);
    return page;
  }

  std::string screen() { return platform::describeScreen(); }
  bool shows(const std::string& text) { return screen().find(text) != std::string::npos; }

  // What a login leaves behind: records, the saved passwords and the device id in the keychain,
  // the push aliases.
  void logIn() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("sso_verify", testsupport::demo::session());
    defaults.set("baseInfo", Json{{"UserId", kUserId}, {"UserName", kAccount}});
    defaults.set("PersonMsgID", "0");
    defaults.set("imIP", "127.0.0.1");
    defaults.set("sso_verify_2", Json{{"id", kUserId},
                                      {"ST", kTicket},
                                      {"platform", 2},
                                      {"srv_id", 10070},
                                      {"userName", kAccount}});
    defaults.set("token_save", std::string(kUserId) + "-" + kDeviceToken);
    defaults.synchronize();
    using varsk::SessionRecords;
    SessionRecords::saveCredentials(SessionRecords::kAppCredentials, kAccount, 1, kPassword);
    SessionRecords::saveCredentials(SessionRecords::kImCredentials, kAccount, 1, kPassword);
    varsk::WQUserDataManager::savePassWord(kDeviceId);
    service().tickets().add(kUserId, kSessionName, kTicket);

    auto& push = platform::FirstPushService::shared();
    push.setAlias(kAccount, "WEIXIN");
    push.setAlias(std::string("ABC") + kUserId, "SINA_WEIBO");
    loop().drain();
  }

 private:
  std::unique_ptr<testsupport::ServiceSim> sim_;
  std::shared_ptr<varsk::HomeVC_fourth> root_;
  std::shared_ptr<platform::NavigationController> nav_;
  std::shared_ptr<platform::Window> window_;
};

}  // namespace settingstest
