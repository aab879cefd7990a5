#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/database/SqliteConnection.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/Stderr.h"

namespace {

using varsk::SqliteConnection;
using Blob = SqliteConnection::Blob;
using Row = SqliteConnection::Row;

class SqliteConnectionTest : public testsupport::SandboxTest {
 protected:
  std::filesystem::path file() const { return platform::Sandbox::documents() / "t.db"; }

  std::unique_ptr<SqliteConnection> openWithTable() {
    return SqliteConnection::open(
        file(),
        {.more =
             [](SqliteConnection& c) {
               return c.tableExists("t") || c.execute("create table t(a integer, b text, c blob)");
             }},
        "test");
  }

  long long rows(SqliteConnection& db) {
    return db.selectInteger("select count(*) from t").value_or(-1);
  }
};

TEST_F(SqliteConnectionTest, ValuesRoundTripWithNullsAndEmptyBlobsKeptApart) {
  auto db = openWithTable();
  ASSERT_TRUE(db);
  EXPECT_TRUE(db->execute("insert into t values (?, ?, ?)", {7, "x' or 1=1", Blob{}}));
  EXPECT_TRUE(db->execute("insert into t values (?, ?, ?)",
                          {std::nullopt, std::optional<std::string>(), std::optional<Blob>()}));

  struct Read {
    std::optional<std::string> text;
    std::optional<Blob> blob;
    long long number;
  };
  std::vector<Read> read;
  EXPECT_TRUE(db->select("select * from t order by rowid", {}, [&](const Row& row) {
    read.push_back({row.optionalText("b"), row.blob("c"), row.integer("a")});
  }));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].text, "x' or 1=1");
  EXPECT_EQ(read[0].blob, Blob{});
  EXPECT_EQ(read[0].number, 7);
  EXPECT_EQ(read[1].text, std::nullopt);
  EXPECT_EQ(read[1].blob, std::nullopt);

  // A statement used again with fewer values: those left out are NULL, not the last call's.
  const std::string sum = "select coalesce(?, 0) + coalesce(?, 0)";
  EXPECT_EQ(db->selectInteger(sum, {1, 2}), 3);
  EXPECT_EQ(db->selectInteger(sum, {5}), 5);
}

TEST_F(SqliteConnectionTest, TheSchemaRunsOnlyWhereTablesAreMissingAndAFailedSchemaOpensNothing) {
  openWithTable()->execute("insert into t (a) values (1)");
  auto reopened = openWithTable();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(rows(*reopened), 1);

  EXPECT_EQ(SqliteConnection::open(
                file(), {.more = [](SqliteConnection& c) { return c.execute("create table t(a)"); }},
                "test"),
            nullptr);
  // A file where its folder should be: nothing can be made there.
  std::ofstream(platform::Sandbox::documents() / "blocker") << "a file";
  EXPECT_EQ(
      SqliteConnection::open(platform::Sandbox::documents() / "blocker" / "db", {}, "test"),
      nullptr);
}

TEST_F(SqliteConnectionTest, ATransactionKeepsAllOrNothing) {
  auto db = openWithTable();
  EXPECT_FALSE(db->transaction([&] {
    db->execute("insert into t (a) values (1)");
    return db->execute("insert into nowhere values (1)");
  }));
  EXPECT_EQ(rows(*db), 0);
  EXPECT_TRUE(db->transaction([&] { return db->execute("insert into t (a) values (1)"); }));
  EXPECT_EQ(rows(*db), 1);
}

// Inside another transaction a failed piece of work is undone alone; a failed outer one undoes
// everything, nested work included.
TEST_F(SqliteConnectionTest, NestedTransactionsUndoTheirOwnWorkOrAll) {
  struct Case {
    bool innerSucceeds, outerSucceeds;
    long long rows;
  };
  for (const Case& c : {Case{true, true, 2}, Case{false, true, 1}, Case{true, false, 0}}) {
    auto db = openWithTable();
    db->execute("delete from t");
    const bool committed = db->transaction([&] {
      db->execute("insert into t (a) values (1)");
      const bool inner = db->transaction([&] {
        db->execute("insert into t (a) values (2)");
        return c.innerSucceeds;
      });
      EXPECT_EQ(inner, c.innerSucceeds);
      return c.outerSucceeds;
    });
    EXPECT_EQ(committed, c.outerSucceeds);
    EXPECT_EQ(rows(*db), c.rows) << c.innerSucceeds << c.outerSucceeds;
    // The connection is out of every transaction: a new one begins.
    EXPECT_TRUE(db->transaction([] { return true; }));
  }
}

