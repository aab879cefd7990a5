/*
 * Tests FMDBTool's welfare records, which are kept per user, per type and per day, where the day
 * comes from the platform clock read in the device's time zone. A record is added once a day and
 * claimed by its update, and the tests check its status through queryStatus with and without a
 * type. Every test drives time by advancing the main run loop from a fixed test epoch. The fixture
 * saves the device's time zone before each test and restores it afterwards. Rows are counted
 * through a separate read-only connection to the store's file.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>

#include "app/database/FMDBTool.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxTest.h"

namespace {

using varsk::FMDBTool;

class FmdbWelfareTest : public testsupport::SandboxTest {
 protected:
  // Saves the zone first, so that TearDown can put it back even after a test switches to another
  // zone.
  void SetUp() override {
    SandboxTest::SetUp();
    savedZone_ = platform::Device::timeZone();
  }
  void TearDown() override {
    platform::Device::setTimeZone(savedZone_);
    SandboxTest::TearDown();
  }

  FMDBTool& store() { return FMDBTool::instance(); }
  void advance(double seconds) { platform::RunLoop::main().advance(seconds); }

  // Counts through its own read-only connection, so rows from every day are seen, whereas query
  // only matches today's rows.
  long long welfareRows() {
    SQLite::Database db(platform::Sandbox::documents() / "MyDatabase.db", SQLite::OPEN_READONLY);
    return db.execAndGet("select count(*) from welfare").getInt64();
  }

 private:
  std::string savedZone_;
};

TEST_F(FmdbWelfareTest, TodayIsTheShortChineseDateOnThePlatformClock) {
  EXPECT_EQ(FMDBTool::today(), "2026/3/10");  // the test epoch, 10:00 in Shanghai
  // From the 10:00 epoch, 14 hours less a second lands on 23:59:59, still the same day; one more
  // second crosses midnight.
  advance(14 * 3600 - 1);
  EXPECT_EQ(FMDBTool::today(), "2026/3/10");
  advance(1);
  EXPECT_EQ(FMDBTool::today(), "2026/3/11");
}

TEST_F(FmdbWelfareTest, ARecordIsAddedOncePerDayAndClaimedByItsUpdate) {
  EXPECT_EQ(store().query("1001", "daily"), std::nullopt);
  store().addWelfare("1001", "O'Brien", "daily");
  // A second add for the same user, type and day is ignored: the first name stays, and the table
  // holds one row.
  store().addWelfare("1001", "someone else", "daily");
  EXPECT_EQ(welfareRows(), 1);
  EXPECT_EQ(store().query("1001", "daily"), "O'Brien");
  EXPECT_EQ(store().queryStatus("1001", "daily"), 0);
  EXPECT_EQ(store().queryStatus("1001"), 0);

  store().updateWelfare("1001", "daily");
  EXPECT_EQ(store().queryStatus("1001", "daily"), 1);
  EXPECT_EQ(store().queryStatus("1001"), 1);

  // An added but unclaimed record leaves the per-user status at 1; only updated records raise it.
  store().addWelfare("1001", "O'Brien", "scratch");
  EXPECT_EQ(store().queryStatus("1001"), 1);
  store().updateWelfare("1001", "scratch");
  EXPECT_EQ(store().queryStatus("1001"), 2);
  EXPECT_EQ(store().queryStatus("1002"), 0);

  // No row for this user and type: the update changes nothing.
  store().updateWelfare("1002", "daily");
  EXPECT_EQ(store().queryStatus("1002", "daily"), 0);
  EXPECT_EQ(welfareRows(), 2);
}

TEST_F(FmdbWelfareTest, HostileTextsAreStoredAndMatchedAsTheyAre) {
  const std::string hostile = "x'); drop table hero; --";
  store().addWelfare(hostile, hostile, "it's");
  EXPECT_EQ(store().query(hostile, "it's"), hostile);
  store().updateWelfare(hostile, "it's");
  EXPECT_EQ(store().queryStatus(hostile, "it's"), 1);
  EXPECT_EQ(store().query("x", "it's"), std::nullopt);
  EXPECT_EQ(store().queryAllHero(), platform::Json::array());
}

TEST_F(FmdbWelfareTest, ANewDayBeginsAtMidnightInShanghai) {
  advance(14 * 3600 - 1);  // 23:59:59
  store().addWelfare("1001", "me", "daily");
  store().updateWelfare("1001", "daily");
  EXPECT_EQ(store().queryStatus("1001", "daily"), 1);

  advance(1);  // 00:00:00 the next day
  EXPECT_EQ(store().query("1001", "daily"), std::nullopt);
  EXPECT_EQ(store().queryStatus("1001", "daily"), 0);
  EXPECT_EQ(store().queryStatus("1001"), 0);
  store().addWelfare("1001", "me", "daily");
  EXPECT_EQ(store().query("1001", "daily"), "me");
  EXPECT_EQ(welfareRows(), 2);  // yesterday's row stays
}

TEST_F(FmdbWelfareTest, TheDayFollowsTheDevicesTimeZone) {
  // The test epoch is 19:00 on 9 March in Los Angeles (daylight time).
  platform::Device::setTimeZone("America/Los_Angeles");
  EXPECT_EQ(FMDBTool::today(), "2026/3/9");
  store().addWelfare("1001", "me", "daily");

  // 19:00 plus five hours less a second is 23:59:59 in Los Angeles, so the record added at the
  // start still counts as today's.
  advance(5 * 3600 - 1);
  EXPECT_EQ(store().query("1001", "daily"), "me");
  advance(1);
  EXPECT_EQ(FMDBTool::today(), "2026/3/10");
  EXPECT_EQ(store().query("1001", "daily"), std::nullopt);
}

}  // namespace
