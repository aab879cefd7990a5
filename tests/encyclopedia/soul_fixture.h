#pragma once

#include <memory>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "encyclopedia/PropView_CollectionViewCell.h"
#include "encyclopedia/soul/HunYuVC.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "sim/service/ServiceData.h"
#include "tests/support/ShellTest.h"
#include "tests/support/WaitUntil.h"

namespace soultest {

using platform::Json;

// The encyclopedia tab of a launched app against the service sim, from which the soul-item
// and material screen is opened as a player opens it.
class SoulTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    ASSERT_TRUE(platform::switchTab("百科"));
  }

  platform::NavigationController& nav() {
    return *std::static_pointer_cast<platform::NavigationController>(
        delegate_->tabBarVC()->viewControllers().at(2));
  }

  // The first row of the tab, the push, and the exchange answered.
  std::shared_ptr<varsk::HunYuVC> openSoulScreen() {
    EXPECT_TRUE(platform::pickRow(0, 0));
    EXPECT_TRUE(testsupport::waitForTransitions());
    settle();
    loop().drain();
    // The grid's pictures, asked for when its cells were first laid out.
    settle();
    return std::dynamic_pointer_cast<varsk::HunYuVC>(nav().topViewController());
  }

  // Back to the tab, the screen gone.
  void closeSoulScreen() {
    nav().popToRootViewController(true);
    EXPECT_TRUE(testsupport::waitForTransitions());
    settle();
  }

  // A push or pop of the navigation stack, finished.
  void transition() { EXPECT_TRUE(testsupport::waitForTransitions()); }

  // The title switch's half for a page: 0 soul items, 1 materials.
  static platform::ActionResult tapSwitch(int side) {
    return platform::tap(std::string("#") +
                         (side == 0 ? varsk::HunYuVC::kSoulItemsId : varsk::HunYuVC::kMaterialsId));
  }

  // The names in the grid on screen, in order (every item, also those scrolled away).
  static std::vector<std::string> gridNames(platform::CollectionView& grid) {
    std::vector<std::string> names;
    for (int i = 0; i < grid.numberOfItems(0); ++i) {
      auto cell =
          std::dynamic_pointer_cast<varsk::PropView_CollectionViewCell>(grid.buildCell({0, i}));
      names.push_back(cell ? cell->lab_bottom()->text() : "?");
    }
    return names;
  }

  // Names of a list of records, in order.
  static std::vector<std::string> namesOf(const Json& records) {
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(platform::jsonText(record, "name"));
    return names;
  }

  // The soul-item data set the sim starts with.
  static Json simSoulData() {
    auto text = platform::readFile(sim::ServiceData::defaultDataDir() / "service/soulitems.json");
    return text ? platform::parseJson(*text).value_or(Json()) : Json();
  }

  // The soul-item events the first analytics service got, in order.
  static std::vector<std::string> events() {
    std::vector<std::string> ids;
    for (const auto& call :
         platform::ServiceRecorder::shared().calls(platform::FirstAnalytics::kService, "event")) {
      std::string id = call.args.value("id", "");
      if (id.starts_with("event_hunyu")) ids.push_back(id);
    }
    return ids;
  }

  // A second connection to the app's database file, as another program would open it.
  static std::unique_ptr<SQLite::Database> openDatabaseFile() {
    return std::make_unique<SQLite::Database>(varsk::FMDBTool::instance().databasePath(),
                                              SQLite::OPEN_READWRITE);
  }

  // The highest row key of a table: it moves on whenever the table's rows are written again.
  static long long lastRowKey(const std::string& table) {
    auto db = openDatabaseFile();
    return db->execAndGet("select ifnull(max(ids), 0) from " + table).getInt64();
  }

  static std::string onScreen() { return platform::describeScreen(); }
};

}  // namespace soultest