// A file an earlier version left in the rollback journal is kept in the write-ahead log from
// its next opening on, rows and all; each connection syncs at checkpoints only.
TEST_F(SqliteConnectionTest, FilesAreKeptInTheWriteAheadLogWithNormalSyncs) {
  {
    SQLite::Database old(file().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    old.exec("create table t(a integer, b text, c blob); insert into t (a) values (1)");
    ASSERT_EQ(old.execAndGet("pragma journal_mode").getString(), "delete");
  }
  auto db = openWithTable();
  ASSERT_TRUE(db);
  EXPECT_EQ(rows(*db), 1);
  EXPECT_EQ(db->selectInteger("pragma synchronous"), 1) << "NORMAL";
  SQLite::Database other(file().string());
  EXPECT_EQ(other.execAndGet("pragma journal_mode").getString(), "wal");
}

// A query run from inside the rows of the same query gets its own statement instead of
// restarting the outer one.
TEST_F(SqliteConnectionTest, TheSameStatementNestedInItsOwnRowsDoesNotRestartThem) {
  auto db = openWithTable();
  for (int a : {1, 2, 3}) db->execute("insert into t (a) values (?)", {a});
  const std::string sql = "select a from t where a >= ? order by a";
  std::vector<long long> outer, inner;
  db->select(sql, {1}, [&](const Row& row) {
    outer.push_back(row.integer("a"));
    db->select(
        sql, {3}, [&](const Row& nested) { inner.push_back(nested.integer("a")); }, 1);
  });
  EXPECT_EQ(outer, (std::vector<long long>{1, 2, 3}));
  EXPECT_EQ(inner, (std::vector<long long>{3, 3, 3}));
}

// A write the file has no room for (a full disk; here the file's page cap) makes SQLite undo the
// whole transaction itself: nothing after it is written outside the transaction, no rollback
// is tried on a transaction that is gone, and the failure is logged once while it lasts.
// Earlier rows stay, and writes go in again once there is room.
TEST_F(SqliteConnectionTest, AFullFileKeepsEarlierRowsAndTakesWritesAgainOnceThereIsRoom) {
  auto db = openWithTable();
  ASSERT_TRUE(db->execute("insert into t (a, b) values (1, 'kept')"));
  const long long pages = db->selectInteger("pragma page_count").value_or(0);
  ASSERT_EQ(db->selectInteger("pragma max_page_count = " + std::to_string(pages)), pages);
  const std::string pagesLong(3 * 4096, 'x');
  auto fullWrite = [&] {
    db->execute("insert into t (a) values (2)");
    db->execute("insert into t (a, b) values (3, ?)", {pagesLong});
    return db->execute("insert into t (a) values (4)");
  };
  const std::string log = testsupport::logOf([&] {
    EXPECT_FALSE(db->transaction(fullWrite));
    EXPECT_TRUE(db->outOfSpace());
    EXPECT_FALSE(db->transaction([&] {
      db->execute("insert into t (a) values (5)");
      EXPECT_FALSE(db->transaction(fullWrite));
      return db->execute("insert into t (a) values (6)");
    }));
    EXPECT_FALSE(db->execute("insert into t (a, b) values (7, ?)", {pagesLong}));
  });
  EXPECT_EQ(rows(*db), 1) << "only the earlier row";
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("no transaction is active")));
  EXPECT_EQ(log.find("full"), log.rfind("full")) << log;
  EXPECT_NE(log.find("full"), std::string::npos);

  ASSERT_GT(db->selectInteger("pragma max_page_count = 100000"), pages);
  EXPECT_TRUE(db->outOfSpace()) << "until a write goes in";
  EXPECT_TRUE(db->transaction(fullWrite));
  EXPECT_FALSE(db->outOfSpace());
  EXPECT_EQ(rows(*db), 4);
}

TEST_F(SqliteConnectionTest, FailuresComeBackAsFalseOrNoRows) {
  auto db = openWithTable();
  EXPECT_FALSE(db->execute("insert into nowhere values (1)"));
  EXPECT_FALSE(db->select("select * from nowhere", {}, [](const Row&) { FAIL(); }));
  EXPECT_EQ(db->selectInteger("select count(*) from nowhere"), std::nullopt);
  EXPECT_FALSE(db->tableExists("nowhere"));
}

}  // namespace
