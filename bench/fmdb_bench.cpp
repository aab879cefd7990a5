// The local store against the same statements run straight on the sqlite3 C API, each
// replacement as one transaction: what the wrapper, the statement cache and the JSON rows cost.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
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

constexpr int kItems = 5000;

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

// A connection of its own on a second file with the store's items and hero tables.
struct RawDatabase {
  sqlite3* db = nullptr;
  RawDatabase() {
    const auto path = sandbox().path() / "raw.db";
    check(sqlite3_open(path.c_str(), &db), db);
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

void BM_StoreReplaceItems(benchmark::State& state) {
  sandbox();
  auto& store = FMDBTool::instance();
  const Json list = items(kItems);
  for (auto _ : state) store.insertDataToItemsWithAry(list);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StoreReplaceItems)->Unit(benchmark::kMillisecond);

void BM_SqliteReplaceItems(benchmark::State& state) {
  RawDatabase raw;
  const Json list = items(kItems);
  const std::size_t chunk = FMDBTool::kRowsPerStatement;
  sqlite3_stmt* full = raw.prepare(itemInsert(chunk));
  sqlite3_stmt* rest = raw.prepare(itemInsert(kItems % chunk));
  sqlite3_stmt* clear = raw.prepare("delete from items");
  sqlite3_stmt* begin = raw.prepare("begin");
  sqlite3_stmt* commit = raw.prepare("commit");
  auto run = [&](sqlite3_stmt* statement) {
    check(sqlite3_step(statement), raw.db);
    sqlite3_reset(statement);
  };
  for (auto _ : state) {
    run(begin);
    run(clear);
    for (std::size_t start = 0; start < list.size(); start += chunk) {
      const std::size_t rows = std::min(chunk, list.size() - start);
      sqlite3_stmt* statement = rows == chunk ? full : rest;
      int index = 1;
      for (std::size_t i = start; i < start + rows; ++i) {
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
  }
  for (sqlite3_stmt* statement : {full, rest, clear, begin, commit}) sqlite3_finalize(statement);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SqliteReplaceItems)->Unit(benchmark::kMillisecond);

void BM_StoreQueryAllHero(benchmark::State& state) {
  sandbox();
  auto& store = FMDBTool::instance();
  const int n = int(state.range(0));
  store.insertDataToHeroWithAry(heroes(n));
  for (auto _ : state) benchmark::DoNotOptimize(store.queryAllHero());
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StoreQueryAllHero)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_SqliteQueryAllHero(benchmark::State& state) {
  RawDatabase raw;
  const int n = int(state.range(0));
  {
    sqlite3_stmt* insert = raw.prepare(
        "insert into hero (hid, hname, htype, himage, hforces, hmap, ghid) values(?, ?, ?, ?, "
        "?, ?, ?)");
    check(sqlite3_exec(raw.db, "begin; delete from hero", nullptr, nullptr, nullptr), raw.db);
    for (const Json& hero : heroes(n)) {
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
    return Json(std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, column)),
                            sqlite3_column_bytes(query, column)));
  };
  for (auto _ : state) {
    Json out = Json::array();
    while (sqlite3_step(query) == SQLITE_ROW) {
      out.push_back({{"hid", sqlite3_column_int64(query, 1)},
                     {"hname", textAt(2)},
                     {"htype", sqlite3_column_int64(query, 3)},
                     {"himage", textAt(4)},
                     {"hforces", sqlite3_column_int64(query, 5)},
                     {"hmap", sqlite3_column_int64(query, 6)},
                     {"ghid", textAt(7)}});
    }
    sqlite3_reset(query);
    benchmark::DoNotOptimize(out);
  }
  sqlite3_finalize(query);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SqliteQueryAllHero)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
