/*
 * Tests the system-messages page opened from the Mine tab. The page pages through "GetPersonMsg"
 * replies by descending mid and lays out each notice row. It raises an "EmergencyNotification" for
 * confirmation requests that are still open, records operation ids through FMDBTool, and ends
 * paging on short, empty, refused or failed replies. The SystemMessages fixture pins the service
 * clock to kNow, stores a login before starting on Mine, and opens the page by picking its row.
 * Each test then scripts the service and reads back the page's dataAry, maxId and footer state.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "app/widgets/ChatCell_msg.h"
#include "home/mine/OSMessageVC.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/RefreshFooter.h"
#include "tests/home/mine_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using minetest::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::envelope;
using testsupport::kEveryTime;
using varsk::OSMessageVC;

// Every date a test builds is relative to this fixed time, so whether a confirmation counts as
// open never depends on the real clock.
constexpr double kNow = testsupport::kTestEpoch;

// A message as "GetPersonMsg" lists it.
Json message(long long mid, int subType, Json date, const std::string& msg) {
  // The date is taken as Json so a case can pass a number, a string or null; msg holds the inner
  // dictionary already dumped to text, as the page parses it.
  return {{"mid", mid}, {"subType", subType}, {"date", std::move(date)}, {"msg", msg}};
}

// The inner dictionary of a confirmation request.
Json confirmation(long long optid, long long timeout) {
  // Tests compare a raised notification's object to this whole dictionary, so it must match field
  // for field; optid is what gets recorded, and opttimeout is the window in seconds checked
  // against the message date.
  return {{"msg", "账号操作确认：修改密码"},
          {"opttitle", "修改密码"},
          {"opttext", "有人正在修改您的账号密码，请确认是否为本人操作"},
          {"options", "是本人操作:1|不是本人操作:2"},
          {"optid", optid},
          {"optsign", "0123456789abcdef0123456789abcdef"},
          {"opttimeout", timeout}};
}

class SystemMessages : public minetest::MineTest {
 protected:
  void SetUp() override {
    MineTest::SetUp();
    service().setClock([] { return kNow; });
  }
  // Logged in, on the Mine tab, which has learned the newest id.
  void startLoggedIn() {
    // The login must be stored before the Mine tab starts, since without a login and a newest id
    // the page asks for nothing.
    storeLogin("0");
    startOnMine();
  }
  std::shared_ptr<OSMessageVC> openMessages() {
    // EXPECT rather than ASSERT because this helper returns a value; on failure the page comes
    // back null and callers stop on their own ASSERT_TRUE(page).
    EXPECT_TRUE(platform::pickRow(1, 1));
    arrive();
    auto page = top<OSMessageVC>();
    EXPECT_TRUE(page) << platform::describeScreen();
    return page;
  }
  // The page comes on screen again, as after the confirmation sheet over it has gone.
  void appearAgain(OSMessageVC& page) {
    // Presenting and dismissing a bare controller, both without animation, makes the page appear
    // again; settle lets the reload that starts finish before the test reads the list.
    page.presentViewController(platform::make<platform::ViewController>(), false);
    page.dismissViewController(false);
    settle();
  }
  static std::vector<long long> mids(const OSMessageVC& page) {
    std::vector<long long> out;
    for (const auto& m : page.dataAry()) out.push_back(m.value("mid", 0LL));
    return out;
  }
  static platform::RefreshState footerState(const OSMessageVC& page) {
    return page.tableView()->footer()->state();
  }
  static long long recorded(long long optid) {
    // 10001 is the logged-in uid, as the first test's request fields show; tests expect 0 before
    // an operation id is recorded and 1 after.
    return varsk::FMDBTool::instance().queryNotificationWithUId(10001, optid);
  }
};

// Opening shows mids 112 to 103, and maxId becomes one below the last row shown, 103 − 1 = 102,
// which the next request sends as its mid. The second page brings two rows, so maxId is 101 − 1 =
// 100, and a page shorter than ten ends the paging.
TEST_F(SystemMessages, OpensOnTheNewestPageAndLoadsOlderOnesOnDemand) {
  startLoggedIn();
  auto page = openMessages();
  ASSERT_TRUE(page);
  EXPECT_EQ(defaults().string("PersonMsgID"), "112") << "everything up to the newest is read";
  auto asked = service().lastRequest("GetPersonMsg");
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->fields.at("mid"), "112");
  EXPECT_EQ(asked->fields.at("uid"), "10001");
  EXPECT_THAT(mids(*page), ElementsAre(112, 111, 110, 109, 108, 107, 106, 105, 104, 103));
  EXPECT_EQ(page->maxId(), 102);
  EXPECT_EQ(footerState(*page), platform::RefreshState::Idle) << "a full page: more may follow";
  EXPECT_THAT(eventIds(), ::testing::Contains("dravOSMessage"));
  EXPECT_EQ(page->tableView()->frame(), (platform::Rect{0, 0, 320, 504}));
  EXPECT_TEXT_SNAPSHOT("OSMessageVC_firstPage", platform::describeScreen());

  ASSERT_TRUE(platform::loadMore());
  settle();
  EXPECT_EQ(service().lastRequest("GetPersonMsg")->fields.at("mid"), "102");
  EXPECT_EQ(page->dataAry().size(), 12u);
  EXPECT_EQ(page->maxId(), 100);
  EXPECT_EQ(footerState(*page), platform::RefreshState::NoMoreData);
}

// After paging to twelve rows, appearing again reloads from the newest id and replaces the list
// rather than appending to it: ten rows, maxId 102 and an idle footer.
TEST_F(SystemMessages, ComingBackShowsTheNewestPageOnceNotTwice) {
  startLoggedIn();
  auto page = openMessages();
  ASSERT_TRUE(platform::loadMore());
  settle();
  ASSERT_EQ(page->dataAry().size(), 12u);
  appearAgain(*page);
  EXPECT_THAT(mids(*page), ElementsAre(112, 111, 110, 109, 108, 107, 106, 105, 104, 103));
  EXPECT_EQ(page->maxId(), 102);
  EXPECT_EQ(footerState(*page), platform::RefreshState::Idle) << "a new footer, ready";
}

// Layout for a notice of height h: text at y 10, the time label 5 below it, the bubble from y 5
// and h + 40 tall, the row h + 50. For h = 60, the time label sits at y 75 and the row is 110
// tall.
TEST_F(SystemMessages, ARowShowsItsNoticeInABubbleWithItsTime) {
  startLoggedIn();
  const std::string longText(30, 'x');
  const std::string notice =
      "您的账号于2026-03-10 09:58在上海登录了Tolven平台，如非本人操作请尽快修改密码并开启安全登录";
  service().script(
      "GetPersonMsg",
      envelope(0, {},
               {{"msgs", Json::array({message(5, 14, "1773107880",
                                              Json{{"msg", notice}, {"optid", 9}}.dump())})}},
               kEveryTime));
  auto page = openMessages();
  auto cell = std::dynamic_pointer_cast<varsk::ChatCell_msg>(page->tableView()->buildCell({0, 0}));
  ASSERT_TRUE(cell);
  const double h = platform::measureText(notice, platform::Font::boldSystem(16), 240).height;
  ASSERT_GT(h, 40) << "a notice of several lines";
  EXPECT_EQ(cell->lab_top()->text(), notice);
  EXPECT_EQ(cell->lab_top()->frame(), (platform::Rect{20, 10, 240, h}));
  EXPECT_EQ(cell->bgImageView()->frame(), (platform::Rect{20, 5, 280, h + 40}));
  EXPECT_EQ(cell->lab_bottom()->frame(), (platform::Rect{20, 10 + h + 5, 240, 20}));
  EXPECT_EQ(cell->lab_bottom()->text(), "2026/3/10 09:58") << "a text date, Shanghai time";
  EXPECT_EQ(page->tableView()->rectForRow({0, 0}).size.height, h + 50);
  EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);
}

// Row 200 is within its 300 s window. Row 201 is recorded before opening. Row 202 is dated 316 s
// back, past 300 + 15. Row 203 has subType 7, so it is not raised despite its confirmation text.
// Only 200 is raised, with the parsed inner dictionary as the object.
TEST_F(SystemMessages, AnOpenUnhandledConfirmationIsRaisedOnLoadingAndOnTapping) {
  startLoggedIn();
  // 200: open; 201: open but answered on this device; 202: run out a second ago.
  service().script(
      "GetPersonMsg",
      envelope(0, {},
               {{"msgs", Json::array({message(120, 13, kNow, confirmation(200, 300).dump()),
                                      message(119, 13, kNow, confirmation(201, 300).dump()),
                                      message(118, 13, kNow - 316, confirmation(202, 300).dump()),
                                      message(117, 7, kNow, confirmation(203, 300).dump())})}},
               kEveryTime));
  varsk::FMDBTool::instance().addNotification(10001, 201);
  shelltest::NotificationLog raised({"EmergencyNotification"});
  auto page = openMessages();
  ASSERT_EQ(raised.posted.size(), 1u);
  EXPECT_EQ(raised.posted[0].object, confirmation(200, 300)) << "the inner dictionary";
  EXPECT_EQ(recorded(200), 0) << "the sheet records it once answered";

  // The home tab's sheet now covers the list (and closing it reloads the list, raising the open
  // one again), so the rows are selected as the table would select them.
  const size_t loaded = raised.posted.size();
  for (int row = 0; row < 4; ++row) page->didSelectRow(*page->tableView(), {0, row});
  ASSERT_EQ(raised.posted.size(), loaded + 1) << "only the open one, again";
  EXPECT_EQ(raised.posted.back().object.value("optid", 0), 200);
}

// Cases trace the rule that a confirmation is open while now − date < timeout + 15. With date
// 1000, at 1314.5 the gap is 314.5 < 315, so it is open; at 1315 it is closed. A string date is
// read the same way, and a null date is open at 314, as a date of 0 would be.
TEST_F(SystemMessages, AConfirmationIsOpenUntilItsTimeOutAndFifteenSecondsHavePassed) {
  const Json inner = confirmation(1, 300);
  struct Case {
    Json date;
    double now;
    bool open;
  };
  for (const auto& c : {Case{1000, 1314.5, true}, Case{1000, 1315, false}, Case{"1000", 1314, true},
                        Case{"1000", 1316, false}, Case{nullptr, 314, true}}) {
    SCOPED_TRACE(c.date.dump() + " at " + std::to_string(c.now));
    EXPECT_EQ(OSMessageVC::isOpen(message(1, 13, c.date, inner.dump()), inner, c.now), c.open);
  }
}

// Records 7000 and 7001 arrive only with the second page; after the page reloads and pages again
// their counts stay at 1, so an optid already stored is not recorded twice.
TEST_F(SystemMessages, OperationRecordsAreNotedOnceWhateverBringsThemAgain) {
  startLoggedIn();
  // The poll has seen the newest page; the two oldest records come with the second.
  ASSERT_EQ(recorded(7000), 0);
  auto page = openMessages();
  ASSERT_TRUE(platform::loadMore());
  settle();
  EXPECT_EQ(recorded(7000), 1);
  EXPECT_EQ(recorded(7001), 1);
  appearAgain(*page);
  ASSERT_TRUE(platform::loadMore());
  settle();
  EXPECT_EQ(recorded(7000), 1);
  EXPECT_EQ(recorded(7001), 1);
}

// Each msg fails to give an object: plain text, cut-off JSON and a JSON array. Every row then has
// empty text, a text height of 0 and a row of 0 + 50, and tapping raises nothing.
TEST_F(SystemMessages, ANoticeThatIsNoJsonShowsAnEmptyRowAndRaisesNothing) {
  startLoggedIn();
  service().script("GetPersonMsg",
                   envelope(0, {},
                            {{"msgs", Json::array({message(9, 13, kNow, "not json"),
                                                   message(8, 14, kNow, "{\"optid\":"),
                                                   message(7, 14, kNow, "[1,2]")})}},
                            kEveryTime));
  shelltest::NotificationLog raised({"EmergencyNotification"});
  auto page = openMessages();
  ASSERT_EQ(page->dataAry().size(), 3u);
  ASSERT_TRUE(platform::pickRow(0));
  EXPECT_TRUE(raised.posted.empty());
  EXPECT_EQ(recorded(0), 0) << "nothing to record without an operation id";
  for (int row = 0; row < 3; ++row) {
    auto cell =
        std::dynamic_pointer_cast<varsk::ChatCell_msg>(page->tableView()->buildCell({0, row}));
    EXPECT_EQ(cell->lab_top()->text(), "") << row;
    EXPECT_EQ(page->tableView()->rectForRow({0, row}).size.height, 50) << row;
  }
}

// For the nine rows 60 down to 52, maxId is 52 − 1 = 51. An empty list leaves −1. A refused reply
// (code 9999) and a dropped connection leave the newest id 112 and show a toast. Every case ends
// with NoMoreData, since none brings ten rows.
TEST_F(SystemMessages, ShortEmptyRefusedAndFailedPagesEndThePaging) {
  startLoggedIn();
  Json nine = Json::array();
  for (int mid = 60; mid > 51; --mid) nine.push_back(message(mid, 14, kNow, "{}"));
  struct Case {
    const char* what;
    sim::ScriptedReply reply;
    std::size_t rows;
    int maxId;
    const char* toast;
  };
  for (const auto& c :
       {Case{"nine", envelope(0, {}, {{"msgs", nine}}, kEveryTime), 9, 51, nullptr},
        Case{"empty", envelope(0, {}, {{"msgs", Json::array()}}, kEveryTime), 0, -1, nullptr},
        Case{"refused", envelope(9999, "系统繁忙", nullptr, kEveryTime), 0, 112, "系统繁忙"},
        Case{"failed", testsupport::dropped(), 0, 112, "请求失败，请稍后重试!"}}) {
    SCOPED_TRACE(c.what);
    service().script("GetPersonMsg", c.reply);
    auto page = openMessages();
    EXPECT_EQ(page->dataAry().size(), c.rows);
    EXPECT_EQ(page->maxId(), c.maxId);
    EXPECT_EQ(footerState(*page), platform::RefreshState::NoMoreData);
    if (c.toast) {
      EXPECT_TRUE(platform::expectOnScreen(std::string("\"") + c.toast + "\""));
    }
    ASSERT_TRUE(platform::goBack());
    arrive();
    loop().advance(2);
  }
}

// With QueryPersonMsgID answering maxid 0, the page shows a hud, stores "0" as PersonMsgID and
// sends no GetPersonMsg.
TEST_F(SystemMessages, NothingIsAskedForWithoutANewestIdOrALogin) {
  storeLogin("0");
  service().script("QueryPersonMsgID", envelope(0, {}, {{"maxid", 0}, {"count", 0}}, kEveryTime));
  startOnMine();
  const std::size_t before = requestCount("GetPersonMsg");
  auto page = openMessages();
  EXPECT_TRUE(platform::expectOnScreen("hud: \"没有最新消息\""));
  EXPECT_EQ(defaults().string("PersonMsgID"), "0");
  EXPECT_EQ(requestCount("GetPersonMsg"), before);
  EXPECT_TRUE(page->dataAry().empty());
  ASSERT_TRUE(platform::goBack());
  arrive();

  // With baseInfo removed there is no login, so a page handed id 112 neither stores it nor asks
  // for anything.
  defaults().remove("baseInfo");
  defaults().remove("PersonMsgID");
  auto loggedOut = platform::make<OSMessageVC>();
  loggedOut->setPersonMsgID("112");
  mineNavigation().pushViewController(loggedOut, false);
  settle();
  EXPECT_FALSE(defaults().has("PersonMsgID"));
  EXPECT_EQ(requestCount("GetPersonMsg"), before);
}

TEST_F(SystemMessages, ThePageIsFreedOnceGone) {
  startLoggedIn();
  // Held weakly so the test itself does not keep the page alive; after going back and draining the
  // loop, nothing else holds it.
  std::weak_ptr<OSMessageVC> page = openMessages();
  ASSERT_FALSE(page.expired());
  ASSERT_TRUE(platform::goBack());
  arrive();
  loop().drain();
  EXPECT_TRUE(page.expired());
}

}  // namespace
