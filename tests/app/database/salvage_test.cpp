// What a salvage makes of a damaged file: the rows that still read, in a new file of the same
// tables; within its bounds on what it reads and how often it may fail; nothing that the
// damaged file's own statements would make it do.
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "app/database/Salvage.h"
#include "platform/foundation/BackgroundQueue.h"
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

  // `rows` messages of about 100 bytes, each its own transaction, as the app stores them (but
  // not synced: the file's layout is the same).
  void makeStore(int rows, const std::vector<std::string>& extra = {}) {
    SQLite::Database db(damaged().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("pragma synchronous = off");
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

// At most maxBytes are read of the file and then of its write-ahead log, from their starts,
// however large they say they are: a page or a frame that the bound cuts is not read, and the
// log has only what the file left of the bound.
TEST_F(SalvageTest, ReadsAtMostItsByteBoundOfTheFileAndItsLog) {
  constexpr int kRows = 300;
  makeStore(kRows);
  const auto all = leaves();
  const std::uintmax_t size = fs::file_size(damaged());
  // The last page of the file is the last leaf: its loss takes its rows and nothing else.
  ASSERT_EQ(static_cast<std::uintmax_t>(all.back().page) * 4096, size);
  const auto keysWithin = [&](std::uintmax_t maxBytes) {
    Salvage::Limits limits;
    limits.maxBytes = maxBytes;
    EXPECT_TRUE(Salvage::run(damaged(), made(), limits).made);
    return madeKeys();
  };
  EXPECT_EQ(keysWithin(size).size(), static_cast<std::size_t>(kRows)) << "at the bound";
  EXPECT_EQ(keysWithin(size - 1), keysBut(kRows, {all.back()})) << "a byte short";

  fs::resize_file(damaged(), std::uintmax_t{1} << 40);
  EXPECT_EQ(keysWithin(size + 4096).size(), static_cast<std::size_t>(kRows)) << "a file that lies";
  fs::resize_file(damaged(), size);

  // Rows in the log alone, one transaction each: three frames (the last leaf, the index of the
  // unique key, the counters' page), the last of which ends the transaction.
  SQLite::Database writer(damaged().string(), SQLite::OPEN_READWRITE);
  writer.exec("pragma journal_mode = wal; pragma wal_autocheckpoint = 0");
  constexpr int kLogged = 3;
  for (int i = 1; i <= kLogged; ++i)
    writer.exec("insert into userdetailmsg (myid, msgcontentdata) values ('10001', 'logged')");
  const std::uintmax_t frame = 24 + 4096, transaction = 3 * frame, logHeader = 32;
  ASSERT_EQ(fs::file_size(damaged().string() + "-wal"), logHeader + kLogged * transaction);
  const std::uintmax_t twoLogged = size + logHeader + 2 * transaction;
  EXPECT_EQ(keysWithin(twoLogged).size(), static_cast<std::size_t>(kRows + 2)) << "at the bound";
  EXPECT_EQ(keysWithin(twoLogged - 1).size(), static_cast<std::size_t>(kRows + 1))
      << "a byte short";
  EXPECT_EQ(keysWithin(size + logHeader + kLogged * transaction).size(),
            static_cast<std::size_t>(kRows + kLogged));
}

// The log counts from its start up to the last frame that ends a transaction, as far as its
// frames carry the log's salt and its running checksum holds: a transaction after a torn page,
// or of an older generation of the log, is not read. A committed frame that names a page far
// past the file (its checksums right, as a log written on purpose has them) costs no more than
// the pages the file and its log hold: that page is not among them, and the rows on the pages
// that are come back.
TEST_F(SalvageTest, ALogIsReadUpToItsLastIntactCommit) {
  constexpr int kRows = 300;
  makeStore(kRows);
  const long long lastLeaf = leaves().back().page;
  // Open to the end, so that the log is not checkpointed away.
  SQLite::Database writer(damaged().string(), SQLite::OPEN_READWRITE);
  writer.exec("pragma journal_mode = wal; pragma wal_autocheckpoint = 0");
  for (int i = 1; i <= 2; ++i)
    writer.exec("insert into userdetailmsg (myid, msgcontentdata) values ('10001', 'logged')");
  const fs::path log = damaged().string() + "-wal";
  const std::string written = bytesOf(log);
  constexpr std::size_t kLogHeader = 32, kFrame = 24 + 4096;
  ASSERT_EQ(written.size(), kLogHeader + 6 * kFrame) << "two transactions of three frames";
  // The log as a case leaves it.
  std::string bytes;
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 |
           std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
  };
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
  };
  // The second transaction's frame of the last leaf names the far page instead, and its
  // commit a file that long. Each frame's checksums are made again from the one before.
  auto nameFarPage = [&] {
    constexpr std::uint32_t kFar = 0x7ffffff0;
    const bool bigWords = u32(0) & 1;
    std::uint32_t s0 = u32(kLogHeader + 2 * kFrame + 16), s1 = u32(kLogHeader + 2 * kFrame + 20);
    for (std::size_t frame = 3; frame < 6; ++frame) {
      const std::size_t at = kLogHeader + frame * kFrame;
      if (u32(at) == static_cast<std::uint32_t>(lastLeaf)) put(at, kFar);
      if (u32(at + 4) != 0) put(at + 4, kFar);
      auto sum = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; i += 8) {
          auto word = [&](std::size_t w) {
            return bigWords ? u32(w)
                            : std::uint32_t(std::uint8_t(bytes[w])) |
                                  std::uint32_t(std::uint8_t(bytes[w + 1])) << 8 |
                                  std::uint32_t(std::uint8_t(bytes[w + 2])) << 16 |
                                  std::uint32_t(std::uint8_t(bytes[w + 3])) << 24;
          };
          s0 += word(i) + s1;
          s1 += word(i + 4) + s0;
        }
      };
      sum(at, 8);
      sum(at + 24, 4096);
      put(at + 16, s0);
      put(at + 20, s1);
    }
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
    int logged;  // rows of the log that come back
  };
  const Case cases[] = {
      {"as written", [] {}, 2},
      // A byte in the middle of the second transaction's first page changed.
      {"a torn page in the second transaction",
       [&] { bytes[kLogHeader + 3 * kFrame + 24 + 2048] ^= 0x5a; }, 1},
      // Its first salt one less and its second another, as a log restarted since has them.
      {"the second transaction of an older generation",
       [&] {
         for (std::size_t frame = 3; frame < 6; ++frame) {
           put(kLogHeader + frame * kFrame + 8, u32(16) - 1);
           put(kLogHeader + frame * kFrame + 12, ~u32(20));
         }
       },
       1},
      // The first logged row comes back from the leaf its own transaction wrote; the second's
      // leaf is the far page, which no file of these pages holds.
      {"a page far past the file in the second transaction", nameFarPage, 1},
  };
  // As the app's own table (its messages here are texts), a leaf no walk reaches would come
  // back by its shape.
  std::string asTexts = kTable;
  asTexts.replace(asTexts.rfind("blob"), 4, "text");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes = written;
    c.damage();
    testsupport::overwrite(log, 0, bytes);
    ASSERT_TRUE(
        Salvage::run(damaged(), made(), Salvage::Limits(), {{"userdetailmsg", asTexts}}).made);
    EXPECT_EQ(madeKeys().size(), static_cast<std::size_t>(kRows + c.logged));
  }
}

