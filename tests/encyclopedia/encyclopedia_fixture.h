#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encyclopedia/rank/RankPageSettings.h"
#include "platform/foundation/Text.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "shared/Config.h"
#include "sim/HttpServer.h"
#include "sim/service/ServiceMessages.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ShellTest.h"
#include "tests/support/WaitUntil.h"

namespace encyclopediatest {

// The first label under root showing exactly text.
inline std::shared_ptr<platform::Label> labelWithText(const std::string& text,
                                                      platform::View* root) {
  for (const auto& view : platform::findViews(
           [&](const platform::View& v) {
             auto* label = dynamic_cast<const platform::Label*>(&v);
             return label && label->text() == text;
           },
           root, true))
    return std::static_pointer_cast<platform::Label>(view);
  return nullptr;
}

// The launched app on its encyclopedia tab, with the sim's host standing in for the activity
// web host too.
class EncyclopediaTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string base = sim().baseUrl();
    varsk::Config::shared().set(varsk::kActivityWebHost, base.substr(base.find("//") + 2));
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    ASSERT_TRUE(platform::switchTab("百科"));
  }

  platform::NavigationController& navigation() {
    return static_cast<platform::NavigationController&>(
        *delegate_->tabBarVC()->viewControllers().at(2));
  }

  template <class Page>
  std::shared_ptr<Page> top() {
    return std::dynamic_pointer_cast<Page>(navigation().topViewController());
  }

  // Picks a row of the tab's menu and lets the pushed page come on screen.
  template <class Page>
  std::shared_ptr<Page> openRow(int row, int section) {
    EXPECT_TRUE(platform::pickRow(row, section));
    EXPECT_TRUE(testsupport::waitForTransitions());
    auto page = top<Page>();
    EXPECT_TRUE(page) << platform::describeScreen();
    return page;
  }

  // The ids of the analytics events sent so far in this test, without the home tab's advert
  // request, which it logs at every appearance.
  static std::vector<std::string> eventIds() {
    std::vector<std::string> ids;
    for (const auto& call : platform::ServiceRecorder::shared().calls("firstAnalytics", "event")) {
      std::string id = call.args.value("id", "");
      if (!platform::startsWith(id, "event_AdRequest")) ids.push_back(std::move(id));
    }
    return ids;
  }

  // The screen's text with the sim's port taken out, for snapshots.
  std::string screenWithoutPort() {
    return platform::replaceAll(platform::describeScreen(), sim().baseUrl(), "http://SIM");
  }
};

}  // namespace encyclopediatest
