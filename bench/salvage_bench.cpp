// The salvage of a damaged 50 MB store on the background queue's worker: the app's file (the
// thirteen app tables and the IM tables with their indexes) holding about 340,000 chat
// messages, damaged in one of two ways: the leaf in the middle of their table, or their table's
// root page (then every message is found by the shape of its row). Timed: the whole salvage (the
// pages read, the rows written into the new file and synced), wall time. Counters: the file's
// size in MB, the messages stored and carried, the reads that failed. Goal: a few seconds at
// most, as the first screen never waits for it and the store fails its calls meanwhile.
//
//   build/bench/salvage_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/database/FMDBTool.h"
#include "app/database/Salvage.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Sandbox.h"
#include "shared/im/IMWire.h"
#include "tests/support/FileDamage.h"
#include "tests/support/SandboxTest.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kStoreBytes = 50ull << 20;

// The app's store, made by the app's own stores, then filled until it is 50 MB.
struct Store {
  testsupport::TempDir dir;
  fs::path file;
  long long stored = 0;
  std::uintmax_t middleLeaf = 0, root = 0;
  Store() {
    platform::Sandbox::setHome(dir.path() / "home");
    varsk::FMDBTool::instance();
    varsk::IMFMDBTool::instance();
    file = platform::Sandbox::documents() / varsk::FMDBTool::kFileName;
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into userdetailmsg (myid, userid, sendertag, msgtime, "
                       "msgcontentdata, readtag, sendstatustag) values ('10001', ?, ?, ?, ?, 1, 1)",
                       -1, &insert, nullptr);
    for (int i = 0;; ++i) {
      if (i % 10000 == 0) {
        sqlite3_exec(db, "commit; begin", nullptr, nullptr, nullptr);
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (fs::file_size(file) >= kStoreBytes) break;
      }
      const std::string partner = std::to_string(10011 + i % 7);
      const std::string time = std::to_string(1773100000 + i);
      const varsk::Bytes text = varsk::utf16leBytes("第" + std::to_string(i) + "条消息，说点什么");
      sqlite3_bind_text(insert, 1, partner.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 2, i % 2 + 1);
      sqlite3_bind_text(insert, 3, time.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(insert, 4, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    auto integer = [db](const char* sql) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
      sqlite3_step(statement);
      const auto value = sqlite3_column_int64(statement, 0);
      sqlite3_finalize(statement);
      return value;
    };
    // The leaf of the messages in the middle of their table, and the table's root.
    middleLeaf = static_cast<std::uintmax_t>(
        integer("select pageno from dbstat where name = 'userdetailmsg' and pagetype = 'leaf' "
                "order by path limit 1 offset (select count(*) / 2 from dbstat where name = "
                "'userdetailmsg' and pagetype = 'leaf')"));
    root = static_cast<std::uintmax_t>(
        integer("select rootpage from sqlite_master where name = 'userdetailmsg'"));
    stored = integer("select count(*) from userdetailmsg");
    sqlite3_close(db);
    // Another sandbox: the app's stores let go of the file.
    platform::Sandbox::setHome(dir.path() / "elsewhere");
    varsk::FMDBTool::instance();
    varsk::IMFMDBTool::instance();
  }

  // A copy of the store with the head of `page` flipped.
  fs::path damaged(std::uintmax_t page) const {
    const fs::path copy = dir.path() / ("damaged-" + std::to_string(page) + ".db");
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    testsupport::flipBytes(copy, (page - 1) * 4096, 8);
    return copy;
  }
};

void BM_Salvage50MB(benchmark::State& state) {
  static Store store;
  const fs::path damaged = store.damaged(state.range(0) == 0 ? store.middleLeaf : store.root);
  const fs::path made = damaged.string() + varsk::Salvage::kMadeSuffix;
  varsk::SalvageReport report;
  std::vector<varsk::Salvage::Table> tables = varsk::FMDBTool::tables();
  tables.insert(tables.end(), varsk::FMDBTool::imTables().begin(),
                varsk::FMDBTool::imTables().end());
  for (auto _ : state)
    report = varsk::Salvage::run(damaged, made, varsk::Salvage::Limits(), tables);
  state.counters["file_mb"] = static_cast<double>(fs::file_size(damaged)) / (1 << 20);
  state.counters["messages"] = static_cast<double>(report.rows["userdetailmsg"]);
  state.counters["stored"] = static_cast<double>(store.stored);
  state.counters["failures"] = static_cast<double>(report.failures);
  state.counters["made"] = report.made ? 1 : 0;
}
BENCHMARK(BM_Salvage50MB)
    ->ArgName("root_lost")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
