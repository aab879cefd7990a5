/*
 * Checks that the store fills its citys table from the bundled city_json3.json resource and reads
 * provinces and their cities back. Each test runs in its own sandbox; the fixture reaches the
 * database file through a second SQLiteCpp connection, so row counts do not depend on the store's
 * own queries. The first test checks the resource itself, and the rest check that the table is
 * filled once, skipped when it already holds a row, and left empty when the resource is missing,
 * unreadable or fails part-way.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/database/FMDBTool.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Json;
using varsk::FMDBTool;

class FmdbCitysTest : public testsupport::SandboxTest {
 protected:
  void TearDown() override {
    // One test points resources at a temporary folder; clearing the override here keeps that from
    // carrying into later tests.
    platform::Sandbox::setResources({});
    SandboxTest::TearDown();
  }

  FMDBTool& store() { return FMDBTool::instance(); }

  // Each call opens a new connection without OPEN_CREATE, so the file must already exist, which is
  // why callers touch store() first.
  SQLite::Database raw() {
    return SQLite::Database(platform::Sandbox::documents() / "MyDatabase.db",
                            SQLite::OPEN_READWRITE);
  }
  long long cityRows() { return raw().execAndGet("select count(*) from citys").getInt64(); }
};

TEST_F(FmdbCitysTest, TheResourceHoldsEveryProvinceWithItsCities) {
  auto text = platform::readFile(platform::Sandbox::resource("city_json3.json"));
  ASSERT_TRUE(text);
  auto list = platform::parseJson(*text);
  ASSERT_TRUE(list && list->is_array());

  std::map<long long, std::string> provinces;
  std::map<long long, int> citiesOf;
  std::set<long long> ids;
  for (const Json& entry : *list) {
    // Duplicate ids make insert return false in its second member, failing the next check with the
    // id printed.
    const long long id = entry.at("id").get<long long>();
    EXPECT_TRUE(ids.insert(id).second) << id;
    EXPECT_FALSE(entry.at("name").get<std::string>().empty());
    EXPECT_FALSE(entry.at("short").get<std::string>().empty());
    if (entry.at("level") == 1) {
      EXPECT_EQ(entry.at("pid"), 0);
      provinces[id] = entry.at("name").get<std::string>();
    } else {
      ASSERT_EQ(entry.at("level"), 2) << id;
      const long long pid = entry.at("pid").get<long long>();
      // Integer division drops the last four digits: 130100 / 10000 * 10000 gives 130000, the
      // Hebei province row.
      EXPECT_EQ(id / 10000 * 10000, pid) << id;
      ++citiesOf[pid];
    }
  }
  EXPECT_EQ(provinces.size(), 34u);
  for (const auto& [pid, count] : citiesOf) EXPECT_TRUE(provinces.count(pid)) << pid;

  // The picker shows these by a fixed row of their own and never asks for their cities.
  const std::map<long long, std::string> single = {
      {110000, "北京市"}, {120000, "天津市"}, {310000, "上海市"}, {500000, "重庆市"},
      {710000, "台湾"},   {810000, "香港"},   {820000, "澳门"}};
  // provinces[id] inserts an empty name for a missing id, so a missing region fails here rather
  // than passing silently.
  for (const auto& [id, name] : single) {
    EXPECT_EQ(provinces[id], name);
    EXPECT_EQ(citiesOf.count(id), 0u) << id;
  }
  for (const auto& [id, name] : provinces) {
    if (!single.count(id)) {
      // citiesOf[id] inserts 0 for a province with no cities, making this check fail for it.
      EXPECT_GT(citiesOf[id], 0) << name;
    }
  }
}

TEST_F(FmdbCitysTest, TheTableIsFilledOnceFromTheResource) {
  store().insertDataToCitys();
  const long long filled = cityRows();
  // The 34 provinces plus 333 level-2 cities, all in one table.
  EXPECT_EQ(filled, 34 + 333);

  const Json provinces = store().queryOneCitysData();
  ASSERT_EQ(provinces.size(), 34u);
  // The province list holds only cityid and name; its first and last entries are 110000 and
  // 820000.
  EXPECT_EQ(provinces[0], Json::parse(R"({"cityid":110000,"name":"北京市"})"));
  EXPECT_EQ(provinces[33], Json::parse(R"({"cityid":820000,"name":"澳门"})"));

  const Json hebei = store().queryTwoCitysDataWithId(130000);
  ASSERT_EQ(hebei.size(), 11u);
  EXPECT_EQ(hebei[0], Json::parse(R"({"cityid":130100,"name":"石家庄市"})"));
  SQLite::Database db = raw();
  // The query leaves out pid, level and shortname, so these are read straight from the file;
  // shortname comes from the resource's "short" key.
  SQLite::Statement check(db, "select pid, level, shortname from citys where cityid = 130100");
  ASSERT_TRUE(check.executeStep());
  EXPECT_EQ(check.getColumn(0).getInt64(), 130000);
  EXPECT_EQ(check.getColumn(1).getInt(), 2);
  EXPECT_EQ(check.getColumn(2).getString(), "石家庄");

  // Both a single-row region and a city id have no rows naming them as pid, so each gives an empty
  // array.
  EXPECT_EQ(store().queryTwoCitysDataWithId(310000), Json::array());
  EXPECT_EQ(store().queryTwoCitysDataWithId(130100), Json::array());

  store().insertDataToCitys();
  EXPECT_EQ(cityRows(), filled);
}

TEST_F(FmdbCitysTest, ATableThatHoldsANameIsLeftAsItIs) {
  // Opening the store first creates the citys table that the hand-made row goes into.
  store();
  raw().exec("insert into citys (cityid, name, pid, level, shortname) values (1, 'x', 0, 1, 'x')");
  store().insertDataToCitys();
  EXPECT_EQ(cityRows(), 1);
}

TEST_F(FmdbCitysTest, AMissingOrBrokenResourceGivesNoRows) {
  testsupport::TempDir resources;
  platform::Sandbox::setResources(resources.path());
  store().insertDataToCitys();
  EXPECT_EQ(cityRows(), 0);

  // A cut-off JSON text that cannot be parsed also gives no rows.
  ASSERT_TRUE(platform::writeFileAtomically(resources.path() / "city_json3.json", "[{\"id\":"));
  store().insertDataToCitys();
  EXPECT_EQ(cityRows(), 0);

  // A list that fails part-way leaves no half-filled table that would never be completed.
  Json cities = Json::array();
  for (int i = 1; i <= 600; ++i)
    cities.push_back(
        {{"id", i}, {"name", "c'" + std::to_string(i)}, {"pid", 0}, {"level", 1}, {"short", "c"}});
  ASSERT_TRUE(platform::writeFileAtomically(resources.path() / "city_json3.json", cities.dump()));
  // The trigger aborts the insert of id 550 after 549 rows went in; expecting zero rows means
  // those earlier inserts must be undone too.
  raw().exec(
      "create trigger refuse before insert on citys when new.cityid = 550 "
      "begin select raise(abort, 'refused'); end");
  store().insertDataToCitys();
  EXPECT_EQ(cityRows(), 0);

  raw().exec("drop trigger refuse");
  // With the table still empty, the next call fills it; the quote in "c'600" comes back unchanged.
  store().insertDataToCitys();
  EXPECT_EQ(cityRows(), 600);
  EXPECT_EQ(store().queryOneCitysData()[599]["name"], "c'600");
}

}  // namespace
