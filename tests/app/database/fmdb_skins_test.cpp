/*
 * Checks how the store saves skins sent as nested dictionaries and groups them by hero. hero() and
 * skin() build input in the shape the insert calls take, and addSkins gives one hero's first
 * `owned` skins a disableTime of 1 and the rest 0. The counts show that a skin with a nonzero
 * disableTime is counted as owned. heroOrder reads each group's hero from the shid of its first
 * skin.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/database/FMDBTool.h"
#include "platform/foundation/Json.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Json;
using varsk::FMDBTool;

class FmdbSkinsTest : public testsupport::SandboxTest {
 protected:
  FMDBTool& store() { return FMDBTool::instance(); }

  static Json hero(int hid, const std::string& name) {
    return {{"hid", hid},
            {"hName", name},
            {"hType", 1},
            {"hImage", name + ".png"},
            {"hForces", 2},
            {"hMap", 3},
            {"gHid", "g" + std::to_string(hid)}};
  }
  // As the skins command sends them: the skin under `skin`, the end of ownership beside it.
  static Json skin(int shid, int sid, long long disableTime, const std::string& name = "s") {
    // The input keys are camel case; they come back as lowercase columns, sHid as shid.
    return {{"skin",
             {{"sHid", shid},
              {"sName", name},
              {"sId", sid},
              {"sHname", "h"},
              {"sItemId", sid * 10},
              {"sImg", name + ".jpg"}}},
            {"disableTime", disableTime}};
  }
  // Skins of one hero: `owned` of them owned, `total` in all.
  static void addSkins(Json& skins, int shid, int owned, int total) {
    // Skin ids are shid * 100 + i, so hero 2 gets 200 to 204, each with sItemId ten times its id.
    for (int i = 0; i < total; ++i) skins.push_back(skin(shid, shid * 100 + i, i < owned ? 1 : 0));
  }

  std::vector<long long> heroOrder() {
    std::vector<long long> out;
    for (const Json& entry : store().querySkinForType())
      out.push_back(entry["skin"][0]["shid"].get<long long>());
    return out;
  }
};

TEST_F(FmdbSkinsTest, NoSkinsGiveZeroCountsAndNoHeroes) {
  EXPECT_EQ(store().queryHaveSkinNum(), Json::array({0, 0}));
  EXPECT_EQ(store().querySkinForType(), Json::array());
  EXPECT_EQ(store().queryAllSkin(), Json::array());
}

TEST_F(FmdbSkinsTest, SkinsAreStoredFromTheirNestedDictionaryAndReadBack) {
  store().insertDataToSkinWithAry(Json::array({skin(1, 11, 0, "O'Neil"),
                                               skin(1, 12, 1700000000, "x'); drop table hero; --"),
                                               {{"disableTime", 5}}}));
  EXPECT_EQ(store().queryAllSkin(), Json::parse(R"([
    {"shid":1,"sname":"O'Neil","sid":11,"shname":"h","sitemid":110,"simg":"O'Neil.jpg",
     "disabletime":0},
    {"shid":1,"sname":"x'); drop table hero; --","sid":12,"shname":"h","sitemid":120,
     "simg":"x'); drop table hero; --.jpg","disabletime":1700000000},
    {"shid":0,"sname":"","sid":0,"shname":"","sitemid":0,"simg":"","disabletime":5}])"));
  // [owned, total]: disableTime 1700000000 and 5 count as owned and 0 does not, giving 2 of 3.
  EXPECT_EQ(store().queryHaveSkinNum(), Json::array({2, 3}));
  EXPECT_EQ(store().queryHaveSkinNumWithShid(1), 1);
  // Skin 12, with the later disableTime, comes before skin 11.
  EXPECT_EQ(store().querySkinWithShid(1)[0]["sid"], 12);  // owned longest first
}

TEST_F(FmdbSkinsTest, HeroesWithMoreOwnedSkinsComeFirstThenMoreSkins) {
  store().insertDataToHeroWithAry(
      Json::array({hero(1, "甲"), hero(2, "乙"), hero(3, "丙"), hero(4, "丁")}));
  Json skins = Json::array();
  addSkins(skins, 1, 3, 4);
  addSkins(skins, 2, 3, 5);
  addSkins(skins, 3, 4, 4);
  addSkins(skins, 4, 0, 6);
  addSkins(skins, 9, 1, 1);  // a hero missing from the hero table
  store().insertDataToSkinWithAry(skins);

  // Ordered by owned skins and then by total: hero 3 (4 of 4), 2 (3 of 5), 1 (3 of 4), 9 (1 of 1),
  // 4 (0 of 6).
  EXPECT_EQ(heroOrder(), (std::vector<long long>{3, 2, 1, 9, 4}));

  const Json list = store().querySkinForType();
  EXPECT_EQ(list[0]["hero"], Json::parse(R"({"hid":3,"hname":"丙","htype":1,"himage":"丙.png",
    "hforces":2,"hmap":3,"ghid":"g3"})"));
  EXPECT_EQ(list[1]["skin"].size(), 5u);
  // Within hero 2, an owned skin comes first and an unowned one last.
  EXPECT_EQ(list[1]["skin"][0]["disabletime"], 1);
  EXPECT_EQ(list[1]["skin"][4]["disabletime"], 0);
  // Hero 9 has no hero row, so its group gets an empty object.
  EXPECT_EQ(list[3]["hero"], Json::object());

  const Json counts = store().queryShidWithSorted();
  ASSERT_EQ(counts.size(), 5u);
  // Hero 4, with six skins and none owned, comes first here, while querySkinForType puts it last.
  EXPECT_EQ(counts[0], Json::parse(R"({"shid":4,"skinnum":6,"havenum":0})"));
}

}  // namespace
