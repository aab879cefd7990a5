#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/kit/Navigation.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/DemoSession.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ServiceSim.h"

namespace testsupport {

// The demo player logged in, a plain page ("我的") at the bottom of a navigation stack on the
// key window, and the service sim on loopback, for tests of pages without the app's shell.
class PageTest : public SandboxTest {
 protected:
  // Whose clock the sim reads: its own, moved only by simTimePasses (codes and their intervals
  // age only when the test says so), or the app's, so that its day follows the test's clock.
  enum class SimClock { kOwn, kApp };

  explicit PageTest(SimClock clock = SimClock::kOwn) : simClock_(clock) {}

  void SetUp() override {
    SandboxTest::SetUp();
    sim_ = std::make_unique<ServiceSim>();
    if (simClock_ == SimClock::kApp)
      service().setClock([] { return platform::RunLoop::main().now(); });
    else
      service().setClock([this] { return simNow_.load(); });
    login(demo::userRecord());
    service().tickets().add(demo::kUserId, demo::kSessionName, demo::kTicket);

    root_ = platform::make<platform::ViewController>();
    root_->setTitle("我的");
    nav_ = platform::make<platform::NavigationController>(root_);
    window_ = platform::make<platform::Window>();
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    eventsBefore_ = platform::FirstAnalytics::shared().events().size();
  }

  void TearDown() override {
    settle();
    window_.reset();
    nav_.reset();
    root_.reset();
    platform::RunLoop::main().drain();
    sim_.reset();
    SandboxTest::TearDown();
  }

  // The session records of a login with that user record.
  static void login(const platform::Json& user) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("sso_verify", demo::session());
    defaults.set("baseInfo", user);
    defaults.synchronize();
  }

  sim::ServiceInterface& service() { return sim_->service(); }
  ServiceSim& sim() { return *sim_; }
  platform::RunLoop& loop() { return platform::RunLoop::main(); }
  platform::NavigationController& nav() { return *nav_; }
  const std::shared_ptr<platform::ViewController>& root() const { return root_; }
  platform::ViewController* top() { return nav_->topViewController().get(); }

  // The demo account's record in the sim, changed.
  void patchAccount(const platform::Json& fields) { service().patchAccount(demo::kUserId, fields); }
  // Time passes for a sim on its own clock (codes age, intervals end), not for the app.
  void simTimePasses(double seconds) { simNow_ = simNow_.load() + seconds; }

  // Pushes a page over the top one, as its opener does, and lets the transition end.
  template <class Page>
  std::shared_ptr<Page> open(std::shared_ptr<Page> page) {
    varsk::pushPage(*nav_->topViewController(), page);
    transition();
    return page;
  }
  template <class Page>
  std::shared_ptr<Page> open() {
    return open(platform::make<Page>());
  }
  // As open, and what the page asked for on its way in has been answered and handled.
  template <class Page>
  std::shared_ptr<Page> openLoaded(std::shared_ptr<Page> page) {
    open(page);
    settle();
    loop().drain();
    return page;
  }
  // The page on top, as the class the test expects.
  template <class Page>
  std::shared_ptr<Page> topAs() {
    return std::dynamic_pointer_cast<Page>(nav_->topViewController());
  }

  // Another page covers the one on top and goes again: the page on top appears anew.
  void coverAndUncover() {
    nav_->pushViewController(platform::make<platform::ViewController>(), false);
    nav_->popViewController(false);
    settle();
    loop().drain();
  }
  void back() {
    ASSERT_TRUE(platform::goBack());
    transition();
    settle();
  }
  // An animated push or pop ends.
  void transition() { loop().advance(1); }
  // Turns the loop until every request has been answered and the answers handled.
  bool settle(double seconds = 10) {
    return loop().runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, seconds);
  }
  // Time passes; what it starts (toasts ending, animations, requests) runs.
  void advance(double seconds) {
    loop().advance(seconds);
    settle();
    loop().drain();
  }
  // A toast's two seconds and what its end starts (a push, a pop).
  void toastEnds() {
    loop().advance(2.1);
    transition();
  }

  std::string screen() const { return platform::describeScreen(); }
  bool shows(const std::string& text) const { return screen().find(text) != std::string::npos; }

  std::size_t requestCount(const std::string& command) {
    return service().requests(command).size();
  }
  std::map<std::string, std::string> lastFields(const std::string& command) {
    auto request = service().lastRequest(command);
    return request ? request->fields : std::map<std::string, std::string>{};
  }
  // The newest code the sim sent to the number.
  std::string smsTo(const std::string& mobile) { return service().smsCode(mobile).value_or(""); }

  // Analytics event ids sent since the test began.
  std::vector<std::string> eventIds() const {
    std::vector<std::string> ids;
    const auto& events = platform::FirstAnalytics::shared().events();
    for (std::size_t i = eventsBefore_; i < events.size(); ++i) ids.push_back(events[i].id);
    return ids;
  }

 private:
  SimClock simClock_;
  std::unique_ptr<ServiceSim> sim_;
  std::atomic<double> simNow_{kTestEpoch};
  std::shared_ptr<platform::ViewController> root_;
  std::shared_ptr<platform::NavigationController> nav_;
  std::shared_ptr<platform::Window> window_;
  std::size_t eventsBefore_ = 0;
};

}  // namespace testsupport
