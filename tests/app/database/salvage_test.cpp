// What a salvage makes of a damaged file: the rows that still read, in a new file of the same
// tables; within its bounds on what it reads and how often it may fail; nothing that the
// damaged file's own statements would make it do.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "app/database/Salvage.h"
#include "platform/foundation/Files.h"
#include "tests/support/FileDamage.h"
#include "tests/support/SandboxTest.h"

namespace {

namespace fs = std::filesystem;
using varsk::Salvage;

constexpr const char* kTable =
    "create table userdetailmsg(ids integer primary key autoincrement not null unique,myid text "
    "not null,msgcontentdata blob)";

std::string bytesOf(const fs::path& file) { return platform::readFile(file).value_or(""); }

// The head of the page, where its kind and its cells' count lie.
void flipPage(const fs::path& file, long long page, long long pageSize) {
  testsupport::flipBytes(file, static_cast<std::uintmax_t>((page - 1) * pageSize), 8);
}

class SalvageTest : public ::testing::Test {
 protected:
  fs::path damaged() const { return dir_.path() / "store.db"; }
  fs::path made() const { return dir_.path() / "store.db.salvage"; }
  testsupport::TempDir dir_;

  // `rows` messages of about 100 bytes, each its own transaction, as the app stores them.
  void makeStore(int rows, const std::vector<std::string>& extra = {}) {
    SQLite::Database db(damaged().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(kTable);
    for (const auto& sql : extra) db.exec(sql);
    SQLite::Statement insert(db, "insert into userdetailmsg (myid, msgcontentdata) values (?, ?)");
    for (int i = 1; i <= rows; ++i) {
      insert.bind(1, "10001");
      insert.bind(2, "message " + std::to_string(i) + std::string(80, '.'));
      insert.exec();
      insert.reset();
    }
  }

  // The leaves of the message table in key order, with their first and last key.
  struct Leaf {
    long long page, first, last;
  };
  std::vector<Leaf> leaves() const {
    SQLite::Database db(damaged().string(), SQLite::OPEN_READONLY);
    SQLite::Statement pages(db,
                            "select pageno, ncell from dbstat where name = 'userdetailmsg' and "
                            "pagetype = 'leaf' order by path");
    std::vector<Leaf> found;
    long long next = 1;  // the keys are 1, 2, 3...
    while (pages.executeStep()) {
      const long long cells = pages.getColumn(1).getInt64();
      found.push_back({pages.getColumn(0).getInt64(), next, next + cells - 1});
      next += cells;
    }
    return found;
  }

  std::vector<long long> madeKeys() const {
    SQLite::Database db(made().string(), SQLite::OPEN_READONLY);
    SQLite::Statement keys(db, "select ids from userdetailmsg order by ids");
    std::vector<long long> found;
    while (keys.executeStep()) found.push_back(keys.getColumn(0).getInt64());
    return found;
  }

  static std::vector<long long> keysBut(long long count, const std::vector<Leaf>& lost) {
    std::vector<long long> keys;
    for (long long key = 1; key <= count; ++key) {
      bool gone = false;
      for (const auto& leaf : lost) gone = gone || (key >= leaf.first && key <= leaf.last);
      if (!gone) keys.push_back(key);
    }
    return keys;
  }
};

// Damaged leaves anywhere in the table, the first and the last among them: every row of every
// other leaf comes back, with its own key, and the damaged file is left as it was.
TEST_F(SalvageTest, EveryRowOfALeafThatReadsComesBackWithItsKey) {
  constexpr int kRows = 600;
  makeStore(kRows);
  const auto all = leaves();
  ASSERT_GE(all.size(), 8u);
  struct Case {
    const char* name;
    std::vector<std::size_t> damagedLeaves;
  };
  const std::vector<Case> cases{
      {"the first leaf", {0}},
      {"the last leaf", {all.size() - 1}},
      {"two leaves apart", {2, 5}},
      {"two leaves side by side", {3, 4}},
  };
  const std::string whole = bytesOf(damaged());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(damaged(), std::ios::binary | std::ios::trunc) << whole;
    std::vector<Leaf> lost;
    for (std::size_t index : c.damagedLeaves) {
      lost.push_back(all[index]);
      flipPage(damaged(), all[index].page, 4096);
    }
    const std::string broken = bytesOf(damaged());
    const auto report = Salvage::run(damaged(), made(), Salvage::Limits());
    ASSERT_TRUE(report.made);
    const auto expected = keysBut(kRows, lost);
    EXPECT_EQ(madeKeys(), expected);
    EXPECT_EQ(report.rows.at("userdetailmsg"), static_cast<long long>(expected.size()));
    EXPECT_EQ(bytesOf(damaged()), broken) << "the damaged file is kept as it is";
    EXPECT_FALSE(fs::exists(made().string() + Salvage::kCopySuffix)) << "the copy is gone";
    SQLite::Database db(made().string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("pragma integrity_check").getString(), "ok");
    EXPECT_EQ(
        db.execAndGet("select sql from sqlite_master where name = 'userdetailmsg'").getString(),
        "CREATE TABLE" + std::string(kTable).substr(12))
        << "the table as the file had it";
    EXPECT_EQ(
        db.execAndGet("select seq from sqlite_sequence where name = 'userdetailmsg'").getInt64(),
        kRows)
        << "new rows never take a lost row's key";
  }
}

// The file's own create statements run confined: one that would call a function or make
// anything but its table is left out, with its rows, and never runs; the others are carried.
TEST_F(SalvageTest, ACreateStatementThatDoesMoreThanMakeItsTableIsLeftOut) {
  makeStore(10, {"create table checked(a text check (length(a) < 100))",
                 "insert into checked values ('kept out')",
                 "create table computed(a integer, b as (abs(a)))",
                 "insert into computed (a) values (-1)", "create table plain(a text)",
                 "insert into plain values ('carried')",
                 "create trigger stamp after insert on plain begin insert into plain values "
                 "('by the trigger'); end",
                 "create view everything as select * from plain"});
  const auto report = Salvage::run(damaged(), made(), Salvage::Limits());
  ASSERT_TRUE(report.made);
  SQLite::Database db(made().string(), SQLite::OPEN_READONLY);
  EXPECT_FALSE(db.tableExists("checked"));
  EXPECT_FALSE(db.tableExists("computed"));
  EXPECT_EQ(db.execAndGet("select group_concat(a) from plain").getString(), "carried");
  EXPECT_EQ(db.execAndGet("select count(*) from sqlite_master where type in ('trigger', 'view')")
                .getInt(),
            0);
  EXPECT_EQ(report.rows.at("userdetailmsg"), 10);
}

// At most maxBytes of the file are read, however large it says it is: a file that fits is read
// whole; one a page longer loses that page and no more; a sparse file that claims a terabyte
// costs no more than the bound.
TEST_F(SalvageTest, ReadsAtMostItsByteBound) {
  constexpr int kRows = 300;
  makeStore(kRows);
  const auto all = leaves();
  const std::uintmax_t size = fs::file_size(damaged());
  // The last page of the file is the last leaf: its loss takes its rows and nothing else.
  ASSERT_EQ(static_cast<std::uintmax_t>(all.back().page) * 4096, size);

  Salvage::Limits limits;
  limits.maxBytes = size;
  ASSERT_TRUE(Salvage::run(damaged(), made(), limits).made);
  EXPECT_EQ(madeKeys().size(), static_cast<std::size_t>(kRows)) << "at the bound";

  limits.maxBytes = size - 4096;
  ASSERT_TRUE(Salvage::run(damaged(), made(), limits).made);
  EXPECT_EQ(madeKeys(), keysBut(kRows, {all.back()})) << "a page past the bound";

  fs::resize_file(damaged(), std::uintmax_t{1} << 40);
  limits.maxBytes = size + 4096;
  ASSERT_TRUE(Salvage::run(damaged(), made(), limits).made);
  EXPECT_EQ(madeKeys().size(), static_cast<std::size_t>(kRows)) << "a file that lies";
  EXPECT_FALSE(fs::exists(made().string() + Salvage::kCopySuffix));
}

// Each failed read is spent from a budget: with as many as the damage costs, every row that
// reads comes back; with one fewer the salvage gives up the rest of the file.
TEST_F(SalvageTest, GivesUpTheRestWhenItsFailuresRunOut) {
  constexpr int kRows = 600;
  makeStore(kRows);
  const auto all = leaves();
  std::vector<Leaf> lost;
  for (std::size_t index : {1u, 3u, 5u}) {
    lost.push_back(all[index]);
    flipPage(damaged(), all[index].page, 4096);
  }
  const auto whole = Salvage::run(damaged(), made(), Salvage::Limits());
  ASSERT_GT(whole.failures, 3);

  Salvage::Limits limits;
  limits.maxFailures = whole.failures;
  auto report = Salvage::run(damaged(), made(), limits);
  EXPECT_EQ(madeKeys(), keysBut(kRows, lost)) << "at the bound";
  EXPECT_EQ(report.failures, whole.failures);

  limits.maxFailures = whole.failures - 1;
  report = Salvage::run(damaged(), made(), limits);
  ASSERT_TRUE(report.made) << "what was carried stays";
  const auto keys = madeKeys();
  EXPECT_LT(keys.size(), keysBut(kRows, lost).size()) << "one past the bound";
  EXPECT_EQ(keys.front(), 1);
}

// Nothing to read: a missing file, one too short for a page, something that is no file.
TEST_F(SalvageTest, NothingIsMadeOfWhatHoldsNoPage) {
  EXPECT_FALSE(Salvage::run(damaged(), made(), Salvage::Limits()).made);
  EXPECT_FALSE(fs::exists(made()));
  std::ofstream(damaged(), std::ios::binary) << "SQLite f";
  auto report = Salvage::run(damaged(), made(), Salvage::Limits());
  EXPECT_TRUE(report.rows.empty());
  fs::remove(damaged());
  fs::create_directory(damaged());
  EXPECT_FALSE(Salvage::run(damaged(), made(), Salvage::Limits()).made);
}

}  // namespace
