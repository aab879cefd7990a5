#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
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
#include "tests/support/ServiceSim.h"

namespace welfaretest {

using platform::Json;

inline constexpr const char* kUserId = testsupport::demo::kUserId;

// A reply of the service interface in its envelope, `times` times (-1: every time).
inline sim::ScriptedReply envelope(int code, Json content = nullptr, std::string msg = {},
                                   int times = 1) {
  sim::ScriptedReply reply;
  reply.code = code;
  reply.content = std::move(content);
  reply.msg = std::move(msg);
  reply.times = times;
  return reply;
}

inline sim::ScriptedReply dropped() {
  sim::ScriptedReply reply;
  reply.dropConnection = true;
  return reply;
}

// The demo player logged in, a plain page at the bottom of a navigation stack on the key
// window, and the service sim on loopback, whose day follows the test's clock.
class WelfareTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    sim_ = std::make_unique<testsupport::ServiceSim>();
    service().setClock([] { return platform::RunLoop::main().now(); });
    login(testsupport::demo::userRecord());
    service().tickets().add(kUserId, testsupport::demo::kSessionName, testsupport::demo::kTicket);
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

  static void login(const Json& user) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("sso_verify", testsupport::demo::session());
    defaults.set("baseInfo", user);
    defaults.synchronize();
  }

  sim::ServiceInterface& service() { return sim_->service(); }
  testsupport::ServiceSim& sim() { return *sim_; }
  platform::RunLoop& loop() { return platform::RunLoop::main(); }
  platform::NavigationController& nav() { return *nav_; }

  template <class Page>
  std::shared_ptr<Page> open(std::shared_ptr<Page> page) {
    varsk::pushPage(*nav_->topViewController(), page);
    transition();
    settle();
    loop().drain();
    return page;
  }
  template <class Page>
  std::shared_ptr<Page> topAs() {
    return std::dynamic_pointer_cast<Page>(nav_->topViewController());
  }
  void transition() { loop().advance(1); }
  bool settle(double seconds = 10) {
    return loop().runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, seconds);
  }
  // Time passes; what it starts (toasts ending, animations) runs.
  void advance(double seconds) {
    loop().advance(seconds);
    settle();
    loop().drain();
  }
  // Another page covers the one on top and goes again.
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

  std::string screen() const { return platform::describeScreen(); }
  bool shows(const std::string& text) const { return screen().find(text) != std::string::npos; }
  std::size_t requestCount(const std::string& command) {
    return service().requests(command).size();
  }
  std::map<std::string, std::string> lastFields(const std::string& command) {
    auto request = service().lastRequest(command);
    return request ? request->fields : std::map<std::string, std::string>{};
  }
  std::vector<std::string> eventIds() const {
    std::vector<std::string> ids;
    const auto& events = platform::FirstAnalytics::shared().events();
    for (std::size_t i = eventsBefore_; i < events.size(); ++i) ids.push_back(events[i].id);
    return ids;
  }

  // Today's local row of the demo player and a type: -1 when there is none.
  static long long row(const std::string& type) {
    auto& db = varsk::FMDBTool::instance();
    if (!db.query(kUserId, type)) return -1;
    return db.queryStatus(kUserId, type);
  }
  static void addRow(const std::string& type, bool claimed) {
    auto& db = varsk::FMDBTool::instance();
    db.addWelfare(kUserId, "demo", type);
    if (claimed) db.updateWelfare(kUserId, type);
  }

  // A finger wiping across the card's middle line, from one side to the other.
  static void scratchOpen(platform::View& card) {
    const double w = card.bounds().width(), h = card.bounds().height();
    ASSERT_TRUE(platform::touchPath(card, {{5, h / 2 - 10}, {w / 2, h / 2 + 10}, {w - 5, h / 2}}));
  }

 private:
  std::unique_ptr<testsupport::ServiceSim> sim_;
  std::shared_ptr<platform::ViewController> root_;
  std::shared_ptr<platform::NavigationController> nav_;
  std::shared_ptr<platform::Window> window_;
  std::size_t eventsBefore_ = 0;
};

}  // namespace welfaretest
