// The soul-item and material screen: the versioned exchange that keeps the local copy current,
// the pages built from what is stored, the title switch and the questions page.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/settings/QandAVC.h"
#include "encyclopedia/soul/CaiLiao_vc.h"
#include "encyclopedia/soul/HunYu_vc.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "tests/encyclopedia/soul_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using soultest::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::FMDBTool;

// The five version kinds that the exchange sends and the store keeps. The tests pair them with
// kLists in the same order: publishing "quals" moves "itemquality", and publishing "items" and
// "attrshow" moves "item" and "attr".
constexpr const char* kKinds[] = {"item", "itemtype", "itemquality", "attrtype", "attr"};
// The tables that hold the exchanged lists. Their row counts and highest row keys show whether a
// list was written again.
constexpr const char* kLists[] = {"items", "types", "quals", "attrtypes", "attrshow"};

// The helpers take snapshots of stored versions, sent version fields and last row keys, so that a
// test can compare the state before and after an opening.
class SoulExchangeTest : public soultest::SoulTest {
 protected:
  // The versions the store holds, by kind.
  static std::map<std::string, long long> storedVersions() {
    // Each kind is read on its own through queryHunyuWithtypeStr, so the map always has one entry
    // for each of the five kinds.
    std::map<std::string, long long> versions;
    for (const char* kind : kKinds)
      versions[kind] = FMDBTool::instance().queryHunyuWithtypeStr(kind);
    return versions;
  }
  // The version fields of the last exchange.
  std::map<std::string, std::string> sentVersions() {
    std::map<std::string, std::string> sent;
    // If no "hqitems" exchange has been recorded, the map stays empty and any comparison with
    // expected versions fails instead of crashing.
    auto request = service().lastRequest("hqitems");
    if (!request) return sent;
    // at() throws when a kind field is missing from the request, which fails the test.
    for (const char* kind : kKinds) sent[kind] = request->fields.at(kind);
    return sent;
  }
  // A map equal to an earlier snapshot means that no table's rows were written again in between.
  static std::map<std::string, long long> lastRowKeys() {
    std::map<std::string, long long> keys;
    for (const char* list : kLists) keys[list] = lastRowKey(list);
    return keys;
  }
};

TEST_F(SoulExchangeTest, FirstOpeningSeedsVersionOneAndStoresEveryList) {
  // An empty store holds no version rows. After the opening it holds five, one for each kind.
  ASSERT_EQ(FMDBTool::instance().queryHunyu(), 0);
  auto screen = openSoulScreen();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());

  // With nothing stored, the request carries "1" for every kind.
  EXPECT_EQ(sentVersions(), (std::map<std::string, std::string>{{"item", "1"},
                                                                {"itemtype", "1"},
                                                                {"itemquality", "1"},
                                                                {"attrtype", "1"},
                                                                {"attr", "1"}}));
  // The stored versions must equal those in the sim's own data file, read straight from disk
  // instead of through the app.
  const Json data = simSoulData();
  std::map<std::string, long long> expected;
  for (const char* kind : kKinds) expected[kind] = data["versions"][kind].get<long long>();
  EXPECT_EQ(storedVersions(), expected);
  EXPECT_EQ(FMDBTool::instance().queryHunyu(), 5);
  // Each table must hold exactly as many rows as the sim's list of the same name. The streamed
  // name says which table failed.
  for (const char* list : kLists)
    EXPECT_EQ(FMDBTool::instance().getTableItemCountWithName(list),
              static_cast<long long>(data[list].size()))
        << list;
  // The third event appears only when the lists were written. A second opening with unchanged
  // versions logs only the first two.
  EXPECT_THAT(events(), ElementsAre("event_hunyuAndCaiLiao", "event_hunyuAndCaiLiaoSuccess",
                                    "event_hunyuAndCaiLiaoUpdate"));

  // The soul-item page was built after the writes, from them.
  ASSERT_TRUE(screen->firstVC());
  EXPECT_EQ(screen->currentVC(), screen->firstVC());
  // Comparing names with a fresh database read shows that the page was built from the stored rows,
  // after the writes.
  EXPECT_EQ(namesOf(screen->firstVC()->serverTempDataAry()),
            namesOf(FMDBTool::instance().queryAllHunQiData()));
  EXPECT_FALSE(screen->secondVC()->isViewLoaded()) << "the material page reads when first shown";
  // 568 - 64 = 504 points high and the full 320 points wide.
  EXPECT_EQ(screen->firstVC()->view()->superview()->frame(), platform::Rect(0, 0, 320, 568 - 64));
  EXPECT_SCREEN_SNAPSHOT("HunYuVC_soulItems");
}

