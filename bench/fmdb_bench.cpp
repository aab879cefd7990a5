// The local store against the same statements run straight on the sqlite3 C API, on a file of
// its own kept as the store keeps its file (write-ahead log, syncs at checkpoints only: both
// connections' journal mode and synchronous setting are checked before anything is timed), turn
// about in one benchmark: what the wrapper, the statement cache and the JSON rows cost. Each
// replacement is one transaction on both sides. Counters: each side's mean wall and CPU time
// (the thread's) in ms, and the store's over sqlite3's, "ratio" for the wall and "cpu_ratio";
// goal for the replacement: at most 1.1 for both.
//
//   build/bench/fmdb_bench --benchmark_repetitions=3
//   --benchmark_filter='BM_ReplaceItems/rows:50000'
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/database/FMDBTool.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Json;
using varsk::FMDBTool;

testsupport::TempDir& sandbox() {
  static testsupport::TempDir dir;
  static const bool ready = [] {
    platform::Sandbox::setHome(dir.path() / "home");
    return true;
  }();
  (void)ready;
  return dir;
}

Json items(int n) {
  Json out = Json::array();
  for (int i = 0; i < n; ++i)
    out.push_back({{"itemid", 100000 + i},
                   {"name", "魂器 " + std::to_string(i)},
                   {"type", 1 + i % 4},
                   {"subtype", i % 7},
                   {"qualid", 1 + i % 5},
                   {"icon", "http://img.example/items/" + std::to_string(i) + ".png"},
                   {"explain", "攻击力提升 " + std::to_string(i % 100) + "%，持续 5 秒"}});
  return out;
}

Json heroes(int n) {
  Json out = Json::array();
  for (int i = 0; i < n; ++i)
    out.push_back({{"hid", i + 1},
                   {"hName", "英雄 " + std::to_string(i)},
                   {"hType", i % 5},
                   {"hImage", "hero_" + std::to_string(i) + ".png"},
                   {"hForces", i % 3},
                   {"hMap", i % 9},
                   {"gHid", std::to_string(900000 + i)}});
  return out;
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

std::string textOf(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db);
  std::string text;
  if (sqlite3_step(statement) == SQLITE_ROW)
    text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  return text;
}

// A connection of its own on a second file with the store's items and hero tables, kept as the
// store keeps its file.
struct RawDatabase {
  sqlite3* db = nullptr;
  RawDatabase() {
    const auto path = sandbox().path() / "raw.db";
    check(sqlite3_open(path.c_str(), &db), db);
    check(sqlite3_exec(db, "pragma journal_mode = wal; pragma synchronous = normal", nullptr,
                       nullptr, nullptr),
          db);
    check(sqlite3_exec(db,
                       "create table if not exists items(ids integer primary key autoincrement "
                       "not null unique,itemid integer not null,name text not null,type integer "
                       "not null,subtype integer not null,qualid integer not null,icon text not "
                       "null,explain text not null);"
                       "create table if not exists hero(ids integer primary key autoincrement "
                       "not null unique,hid integer not null,hname text not null,htype integer "
                       "not null,himage text not null,hforces integer not null,hmap integer not "
                       "null,ghid text not null)",
                       nullptr, nullptr, nullptr),
          db);
  }
  ~RawDatabase() { sqlite3_close(db); }
  // Both connections in the write-ahead log with normal syncs (1), as the store sets its own:
  // the synchronous setting belongs to a connection, so the store's is asked of its own.
  bool keptAsTheStore() {
    auto* store = FMDBTool::instance().connection();
    if (!store) return false;
    std::string storeMode;
    store->select("pragma journal_mode", {}, [&](const varsk::SqliteConnection::Row& row) {
      storeMode = row.text("journal_mode");
    });
    return storeMode == "wal" && store->selectInteger("pragma synchronous") == 1 &&
           textOf(db, "pragma journal_mode") == "wal" && textOf(db, "pragma synchronous") == "1";
  }
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), db);
    return statement;
  }
};

