#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>

#include "app/database/StatementCache.h"

namespace {

using varsk::StatementCache;

TEST(FmdbStatementCacheTest, HandsOutResetStatementsAndDropsTheLeastRecentlyUsed) {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("create table t(a integer); insert into t values (1), (2), (3)");
  StatementCache cache(db.getHandle(), 2);

  auto below = cache.get("select a from t where a < ? order by a");
  below->bind(1, 3);
  ASSERT_TRUE(below->step());  // left in the middle of its rows, bound

  auto again = cache.get("select a from t where a < ? order by a");
  EXPECT_EQ(again.get(), below.get());
  // Starts over from its first row; what to bind is its user's (SqliteConnection's) to say.
  ASSERT_TRUE(again->step());
  EXPECT_EQ(again->integer(0), 1);
  again->reset();

  cache.get("select count(*) from t");
  cache.get("select max(a) from t");
  EXPECT_EQ(cache.size(), 2u);
  // The evicted statement still works for whoever holds it, and a new one is prepared.
  below->reset();
  below->bind(1, 3);
  EXPECT_TRUE(below->step());
  EXPECT_EQ(below->integer(0), 1);
  auto fresh = cache.get("select a from t where a < ? order by a");
  EXPECT_NE(fresh.get(), below.get());
  below->reset();

  EXPECT_THROW(cache.get("select nothing from nowhere"), SQLite::Exception);
  EXPECT_EQ(cache.size(), 2u);
}

}  // namespace