// Each failed read is spent from a budget: with as many as the damage costs, every row that
// reads comes back; with one fewer the salvage gives up the rest of the file where the last
// failure meets it, and keeps what it carried before.
TEST_F(SalvageTest, GivesUpTheRestWhenItsFailuresRunOut) {
  constexpr int kRows = 600;
  makeStore(kRows);
  const auto all = leaves();
  // The first cells of three leaves point past their page; the cells keep the keys' order.
  constexpr long long kCells = 4;
  std::vector<Leaf> lost;
  for (std::size_t index : {1u, 3u, 5u}) {
    lost.push_back({all[index].page, all[index].first, all[index].first + kCells - 1});
    testsupport::overwrite(damaged(), static_cast<std::uintmax_t>(all[index].page - 1) * 4096 + 8,
                           std::string(2 * kCells, '\xff'));
  }
  const auto whole = Salvage::run(damaged(), made(), Salvage::Limits());
  EXPECT_EQ(whole.failures, 3 * kCells);
  EXPECT_EQ(madeKeys(), keysBut(kRows, lost));

  Salvage::Limits limits;
  limits.maxFailures = 3 * kCells;
  auto report = Salvage::run(damaged(), made(), limits);
  EXPECT_EQ(madeKeys(), keysBut(kRows, lost)) << "at the bound";
  EXPECT_EQ(report.failures, 3 * kCells);

  limits.maxFailures = 3 * kCells - 1;
  report = Salvage::run(damaged(), made(), limits);
  ASSERT_TRUE(report.made) << "what was carried stays";
  // The last failure is the last damaged leaf's last damaged cell: nothing after it is read.
  auto carried = keysBut(kRows, lost);
  std::erase_if(carried, [&](long long key) { return key > all[5].first; });
  EXPECT_EQ(madeKeys(), carried) << "one past the bound";
}