std::string itemInsert(std::size_t rows) {
  std::string sql = "insert into items (itemid, name, type, subtype, qualid, icon, explain) values";
  for (std::size_t i = 0; i < rows; ++i)
    sql += i ? ",(?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?)";
  return sql;
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs `ours` and `theirs` turn about, which one first changing every iteration, and reports
// their mean wall and CPU times and the ratios.
void measureTurnAbout(benchmark::State& state, const std::function<void()>& ours,
                      const std::function<void()>& theirs) {
  using Clock = std::chrono::steady_clock;
  ours();
  theirs();
  struct Spent {
    double wall = 0;
    double cpu = 0;
  } oursSpent, theirsSpent;
  auto time = [](const std::function<void()>& work, Spent& spent) {
    const auto t0 = Clock::now();
    const double cpu0 = threadCpuSeconds();
    work();
    spent.cpu += threadCpuSeconds() - cpu0;
    spent.wall += std::chrono::duration<double>(Clock::now() - t0).count();
  };
  std::int64_t count = 0;
  for (auto _ : state) {
    if (count % 2 == 0) {
      time(ours, oursSpent);
      time(theirs, theirsSpent);
    } else {
      time(theirs, theirsSpent);
      time(ours, oursSpent);
    }
    ++count;
  }
  const double n = static_cast<double>(count);
  state.counters["store_ms"] = oursSpent.wall / n * 1e3;
  state.counters["sqlite_ms"] = theirsSpent.wall / n * 1e3;
  state.counters["store_cpu_ms"] = oursSpent.cpu / n * 1e3;
  state.counters["sqlite_cpu_ms"] = theirsSpent.cpu / n * 1e3;
  state.counters["ratio"] = oursSpent.wall / theirsSpent.wall;
  state.counters["cpu_ratio"] = oursSpent.cpu / theirsSpent.cpu;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The item list replaced: every row deleted, the new ones inserted in statements of
// kRowsPerStatement rows.
void BM_ReplaceItems(benchmark::State& state) {
  sandbox();
  auto& store = FMDBTool::instance();
  RawDatabase raw;
  if (!raw.keptAsTheStore()) {
    state.SkipWithError("the two files are not kept alike");
    return;
  }
  const std::size_t rows = static_cast<std::size_t>(state.range(0));
  const Json list = items(static_cast<int>(rows));
  const std::size_t chunk = FMDBTool::kRowsPerStatement;
  sqlite3_stmt* full = raw.prepare(itemInsert(chunk));
  sqlite3_stmt* rest = rows % chunk ? raw.prepare(itemInsert(rows % chunk)) : nullptr;
  sqlite3_stmt* clear = raw.prepare("delete from items");
  sqlite3_stmt* begin = raw.prepare("begin immediate");
  sqlite3_stmt* commit = raw.prepare("commit");
  auto run = [&](sqlite3_stmt* statement) {
    check(sqlite3_step(statement), raw.db);
    sqlite3_reset(statement);
  };
  auto replaceRaw = [&] {
    run(begin);
    run(clear);
    for (std::size_t start = 0; start < list.size(); start += chunk) {
      const std::size_t count = std::min(chunk, list.size() - start);
      sqlite3_stmt* statement = count == chunk ? full : rest;
      int index = 1;
      for (std::size_t i = start; i < start + count; ++i) {
        const Json& item = list[i];
        auto integer = [&](const char* key) {
          sqlite3_bind_int64(statement, index++, platform::jsonInteger(item, key).value_or(0));
        };
        auto text = [&](const char* key) {
          const auto& value = item[key].get_ref<const std::string&>();
          sqlite3_bind_text(statement, index++, value.data(), int(value.size()), SQLITE_STATIC);
        };
        integer("itemid");
        text("name");
        integer("type");
        integer("subtype");
        integer("qualid");
        text("icon");
        text("explain");
      }
      run(statement);
    }
    run(commit);
  };
  measureTurnAbout(
      state, [&] { store.insertDataToItemsWithAry(list); }, replaceRaw);
  for (sqlite3_stmt* statement : {full, rest, clear, begin, commit}) sqlite3_finalize(statement);
}
BENCHMARK(BM_ReplaceItems)
    ->ArgName("rows")
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);

// Every hero read into the dictionaries the encyclopedia takes.
void BM_QueryAllHero(benchmark::State& state) {
  sandbox();
  auto& store = FMDBTool::instance();
  RawDatabase raw;
  if (!raw.keptAsTheStore()) {
    state.SkipWithError("the two files are not kept alike");
    return;
  }
  const int n = int(state.range(0));
  const Json list = heroes(n);
  store.insertDataToHeroWithAry(list);
  {
    sqlite3_stmt* insert = raw.prepare(
        "insert into hero (hid, hname, htype, himage, hforces, hmap, ghid) values(?, ?, ?, ?, "
        "?, ?, ?)");
    check(sqlite3_exec(raw.db, "begin; delete from hero", nullptr, nullptr, nullptr), raw.db);
    for (const Json& hero : list) {
      sqlite3_bind_int64(insert, 1, hero["hid"].get<long long>());
      sqlite3_bind_text(insert, 2, hero["hName"].get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 3, hero["hType"].get<long long>());
      sqlite3_bind_text(insert, 4, hero["hImage"].get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 5, hero["hForces"].get<long long>());
      sqlite3_bind_int64(insert, 6, hero["hMap"].get<long long>());
      sqlite3_bind_text(insert, 7, hero["gHid"].get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
      check(sqlite3_step(insert), raw.db);
      sqlite3_reset(insert);
    }
    check(sqlite3_exec(raw.db, "commit", nullptr, nullptr, nullptr), raw.db);
    sqlite3_finalize(insert);
  }
  sqlite3_stmt* query = raw.prepare("select * from hero");
  auto textAt = [&](int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, column)),
                       sqlite3_column_bytes(query, column));
  };
  // Each row's dictionary built key by key, as the store builds it.
  auto queryRaw = [&] {
    Json out = Json::array();
    while (sqlite3_step(query) == SQLITE_ROW) {
      Json row = Json::object();
      row["hid"] = sqlite3_column_int64(query, 1);
      row["hname"] = textAt(2);
      row["htype"] = sqlite3_column_int64(query, 3);
      row["himage"] = textAt(4);
      row["hforces"] = sqlite3_column_int64(query, 5);
      row["hmap"] = sqlite3_column_int64(query, 6);
      row["ghid"] = textAt(7);
      out.push_back(std::move(row));
    }
    sqlite3_reset(query);
    benchmark::DoNotOptimize(out);
  };
  measureTurnAbout(
      state, [&] { benchmark::DoNotOptimize(store.queryAllHero()); }, queryRaw);
  sqlite3_finalize(query);
}
BENCHMARK(BM_QueryAllHero)
    ->ArgName("rows")
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