TEST_F(SoulExchangeTest, ASecondOpeningSendsTheStoredVersionsAndStoresNothing) {
  openSoulScreen();
  closeSoulScreen();
  const auto keys = lastRowKeys();
  const auto versions = storedVersions();
  // The recorder is cleared so that events() counts only the calls of the second opening.
  platform::ServiceRecorder::shared().clear();

  auto screen = openSoulScreen();
  std::map<std::string, std::string> expected;
  // Each stored version goes out as its decimal text, for example 3 as "3".
  for (const auto& [kind, version] : versions) expected[kind] = std::to_string(version);
  EXPECT_EQ(sentVersions(), expected);
  EXPECT_EQ(lastRowKeys(), keys) << "no list was written again";
  EXPECT_EQ(storedVersions(), versions);
  EXPECT_THAT(events(), ElementsAre("event_hunyuAndCaiLiao", "event_hunyuAndCaiLiaoSuccess"));
  EXPECT_EQ(screen->currentVC(), screen->firstVC());
}

// Publishing one list moves only that list's version, by one. Only that table gets new rows.
TEST_F(SoulExchangeTest, AMovedVersionReplacesOnlyItsList) {
  openSoulScreen();
  closeSoulScreen();
  const auto keys = lastRowKeys();
  auto versions = storedVersions();
  ASSERT_TRUE(service().publishSoulList(
      "quals",
      Json::array({{{"qualid", 1}, {"qualname", "凡品"}}, {{"qualid", 2}, {"qualname", "神品"}}})));

  openSoulScreen();
  // The sim raises a list's version by exactly one per publish, as this expectation requires.
  ++versions["itemquality"];
  EXPECT_EQ(storedVersions(), versions);
  // queryAllQuals puts "全部" before the stored names, which keep their stored order.
  EXPECT_THAT(FMDBTool::instance().queryAllQuals(), ElementsAre("全部", "凡品", "神品"));
  auto after = lastRowKeys();
  EXPECT_GT(after["quals"], keys.at("quals"));
  // The quals entry is reset to its old key, so the comparison covers only the four other tables.
  after["quals"] = keys.at("quals");
  EXPECT_EQ(after, keys) << "the other lists stay as they were";
}

TEST_F(SoulExchangeTest, AFailingListWriteLeavesThePreviousListsAndVersions) {
  openSoulScreen();
  closeSoulScreen();
  const auto keys = lastRowKeys();
  const auto versions = storedVersions();
  const Json souls = FMDBTool::instance().queryAllHunQiData();
  // Both "items" and "attrshow" now have newer versions, so the next opening receives both lists.
  ASSERT_TRUE(service().publishSoulList("items", Json::array({{{"itemid", 1},
                                                               {"name", "新魂"},
                                                               {"type", 1},
                                                               {"subtype", 1},
                                                               {"qualid", 1},
                                                               {"icon", ""},
                                                               {"explain", ""}}})));
  // Even an empty list is written by deleting the table's rows, so the delete reaches the trigger.
  ASSERT_TRUE(service().publishSoulList("attrshow", Json::array()));
  // The attribute lines cannot be written: the disk refuses them, after the items went in.
  openDatabaseFile()->exec(
      "create trigger refuse before delete on attrshow begin select raise(abort, 'disk full'); "
      "end");

  auto screen = openSoulScreen();
  // Versions, row keys and the item rows themselves must all be unchanged. The test therefore
  // requires that the items written before the failure are undone too.
  EXPECT_EQ(storedVersions(), versions);
  EXPECT_EQ(lastRowKeys(), keys);
  EXPECT_EQ(FMDBTool::instance().queryAllHunQiData(), souls);
  ASSERT_TRUE(screen->firstVC()) << "the pages show what was kept";
  EXPECT_EQ(namesOf(screen->firstVC()->serverTempDataAry()), namesOf(souls));
  closeSoulScreen();

  // Since the versions stayed, the next opening asks again and gets it all.
  openDatabaseFile()->exec("drop trigger refuse");
  openSoulScreen();
  EXPECT_THAT(namesOf(FMDBTool::instance().queryAllHunQiData()), ElementsAre("新魂"));
  EXPECT_EQ(FMDBTool::instance().getTableItemCountWithName("attrshow"), 0);
  EXPECT_EQ(storedVersions().at("item"), versions.at("item") + 1);
  EXPECT_EQ(storedVersions().at("attr"), versions.at("attr") + 1);
}

