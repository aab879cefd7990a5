#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/kit/AppState.h"
#include "app/location/UserLocation.h"
#include "app/shell/AppEntry.h"
#include "im/SocketGCDTCPClient.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Network.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/DemoSession.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"
#include "tests/support/WaitUntil.h"

namespace shelltest {

using platform::Json;

using testsupport::demo::kSessionName;
using testsupport::demo::kTicket;
using testsupport::demo::kUserId;
using testsupport::demo::session;
using testsupport::demo::userRecord;

// Notifications of some names, in the order they were posted, with their objects.
class NotificationLog {
 public:
  explicit NotificationLog(std::vector<std::string> names) {
    for (const auto& name : names)
      observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, [this](const platform::Notification& n) { posted.push_back(n); }));
  }
  NotificationLog(const NotificationLog&) = delete;
  NotificationLog& operator=(const NotificationLog&) = delete;

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& n : posted) out.push_back(n.name);
    return out;
  }
  std::vector<platform::Notification> posted;

 private:
  std::vector<platform::Subscription> observers_;
};

// One application launch against the simulated service host, on the manual clock.
class ShellTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    platform::ServiceSettings::shared().reset();
    // A launch starts a fresh process: no sheet left open by an earlier test.
    varsk::AppState::shared().reset();
    platform::ServiceRecorder::shared().clear();
    platform::Network::setType(platform::Network::kWifi);
    sim_ = std::make_unique<testsupport::ServiceSim>();
  }

  void TearDown() override {
    settle();
    // The IM links live in a process-wide client: none may outlast the loop the next test resets.
    varsk::SocketGCDTCPClient::sharedInstance().cutOffSocket();
    varsk::SocketGCDUDPClient::sharedInstance().cutOffSocket();
    sim_.reset();
    platform::Device::setTimeZone("Asia/Shanghai");
    platform::Device::setScreen(320, 568, 2);
    platform::Device::setSystemVersion("9.3.5");
    SandboxTest::TearDown();
  }

  platform::RunLoop& loop() { return platform::RunLoop::main(); }
  platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
  platform::Application& app() { return platform::Application::shared(); }
  sim::ServiceInterface& service() { return sim_->service(); }
  testsupport::ServiceSim& sim() { return *sim_; }

  // A login as the login screen leaves it.
  void storeLogin(const std::string& personMsgId = "0", const Json& user = userRecord()) {
    defaults().set("sso_verify", session());
    defaults().set("baseInfo", user);
    defaults().set("PersonMsgID", personMsgId);
    defaults().synchronize();
    service().tickets().add(kUserId, kSessionName, kTicket);
  }

  // The delegate a launch makes: the app's own.
  virtual std::shared_ptr<platform::ApplicationDelegate> makeDelegate() {
    return varsk::makeAppDelegate();
  }

  // The launch as the system makes it; the first-open screen counts as seen unless asked.
  std::shared_ptr<varsk::AppShell> launch(const Json& options = nullptr, bool firstRun = false) {
    if (!firstRun) {
      defaults().set("isOpened", "1");
      // A phone that ran the app before has its city: the home tab does not locate and toast
      // over its tiles.
      if (phoneHasCity && !defaults().has(varsk::UserLocation::kKey))
        varsk::UserLocation::store("上海市");
      defaults().synchronize();
    }
    auto delegate = makeDelegate();
    delegate_ = std::dynamic_pointer_cast<varsk::AppShell>(delegate);
    app().launch(delegate, options);
    return delegate_;
  }

  // Launches and lets the system hand over the push token and the first requests finish.
  std::shared_ptr<varsk::AppShell> launchAndSettle(bool firstRun = false) {
    auto delegate = launch(nullptr, firstRun);
    loop().drain();
    settle();
    return delegate;
  }

  // Turns the loop until every request has been answered and the answers handled.
  bool settle(double seconds = 10) {
    return loop().runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, seconds);
  }

  // Lets the manual clock move on and the requests it starts finish.
  void advance(double seconds) {
    loop().advance(seconds);
    settle();
    loop().drain();
  }

  // The back button of the news page on top, once its page has loaded (its spinner covers the
  // page while it loads).
  void closeNewsPage() {
    auto page = delegate_->window()->topPresentedViewController();
    ASSERT_TRUE(page);
    auto webViews = platform::findViewsOfClass<platform::WebView>(page->view().get(), true);
    ASSERT_EQ(webViews.size(), 1u);
    ASSERT_TRUE(testsupport::waitForOutside([&] { return !webViews[0]->isLoading(); }));
    loop().advance(1);
    ASSERT_TRUE(platform::tap("back2.png"));
  }

  std::size_t requestCount(const std::string& command) {
    return service().requests(command).size();
  }

  // The window and tab screens of the last launch.
  std::shared_ptr<varsk::AppShell> delegate_;
  // Whether a launch that is not the first finds a stored city.
  bool phoneHasCity = true;

 private:
  std::unique_ptr<testsupport::ServiceSim> sim_;
};

}  // namespace shelltest
