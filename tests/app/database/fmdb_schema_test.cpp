/*
 * Checks how the store creates and guards its tables in MyDatabase.db under the sandbox's
 * documents folder. schema() and count() each open their own read-only connection, so they see
 * what the store wrote to the file and not its in-memory state. The tests cover the thirteen
 * create statements on first use, later opens that create nothing and keep tables made by others,
 * following a changed sandbox home, ignoring table names outside the store's own, a path where no
 * file can be made, deleteDataBase, and values bound in the general table operations.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/database/FMDBTool.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxTest.h"

namespace {

using testing::ElementsAre;
using varsk::FMDBTool;

std::filesystem::path appDatabase() { return platform::Sandbox::documents() / "MyDatabase.db"; }

// (name, sql) of every table in the file, in creation order.
std::vector<std::pair<std::string, std::string>> schema() {
  // The read-only open throws if the file does not exist.
  SQLite::Database db(appDatabase(), SQLite::OPEN_READONLY);
  // SQLite adds sqlite_sequence for autoincrement tables, so it is left out; rowid order gives the
  // tables in the order they were created.
  SQLite::Statement rows(db,
                         "select name, sql from sqlite_master where type = 'table' and name != "
                         "'sqlite_sequence' order by rowid");
  std::vector<std::pair<std::string, std::string>> out;
  while (rows.executeStep()) {
    // SQLite keeps the statement as written except for its first two words.
    std::string sql = rows.getColumn(1);
    // "CREATE TABLE" is twelve characters, so the space after it stays: "CREATE TABLE advert("
    // becomes "create table advert(".
    if (sql.rfind("CREATE TABLE ", 0) == 0) sql.replace(0, 12, "create table");
    out.emplace_back(rows.getColumn(0).getString(), sql);
  }
  return out;
}

// A new connection per call; the table name is pasted into the query as given.
long long count(const std::string& table) {
  SQLite::Database db(appDatabase(), SQLite::OPEN_READONLY);
  return db.execAndGet("select count(*) from " + table).getInt64();
}

class FmdbSchemaTest : public testsupport::SandboxTest {};

TEST_F(FmdbSchemaTest, FirstOpenCreatesTheThirteenTablesInOrderWithTheirExactStatements) {
  // No file before the first instance() call, so the open below is the store creating it.
  ASSERT_FALSE(std::filesystem::exists(appDatabase()));
  EXPECT_TRUE(FMDBTool::instance().isOpen());

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"advert",
       "create table advert(ids integer primary key autoincrement not null unique,adid integer "
       "not null,img text not null,url text not null,begin text not null,end text not "
       "null,target text not null,adTxt text not null)"},
      {"welfare",
       "create table welfare(ids integer primary key autoincrement not null unique,myid text "
       "not null,myname text not null,date text not null,type text not null,status integer not "
       "null)"},
      {"activity",
       "create table activity(ids integer primary key autoincrement not null unique,acid "
       "integer not null)"},
      {"notification",
       "create table notification(ids integer primary key autoincrement not null unique,uid "
       "integer not null,opid integer not null)"},
      {"citys",
       "create table citys(ids integer primary key autoincrement not null unique,cityid "
       "integer not null,name text not null,pid integer not null,level integer not "
       "null,shortname text not null)"},
      {"hunyu",
       "create table hunyu(ids integer primary key autoincrement not null unique,typestr text "
       "not null,typevalue integer not null)"},
      {"items",
       "create table items(ids integer primary key autoincrement not null unique,itemid "
       "integer not null,name text not null,type integer not null,subtype integer not "
       "null,qualid integer not null,icon text not null,explain text not null)"},
      {"types",
       "create table types(ids integer primary key autoincrement not null unique,type integer "
       "not null,subtype integer not null,name text not null,ishunqi integer not null)"},
      {"quals",
       "create table quals(ids integer primary key autoincrement not null unique,qualid "
       "integer not null,qualname text not null)"},
      {"attrtypes",
       "create table attrtypes(ids integer primary key autoincrement not null "
       "unique,attrtypeid integer not null,name text not null,valuetype integer not null)"},
      {"attrshow",
       "create table attrshow(ids integer primary key autoincrement not null unique,attrid "
       "integer not null,itemid integer not null,type integer not null,attrtype integer not "
       "null,explain text not null)"},
      {"hero",
       "create table hero(ids integer primary key autoincrement not null unique,hid integer "
       "not null,hname text not null,htype integer not null,himage text not null,hforces "
       "integer not null,hmap integer not null,ghid text not null)"},
      {"skin",
       "create table skin(ids integer primary key autoincrement not null unique,shid integer "
       "not null,sname text not null,sid integer not null,shname text not null,sitemid "
       "integer not null,simg text not null,disabletime integer not null)"},
  };
  // Whole statements are compared as strings, so any change of column, order or spacing fails
  // this.
  EXPECT_EQ(schema(), expected);
}

TEST_F(FmdbSchemaTest, LaterOpensCreateNothingAndNeverAlterAnExistingTable) {
  // A table left by some other version of the app stays as it is.
  {
    // OPEN_CREATE makes the file, and its hero table, before the store is first used.
    SQLite::Database db(appDatabase(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table hero(ids integer primary key, hid integer, hname text)");
    db.exec("insert into hero (hid, hname) values (7, 'kept')");
  }
  auto& store = FMDBTool::instance();
  // First use of the store: it creates the twelve missing tables and skips hero.
  store.addActivity(42);
  const auto first = schema();
  ASSERT_EQ(first.size(), 13u);
  // hero comes first because it was created before the store's tables.
  EXPECT_EQ(first[0].second, "create table hero(ids integer primary key, hid integer, hname text)");

  // A second open must leave the schema, the activity row and the hero row as they were.
  store.openDataBase();
  EXPECT_EQ(schema(), first);
  EXPECT_EQ(store.queryActivityWithAcId(42), 1);
  EXPECT_EQ(count("hero"), 1);
}

TEST_F(FmdbSchemaTest, FollowsTheSandboxAndLeavesTheImTablesAlone) {
  {
    SQLite::Database db(appDatabase(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table myfriend(ids integer primary key, name text)");
    db.exec("insert into myfriend (name) values ('friend')");
  }
  auto& store = FMDBTool::instance();
  store.addNotification(1, 2);

  // Moving the sandbox home makes the store open a new file under the other Documents folder,
  // which has no notification row; moving back finds the row again.
  const auto firstHome = platform::Sandbox::home();
  testsupport::TempDir other;
  platform::Sandbox::setHome(other.path());
  EXPECT_EQ(FMDBTool::instance().queryNotificationWithUId(1, 2), 0);
  EXPECT_TRUE(std::filesystem::exists(other.path() / "Documents" / "MyDatabase.db"));

  platform::Sandbox::setHome(firstHome);
  EXPECT_EQ(FMDBTool::instance().queryNotificationWithUId(1, 2), 1);

  // None of these names is one of the store's tables, whether by case or by an added statement, so
  // each operation does nothing and the count reads 0; the next check confirms the myfriend row
  // survived.
  for (const char* name : {"myfriend", "alertmsg", "MYFRIEND", "hero; drop table myfriend"}) {
    store.clearTableWithName(name, "friend");
    store.updateTableTableWithName(name, "changed");
    store.deleteTableWithName(name);
    EXPECT_EQ(store.getTableItemCountWithName(name), 0) << name;
  }
  EXPECT_EQ(count("myfriend"), 1);
}

TEST_F(FmdbSchemaTest, AFileThatCannotBeOpenedLeavesAnEmptyStore) {
  // A file where the documents folder should be: no database can be made there.
  std::filesystem::remove_all(appDatabase().parent_path());
  std::ofstream(appDatabase().parent_path()) << "not a folder";
  auto& store = FMDBTool::instance();
  EXPECT_FALSE(store.isOpen());

  // Every write does nothing and each query gives its empty value: empty array or object, counts
  // [0, 0], lists holding only 全部, nullopt and 0.
  store.insertDataToHeroWithAry({{{"hid", 1}, {"hName", "a"}}});
  store.addWelfare("1", "me", "daily");
  store.insertDataToCitys();
  EXPECT_EQ(store.queryAllHero(), platform::Json::array());
  EXPECT_EQ(store.queryHeroWithHid(1), platform::Json::object());
  EXPECT_EQ(store.queryHaveSkinNum(), platform::Json::array({0, 0}));
  EXPECT_THAT(store.queryAllTypes(), ElementsAre("全部"));
  EXPECT_THAT(store.queryAllQuals(), ElementsAre("全部"));
  EXPECT_EQ(store.query("1", "daily"), std::nullopt);
  EXPECT_EQ(store.queryHunyu(), 0);
  EXPECT_EQ(store.queryOneCitysData(), platform::Json::array());
}

TEST_F(FmdbSchemaTest, DeleteDataBaseRemovesTheFileAndLaterCallsDoNothing) {
  auto& store = FMDBTool::instance();
  store.addActivity(5);
  // Removes the file and closes the store; the later addActivity neither writes nor recreates the
  // file.
  store.deleteDataBase();
  EXPECT_FALSE(std::filesystem::exists(appDatabase()));
  EXPECT_FALSE(store.isOpen());
  store.addActivity(5);
  EXPECT_EQ(store.queryActivityWithAcId(5), 0);
  EXPECT_FALSE(std::filesystem::exists(appDatabase()));
}

// The general operations take a table name from the caller: only the store's own tables pass,
// and values are bound, so a hostile text is stored as it is.
TEST_F(FmdbSchemaTest, GeneralOperationsBindValuesAndTakeOnlyTheStoresTables) {
  auto& store = FMDBTool::instance();
  const std::string hostile = "x'); drop table hero; --";

  // After quals is dropped, both column lists below are refused, which leaves twelve tables.
  store.deleteTableWithName("quals");
  store.createTableWithName("quals", "name text); drop table hero; --");
  store.createTableWithName("quals", "name text, note 'x'");
  EXPECT_EQ(schema().size(), 12u);

  // A plain column list is accepted and quals comes back, giving thirteen tables again with hero
  // still present.
  store.createTableWithName("quals", "ids integer primary key autoincrement, name text");
  store.insertTableWithName("quals", hostile);
  // The quote in O'Brien is stored as it is, like the hostile text, giving two rows.
  store.insertTableWithName("quals", "O'Brien");
  EXPECT_EQ(store.getTableItemCountWithName("quals"), 2);
  store.getTableAllItemWithName("quals");

  store.updateTableTableWithName("quals", hostile);  // sets name = value where name = value
  // Removes only the row whose name equals the hostile text, leaving O'Brien.
  store.clearTableWithName("quals", hostile);
  EXPECT_EQ(store.getTableItemCountWithName("quals"), 1);
  {
    SQLite::Database db(appDatabase(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("select name from quals").getString(), "O'Brien");
  }
  EXPECT_EQ(schema().size(), 13u);

  // Tables whose other columns are not null refuse the one-column insert: nothing happens.
  store.insertTableWithName("citys", "nowhere");
  EXPECT_EQ(store.getTableItemCountWithName("citys"), 0);
}

}  // namespace