TEST_F(SoulExchangeTest, VersionsOfUnknownKindsChangeNothing) {
  openSoulScreen();
  closeSoulScreen();
  auto versions = storedVersions();
  sim::ScriptedReply reply;
  reply.code = 0;
  // The reply carries versions but no lists. Only "attr" names a stored kind, and its version is
  // given as the text "17".
  reply.content = {{"vers", Json::array({{{"name", "item' or '1'='1"}, {"ver", 90}},
                                         {{"name", "weapon"}, {"ver", 4}},
                                         {{"name", "attr"}, {"ver", "17"}}})}};
  // One scripted answer, used for the next "hqitems" request only.
  reply.times = 1;
  service().script("hqitems", reply);

  openSoulScreen();
  // The text "17" is stored as the number 17. The other two names leave every version alone, even
  // "item", which appears inside the first name.
  versions["attr"] = 17;
  EXPECT_EQ(storedVersions(), versions);
  // No version row is added for the unknown names.
  EXPECT_EQ(FMDBTool::instance().queryHunyu(), 5);
}

TEST_F(SoulExchangeTest, RepliesThatCannotBeStoredWholeChangeNothing) {
  struct Case {
    const char* name;
    Json content;
  };
  // Both replies answer code 0 but cannot be stored as a whole: one has lists but no "vers", the
  // other gives a version for "item" while "items" is a string.
  const Case cases[] = {
      {"lists without versions", {{"items", Json::array()}, {"quals", Json::array()}}},
      {"a list that is not one",
       {{"vers", Json::array({{{"name", "item"}, {"ver", 99}}})},
        {"quals", Json::array()},
        {"items", "none"}}},
  };
  openSoulScreen();
  closeSoulScreen();
  const auto keys = lastRowKeys();
  const auto versions = storedVersions();
  // Each case is scripted once and gets its own opening and closing, so the cases do not depend on
  // each other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::ScriptedReply reply;
    reply.code = 0;
    reply.content = c.content;
    reply.times = 1;
    service().script("hqitems", reply);
    auto screen = openSoulScreen();
    EXPECT_EQ(lastRowKeys(), keys);
    EXPECT_EQ(storedVersions(), versions);
    // The pages are still built, from the lists kept earlier.
    EXPECT_TRUE(screen->firstVC()) << "the pages show what is stored";
    closeSoulScreen();
  }
}

// A failure reply with a name. PrintTo makes gtest print the name instead of the reply's bytes.
struct FailureCase {
  const char* name;
  sim::ScriptedReply reply;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedExchange : public SoulExchangeTest,
                       public ::testing::WithParamInterface<FailureCase> {};

// When an exchange fails on an empty store, the screen shows the failure text and builds no pages.
// The items table stays empty.
TEST_P(FailedExchange, LeavesAnEmptyStoreWithoutPages) {
  service().script("hqitems", GetParam().reply);
  auto screen = openSoulScreen();
  ASSERT_TRUE(screen);
  EXPECT_THAT(onScreen(), HasSubstr("\"请求失败，请稍后重试!\""));
  EXPECT_FALSE(screen->firstVC());
  EXPECT_FALSE(screen->currentVC());
  EXPECT_EQ(FMDBTool::instance().getTableItemCountWithName("items"), 0);

  // The switch still turns, but there is no page to change to.
  auto top = std::dynamic_pointer_cast<varsk::HomeView_NavigationTop>(
      screen->navigationItem()->titleView());
  ASSERT_TRUE(top);
  ASSERT_TRUE(tapSwitch(1));
  // The title switch changes its picture even though no page exists.
  EXPECT_EQ(testsupport::pictureName(top->btnBgImg()->image()), "TopBtn_right3.png");
  // After a full transition time there is still no current page.
  loop().advance(varsk::HunYuVC::kTransitionSeconds);
  EXPECT_FALSE(screen->currentVC());
  // The success event is missing, which sets a failed exchange apart from one that only skipped
  // writing.
  EXPECT_THAT(events(), Not(::testing::Contains("event_hunyuAndCaiLiaoSuccess")));
}

// Pages are built only after a successful exchange. Lists stored by an earlier opening are neither
// shown nor touched.
TEST_P(FailedExchange, BuildsNoPagesAlsoWhenAnEarlierExchangeStoredTheLists) {
  openSoulScreen();
  closeSoulScreen();
  service().script("hqitems", GetParam().reply);
  // The count is taken before the failing opening, so the later check shows that nothing was
  // deleted.
  const auto stored = FMDBTool::instance().getTableItemCountWithName("items");
  ASSERT_GT(stored, 0);

  auto screen = openSoulScreen();
  EXPECT_THAT(onScreen(), HasSubstr("\"请求失败，请稍后重试!\""));
  EXPECT_FALSE(screen->firstVC());
  EXPECT_FALSE(screen->currentVC());
  EXPECT_EQ(FMDBTool::instance().getTableItemCountWithName("items"), stored);
}

// A reply refused with code 5001 on every request, and a dropped connection.
INSTANTIATE_TEST_SUITE_P(
    ByReply, FailedExchange,
    ::testing::Values(FailureCase{"Refused", testsupport::envelope(5001, "服务繁忙", nullptr,
                                                                   testsupport::kEveryTime)},
                      FailureCase{"ConnectionCut", testsupport::dropped()}));

// A tap on the material half records a one-second cross-dissolve and loads the material view at
// once, but the current page changes only when the dissolve ends.
TEST_F(SoulExchangeTest, TheSwitchDissolvesForOneSecondAndIgnoresATapBackMeanwhile) {
  auto screen = openSoulScreen();
  ASSERT_TRUE(screen->firstVC());
  platform::View::clearAnimationRecords();

  ASSERT_TRUE(tapSwitch(1));
  auto records = platform::View::animationRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().duration, 1.0);
  // The options are a bit mask, so only the dissolve bit is compared.
  EXPECT_EQ(records.back().options & platform::kAnimationTransitionCrossDissolve,
            platform::kAnimationTransitionCrossDissolve);
  EXPECT_TRUE(screen->secondVC()->isViewLoaded());
  EXPECT_EQ(screen->currentVC(), screen->firstVC()) << "the page changes when the dissolve ends";