// Every kind of value SQLite writes comes back as it was: integers of each width, negative or
// not, reals, texts, blobs, an empty one, NULL, and a row long enough to overflow its page; and
// keys at both ends of each length a key takes, seven bits a byte up to eight bytes, then a
// whole ninth byte: a negative key, or one past 2^56.
TEST_F(SalvageTest, EveryKindOfValueComesBackAsItWas) {
  makeStore(1, {"create table v(a)",
                "insert into v values (null), (0), (1), (-1), (127), (-128), (32767), (-32768), "
                "(8388607), (-8388608), (2147483647), (-2147483648), (140737488355327), "
                "(-140737488355328), (9223372036854775807), (-9223372036854775807 - 1), (1.5), "
                "(-0.25), ('text'), ('第一条'), (''), (x'00ff'), (x''), (randomblob(10000))",
                // Each row holds its own key.
                "create table k(a)",
                "insert into k (rowid, a) with recursive bits(n) as (select 7 union all select n "
                "+ 7 from bits where n < 56), ends(key) as (select (1 << n) - 1 from bits union "
                "all select 1 << n from bits) select key, key from ends",
                "insert into k (rowid, a) values (-1, -1), (-9223372036854775807 - 1, "
                "-9223372036854775807 - 1), (9223372036854775807, 9223372036854775807)"});
  const auto values = [](const fs::path& file, const std::string& table) {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    SQLite::Statement rows(db,
                           "select rowid, quote(a), typeof(a) from " + table + " order by rowid");
    std::vector<std::string> found;
    while (rows.executeStep())
      found.push_back(rows.getColumn(0).getString() + " " + rows.getColumn(1).getString() + " " +
                      rows.getColumn(2).getString());
    return found;
  };
  ASSERT_TRUE(Salvage::run(damaged(), made(), Salvage::Limits()).made);
  for (const char* table : {"v", "k"}) EXPECT_EQ(values(made(), table), values(damaged(), table));
  EXPECT_EQ(values(damaged(), "k").size(), 19u) << "keys of one to nine bytes, at both ends";
}

// The program's end interrupts a salvage: nothing is made, and no new file is left.
TEST_F(SalvageTest, AnInterruptedSalvageMakesNothing) {
  makeStore(300);
  platform::BackgroundQueue queue;
  std::promise<void> started;
  std::optional<varsk::SalvageReport> report;
  queue.async(
      [&](platform::BackgroundWork& line) {
        started.set_value();
        while (!line.interrupted()) std::this_thread::yield();
        report = Salvage::run(damaged(), made(), Salvage::Limits(), {}, &line);
        return 0;
      },
      [](int) {});
  started.get_future().wait();
  queue.end();
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->made);
  EXPECT_TRUE(report->rows.empty());
  EXPECT_FALSE(fs::exists(made()));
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
