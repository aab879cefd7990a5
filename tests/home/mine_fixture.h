#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/kit/MinePageSettings.h"
#include "home/HomeVC_fourth.h"
#include "platform/foundation/Text.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "shared/Config.h"
#include "sim/HttpServer.h"
#include "sim/service/ServiceMessages.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ShellTest.h"
#include "tests/support/WaitUntil.h"

namespace minetest {

using platform::Json;

// The launched app past its splash, with the sim's host standing in for the score, memoir and
// page-view sites.
class MineTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string base = sim().baseUrl();
    host_ = base.substr(base.find("//") + 2);
    auto& config = varsk::Config::shared();
    config.set(varsk::kScoreWebHost, host_);
    config.set(varsk::kMemoirWebHost, host_);
    config.set(varsk::kPageViewWebHost, host_ + "/pageview");
  }

  // Launches and shows the Mine tab, its first requests answered.
  void startOnMine() {
    // A city kept from an earlier start: no locating, whose toast would cover the home tab.
    defaults().set("UserLocation", "上海市");
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    ASSERT_EQ(delegate_->window()->topPresentedViewController(), delegate_->tabBarVC());
    ASSERT_TRUE(platform::switchTab("我的"));
    settle();
  }

  platform::NavigationController& tab(int index) {
    return static_cast<platform::NavigationController&>(
        *delegate_->tabBarVC()->viewControllers().at(static_cast<std::size_t>(index)));
  }
  platform::NavigationController& mineNavigation() { return tab(3); }
  std::shared_ptr<varsk::HomeVC_fourth> mine() {
    return std::dynamic_pointer_cast<varsk::HomeVC_fourth>(
        mineNavigation().viewControllers().front());
  }
  template <class Page>
  std::shared_ptr<Page> top(int tabIndex = 3) {
    return std::dynamic_pointer_cast<Page>(tab(tabIndex).topViewController());
  }
  std::optional<std::string> mineBadge() {
    return delegate_->tabBarVC()->tabBar()->items().at(3)->badgeValue();
  }

  // Lets a pushed or popped page finish arriving, and its requests be answered.
  void arrive() {
    EXPECT_TRUE(testsupport::waitForTransitions());
    settle();
  }

  // The ids of the analytics events sent so far in this test.
  static std::vector<std::string> eventIds() {
    std::vector<std::string> ids;
    for (const auto& call : platform::ServiceRecorder::shared().calls("firstAnalytics", "event"))
      ids.push_back(call.args.value("id", ""));
    return ids;
  }

  // The screen's text with the sim's address taken out, for snapshots.
  std::string screenWithoutHost() {
    return platform::replaceAll(platform::describeScreen(), host_, "SIM");
  }

  std::string host_;
};

}  // namespace minetest