  // 0.5 s puts the tap back inside the dissolve. Another 0.6 s, 1.1 s in total, takes it past the
  // end.
  loop().advance(0.5);
  ASSERT_TRUE(tapSwitch(0));
  EXPECT_EQ(screen->currentVC(), screen->firstVC());
  loop().advance(0.6);
  EXPECT_EQ(screen->currentVC(), screen->secondVC()) << "the tap back was ignored";
  // The old page's view is taken out of the hierarchy when the dissolve ends.
  EXPECT_FALSE(screen->firstVC()->view()->superview());
  // The material grid's first cell is in the screen description.
  EXPECT_THAT(onScreen(), HasSubstr("item 0.0: "));
  EXPECT_SCREEN_SNAPSHOT("CaiLiao_vc_materials");

  // Once the dissolve is over the switch goes back.
  ASSERT_TRUE(tapSwitch(1));
  // The material page is already current, so the tap on its own half starts no dissolve. If it
  // did, the tap on half 0 would be ignored and the soul-item page would not return.
  ASSERT_TRUE(tapSwitch(0));
  loop().advance(varsk::HunYuVC::kTransitionSeconds);
  EXPECT_EQ(screen->currentVC(), screen->firstVC());
  EXPECT_FALSE(screen->secondVC()->view()->superview());
}

// While the exchange runs its spinner covers the window, bar buttons too; "Q&A" works as soon
// as it has gone, pages or not.
TEST_F(SoulExchangeTest, QAndAOpensTheQuestionsWithTheTabBarHidden) {
  // A dropped exchange leaves no pages, which shows that "Q&A" does not depend on them.
  service().script("hqitems", testsupport::dropped());
  auto screen = openSoulScreen();
  ASSERT_FALSE(screen->firstVC());
  ASSERT_TRUE(platform::tap("Q&A"));
  transition();
  auto questions = std::dynamic_pointer_cast<varsk::QandAVC>(nav().topViewController());
  ASSERT_TRUE(questions);
  EXPECT_TRUE(questions->hidesBottomBarWhenPushed());
  // The screen description lists no tab bar while the questions page is on top.
  EXPECT_THAT(onScreen(), ::testing::Not(HasSubstr("tabs:")));
}

// Once popped, the screen and both pages are freed, since nothing is left holding them.
TEST_F(SoulExchangeTest, AClosedScreenIsFreedWithItsPages) {
  auto screen = openSoulScreen();
  ASSERT_TRUE(tapSwitch(1));
  // Waiting for the material page makes sure both pages exist and have been shown before the weak
  // pointers are taken.
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen->currentVC() == screen->secondVC(); }));
  std::weak_ptr<varsk::HunYuVC> weakScreen = screen;
  std::weak_ptr<varsk::HunYu_vc> weakFirst = screen->firstVC();
  std::weak_ptr<varsk::CaiLiao_vc> weakSecond = screen->secondVC();
  // The test's own strong reference is dropped; otherwise weakScreen could never expire.
  screen.reset();

  ASSERT_TRUE(platform::goBack());
  transition();
  settle();
  // Draining runs any loop work still queued after the pop, so references held by that work are
  // released before the checks.
  loop().drain();
  EXPECT_TRUE(weakScreen.expired());
  EXPECT_TRUE(weakFirst.expired());
  EXPECT_TRUE(weakSecond.expired());
}

}  // namespace
