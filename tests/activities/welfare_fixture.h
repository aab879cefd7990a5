#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/View.h"
#include "tests/support/PageTest.h"

namespace welfaretest {

inline constexpr const char* kUserId = testsupport::demo::kUserId;

// Pages of the activities folder over the shared page fixture, with the sim's day following
// the test's clock, and the welfare table's rows of the demo player.
class WelfareTest : public testsupport::PageTest {
 protected:
  WelfareTest() : PageTest(SimClock::kApp) {}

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
};

}  // namespace welfaretest
