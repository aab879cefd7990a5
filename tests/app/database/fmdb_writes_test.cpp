/*
 * Tests FMDBTool's bulk writers and the reads that join their tables. Each insert…WithAry call
 * takes a JSON array and replaces the whole table with it. Numbers may come as text. Missing
 * fields read back as 0 or empty text. A call that fails part-way keeps the old rows, and a value
 * that is not an array changes nothing. The fixture reaches the same file through a second
 * read-write connection to count rows, add triggers and write directly, so that the tests check
 * what the singleton store left on disk.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/database/FMDBTool.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Json;
using testing::ElementsAre;
using varsk::FMDBTool;

// The text carries a quote and a statement fragment; the tests expect it stored and matched
// exactly as written, and the hero table still there afterwards.
const std::string kHostile = "x'); drop table hero; --";

class FmdbWritesTest : public testsupport::SandboxTest {
 protected:
  FMDBTool& store() { return FMDBTool::instance(); }

  // A second connection to the file, as another store or a test would have.
  SQLite::Database raw() {
    return SQLite::Database(platform::Sandbox::documents() / "MyDatabase.db",
                            SQLite::OPEN_READWRITE);
  }

  // The table name is pasted into the statement, and it only ever comes from the test's own
  // constants.
  long long rows(const std::string& table) {
    return raw().execAndGet("select count(*) from " + table).getInt64();
  }

  static Json attrLines(int n, int firstId = 1) {
    Json out = Json::array();
    for (int i = 0; i < n; ++i)
      out.push_back({{"attrid", firstId + i},
                     {"itemid", 1},
                     {"type", 1 + i % 8},
                     {"attrtype", 1},
                     {"explain", "line " + std::to_string(firstId + i)}});
    return out;
  }
};

TEST_F(FmdbWritesTest, HeroesAreReplacedAndReadBackWithHostileTextsUnchanged) {
  // The ids come as a number and as text ("2") and read back as integers. gHid goes in as 9001 and
  // reads back as the text "9001". Fields left out read back as 0 or "".
  store().insertDataToHeroWithAry(Json::array({
      {{"hid", 1},
       {"hName", "O'Brien"},
       {"hType", "2"},
       {"hImage", "a.png"},
       {"hForces", 3},
       {"hMap", 4},
       {"gHid", 9001}},
      {{"hid", "2"}, {"hName", kHostile}, {"hType", 1}, {"hImage", "b'.png"}},
  }));
  const Json heroes = store().queryAllHero();
  EXPECT_EQ(heroes, Json::parse(R"([
    {"hid":1,"hname":"O'Brien","htype":2,"himage":"a.png","hforces":3,"hmap":4,"ghid":"9001"},
    {"hid":2,"hname":"x'); drop table hero; --","htype":1,"himage":"b'.png","hforces":0,
     "hmap":0,"ghid":""}])"));
  EXPECT_EQ(store().queryHeroWithHid(2)["hname"], kHostile);
  EXPECT_EQ(store().queryHeroWithHid(3), Json::object());

  // Each call replaces the whole table: only hero five remains, and an empty array leaves the
  // table empty.
  store().insertDataToHeroWithAry(Json::array({{{"hid", 5}, {"hName", "five"}}}));
  EXPECT_EQ(store().queryAllHero().size(), 1u);
  store().insertDataToHeroWithAry(Json::array());
  EXPECT_EQ(store().queryAllHero(), Json::array());
}

TEST_F(FmdbWritesTest, AdvertsAreReplacedAndCleared) {
  // The id arrives as text "12" and reads back as the integer adid 12.
  const Json advert = {{"id", "12"},
                       {"img", "http://h/a.jpg"},
                       {"url", "http://h/?a=1&b='2'"},
                       {"begin", "2026/03/01 00:00:00"},
                       {"end", "2026/03/31 23:59:59"},
                       {"target", "_blank"},
                       {"adTxt", kHostile}};
  store().insertDataToAdWithAry(Json::array({advert}));
  EXPECT_EQ(store().queryAllAdvert(), Json::parse(R"([{"adid":12,"img":"http://h/a.jpg",
    "url":"http://h/?a=1&b='2'","begin":"2026/03/01 00:00:00","end":"2026/03/31 23:59:59",
    "target":"_blank","adTxt":"x'); drop table hero; --"}])"));
  store().clearAdvert();
  EXPECT_EQ(store().queryAllAdvert(), Json::array());
}

TEST_F(FmdbWritesTest, AttributeLinesSurviveEveryChunkBoundary) {
  // Each count sits at, just below or just above 490 or 980, where the test takes the writer's
  // chunks to end.
  for (int n : {1, 489, 490, 491, 980, 981}) {
    store().insertDataToAttrshowWithAry(attrLines(n));
    SQLite::Database db = raw();
    // Exactly n rows after each call shows that the previous call's rows were replaced, not
    // appended.
    EXPECT_EQ(db.execAndGet("select count(*) from attrshow").getInt64(), n) << n;
    EXPECT_EQ(db.execAndGet("select count(distinct attrid) from attrshow").getInt64(), n) << n;
    EXPECT_EQ(db.execAndGet("select max(attrid) from attrshow").getInt64(), n) << n;
  }
  const Json lines = store().queryHunQiOrCaiLiaoDetailWithItemId(1);
  ASSERT_EQ(lines.size(), 981u);
  EXPECT_EQ(lines[980]["explain"], "line 981");
}

// A replacement that fails part-way keeps the rows it was to replace; the trigger stands in
// for any statement error (full disk, constraint, locked file).
TEST_F(FmdbWritesTest, AFailedReplacementLeavesTheOldRows) {
  store().insertDataToAttrshowWithAry(attrLines(3));
  store().insertDataToHeroWithAry(Json::array({{{"hid", 1}, {"hName", "old"}}}));
  // The triggers are added through the second connection and abort any insert of attrid 700 or of
  // a hero named 'bad', making each replacement fail part-way through.
  raw().exec(
      "create trigger refuse_attr before insert on attrshow when new.attrid = 700 "
      "begin select raise(abort, 'refused'); end;"
      "create trigger refuse_hero before insert on hero when new.hname = 'bad' "
      "begin select raise(abort, 'refused'); end;");

  // Ids run from 100 to 999, so 700 is the 601st line, beyond the first 490.
  store().insertDataToAttrshowWithAry(attrLines(900, 100));  // fails in its second statement
  store().insertDataToHeroWithAry(
      Json::array({{{"hid", 2}, {"hName", "good"}}, {{"hid", 3}, {"hName", "bad"}}}));

  // Both replacements rolled back: the three first lines and the old hero remain, with the hero's
  // unset fields at their defaults.
  EXPECT_EQ(rows("attrshow"), 3);
  EXPECT_EQ(store().queryHunQiOrCaiLiaoDetailWithItemId(1)[2]["explain"], "line 3");
  EXPECT_EQ(
      store().queryAllHero(),
      Json::parse(
          R"([{"hid":1,"hname":"old","htype":0,"himage":"","hforces":0,"hmap":0,"ghid":""}])"));

  // The store still works afterwards: nothing was left open.
  store().insertDataToHeroWithAry(Json::array({{{"hid", 4}, {"hName", "new"}}}));
  EXPECT_EQ(store().queryAllHero()[0]["hid"], 4);
  raw().exec("insert into activity (acid) values (1)");  // the other connection can write
}

TEST_F(FmdbWritesTest, SomethingOtherThanAnArrayChangesNothing) {
  store().insertDataToItemsWithAry(Json::array({{{"itemid", 1}, {"name", "kept"}}}));
  // A null, an object and a string are each ignored, leaving the one stored item.
  for (const Json& notAList : {Json(), Json::object(), Json("items")})
    store().insertDataToItemsWithAry(notAList);
  EXPECT_EQ(rows("items"), 1);
}

TEST_F(FmdbWritesTest, SoulItemsAndMaterialsReadBackThroughTheirJoins) {
  // The ishunqi flag counts whether it is given as 1 or as "1".
  store().insertDataToTypesWithAry(Json::parse(R"([
    {"type":1,"subtype":1,"name":"武器","ishunqi":1},
    {"type":1,"subtype":2,"name":"护甲","ishunqi":"1"},
    {"type":2,"subtype":0,"name":"材料","ishunqi":0}])"));
  store().insertDataToQualsWithAry(Json::parse(R"([{"qualid":1,"qualname":"普通"},
    {"qualid":2,"qualname":"稀有'"}])"));
  store().insertDataToItemsWithAry(Json::parse(R"([
    {"itemid":30,"name":"剑","type":1,"subtype":1,"qualid":2,"icon":"i30","explain":"利"},
    {"itemid":10,"name":"x'); drop table hero; --","type":1,"subtype":2,"qualid":9,
     "icon":"i10","explain":"甲"},
    {"itemid":20,"name":"魂力","type":2,"subtype":0,"qualid":1,"icon":"i20","explain":"{}"},
    {"itemid":21,"name":"背包","type":1,"subtype":1,"qualid":1,"icon":"i21","explain":"x"},
    {"itemid":25,"name":"铁","type":"2","subtype":"0","qualid":"1","icon":"i25",
     "explain":"{\"a\":1}"},
    {"itemid":40,"name":"无类","type":9,"subtype":9,"qualid":1,"icon":"i40","explain":""}])"));

  // The expected list is ordered by itemid. Item 10's qualid 9 has no quality row, so its qualname
  // is empty. Item 40's type 9/9 has no type row, and the item does not appear.
  EXPECT_EQ(store().queryAllHunQiData(), Json::parse(R"([
    {"itemid":10,"name":"x'); drop table hero; --","type":1,"subtype":2,"qualid":9,
     "icon":"i10","explain":"甲","typename":"护甲","qualname":""},
    {"itemid":21,"name":"背包","type":1,"subtype":1,"qualid":1,"icon":"i21","explain":"x",
     "typename":"武器","qualname":"普通"},
    {"itemid":30,"name":"剑","type":1,"subtype":1,"qualid":2,"icon":"i30","explain":"利",
     "typename":"武器","qualname":"稀有'"}])"));
  // Materials never list the two names, whatever their type.
  EXPECT_EQ(store().queryAllCaiLiaoData(), Json::parse(R"([
    {"itemid":25,"name":"铁","type":2,"subtype":0,"qualid":1,"icon":"i25",
     "explain":"{\"a\":1}","typename":"材料","qualname":"普通"}])"));
  // Both lists start with the same fixed first entry. The type list then holds only the names
  // flagged ishunqi, so the type with ishunqi 0 is left out.
  EXPECT_THAT(store().queryAllTypes(), ElementsAre("全部", "武器", "护甲"));
  EXPECT_THAT(store().queryAllQuals(), ElementsAre("全部", "普通", "稀有'"));
}

TEST_F(FmdbWritesTest, AttributeLinesJoinTheirTypesInAttributeOrder) {
  store().insertDataToAttrtypesWithAry(Json::parse(R"([{"id":1,"name":"攻击","valuetype":2},
    {"id":"2","name":"防'御","valuetype":"1"}])"));
  store().insertDataToAttrshowWithAry(Json::parse(R"([
    {"attrid":2,"itemid":7,"type":3,"attrtype":1,"explain":"b"},
    {"attrid":1,"itemid":7,"type":5,"attrtype":2,"explain":"x'); drop table hero; --"},
    {"attrid":1,"itemid":7,"type":4,"attrtype":8,"explain":"c"},
    {"attrid":3,"itemid":8,"type":1,"attrtype":1,"explain":"other item"}])"));
  // The expected lines are ordered by attrid, then by type. Attrtype 8 has no row, so its name is
  // empty and its value is 0. An item without lines gives an empty array.
  EXPECT_EQ(store().queryHunQiOrCaiLiaoDetailWithItemId(7), Json::parse(R"([
    {"attrid":1,"itemid":7,"type":4,"attrtype":8,"explain":"c","attrtypename":"",
     "attrtypevalue":0},
    {"attrid":1,"itemid":7,"type":5,"attrtype":2,"explain":"x'); drop table hero; --",
     "attrtypename":"防'御","attrtypevalue":1},
    {"attrid":2,"itemid":7,"type":3,"attrtype":1,"explain":"b","attrtypename":"攻击",
     "attrtypevalue":2}])"));
  EXPECT_EQ(store().queryHunQiOrCaiLiaoDetailWithItemId(99), Json::array());
}

TEST_F(FmdbWritesTest, TheSixEncyclopediaTablesAreClearedOneByOne) {
  store().insertDataToItemsWithAry(Json::array({{{"itemid", 1}}}));
  store().insertDataToTypesWithAry(Json::array({{{"type", 1}}}));
  store().insertDataToQualsWithAry(Json::array({{{"qualid", 1}}}));
  store().insertDataToAttrtypesWithAry(Json::array({{{"id", 1}}}));
  store().insertDataToAttrshowWithAry(Json::array({{{"attrid", 1}}}));
  // Fills hunyu, so each of the six tables cleared below starts with one row.
  store().insertHunWithType("item", 3);
  store().insertDataToHeroWithAry(Json::array({{{"hid", 1}}}));

  // Each clearing method is paired with the table it should empty, and they are checked one at a
  // time.
  const std::pair<void (FMDBTool::*)(), const char*> clears[] = {
      {&FMDBTool::clearHunYuTable, "hunyu"},         {&FMDBTool::clearItemsTable, "items"},
      {&FMDBTool::clearTypesTable, "types"},         {&FMDBTool::clearQualsTable, "quals"},
      {&FMDBTool::clearAttrTypesTable, "attrtypes"}, {&FMDBTool::clearAttrShowTable, "attrshow"}};
  for (const auto& [clear, table] : clears) {
    EXPECT_EQ(rows(table), 1) << table;
    (store().*clear)();
    EXPECT_EQ(rows(table), 0) << table;
  }
  // hero is not among the six and keeps its row.
  EXPECT_EQ(rows("hero"), 1);
}

TEST_F(FmdbWritesTest, DataVersionsKeepOneRowPerKind) {
  const char* kinds[] = {"item", "itemtype", "itemquality", "attrtype", "attr"};
  // One row for each of the five kinds, each with value 1.
  for (const char* kind : kinds) store().insertHunWithType(kind, 1);
  EXPECT_EQ(store().queryHunyu(), 5);

  store().updateHunWithType("item", 7);
  store().updateHunWithType("attr", 12);
  store().updateHunWithType("unknown", 3);  // a kind without a row changes nothing
  EXPECT_EQ(store().queryHunyu(), 5);
  EXPECT_EQ(store().queryHunyuWithtypeStr("item"), 7);
  EXPECT_EQ(store().queryHunyuWithtypeStr("attr"), 12);
  EXPECT_EQ(store().queryHunyuWithtypeStr("itemtype"), 1);
  EXPECT_EQ(store().queryHunyuWithtypeStr("unknown"), 0);
  // The quoted key matches no kind, so the result is 0 rather than a match on every row.
  EXPECT_EQ(store().queryHunyuWithtypeStr("item' or '1'='1"), 0);

  // A file whose versions grew (five rows added on every count other than five) heals when
  // the exchange stores its five kinds again.
  raw().exec(
      "insert into hunyu (typestr, typevalue) values ('item', 2), ('item', 4), "
      "('attr', 1)");
  EXPECT_EQ(store().queryHunyu(), 8);
  for (const char* kind : kinds) store().insertHunWithType(kind, 1);
  EXPECT_EQ(store().queryHunyu(), 5);
  EXPECT_EQ(store().queryHunyuWithtypeStr("item"), 1);

  // A hostile kind is stored as its own key, and the hero table survives.
  store().insertHunWithType(kHostile, 9);
  EXPECT_EQ(store().queryHunyuWithtypeStr(kHostile), 9);
  EXPECT_EQ(rows("hero"), 0);  // the table is still there
}

TEST_F(FmdbWritesTest, DeviceMarksAreAddedAndCounted) {
  // Counts are keyed by the ordered pair: (10, 20) and (20, 10) are counted apart.
  EXPECT_EQ(store().queryNotificationWithUId(10, 20), 0);
  store().addNotification(10, 20);
  store().addNotification(10, 20);
  EXPECT_EQ(store().queryNotificationWithUId(10, 20), 2);
  EXPECT_EQ(store().queryNotificationWithUId(20, 10), 0);

  // 3000000000 is above the 32-bit signed maximum of 2147483647, so the id only matches if it is
  // stored with its full 64-bit value.
  store().addActivity(3000000000LL);
  EXPECT_EQ(store().queryActivityWithAcId(3000000000LL), 1);
  EXPECT_EQ(store().queryActivityWithAcId(3), 0);
}

}  // namespace
