/*
 * Tests the delegate's personal-message poll. An id query returns the newest message id and an
 * unread count. The count sets the fourth tab's badge and, once that tab is built, is posted to
 * it. A message fetch then handles notices (kind 14), which are alerted once while fresh and
 * recorded by user and operation id either way, and operations (kind 13), which are posted on
 * every poll while fresh until a record for them exists. The fixture launches before any login, so
 * only the polls a case triggers, directly or by advancing 15 seconds, reach the scripted service.
 */
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "tests/app/shell/delegate_fixture.h"

namespace shelltest::delegate {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr long long kUid = 10001;

// The poll against a launched application whose login was made after the launch, so that each
// poll here is one the test asks for.
class PollTest : public ShellTest {
 protected:
  // Launch and settle come before any login is stored, so the launch's own poll has nothing to
  // ask.
  void SetUp() override {
    ShellTest::SetUp();
    launch();
    settle();
  }

  void answerIdQuery(long long maxid, long long count) {
    sim::ScriptedReply reply;
    reply.code = 0;
    reply.content = {{"maxid", maxid}, {"count", count}};
    service().script("QueryPersonMsgID", reply);
  }

  // Messages of the list, each {kind, date, inner JSON or text}.
  void answerMessages(const Json& msgs) {
    sim::ScriptedReply reply;
    reply.code = 0;
    reply.content = {{"msgs", msgs}};
    service().script("GetPersonMsg", reply);
  }

  // Every message has mid 7. The inner JSON is serialized into msg, and a plain string goes in as
  // it is, so text that is not JSON can be tested.
  static Json message(int kind, long long date, const Json& inner) {
    return {{"mid", 7},
            {"subType", kind},
            {"date", date},
            {"msg", inner.is_string() ? inner.get<std::string>() : inner.dump()}};
  }

  static Json operation(long long optid, long long timeout) {
    return {{"optid", optid},
            {"opttitle", "账号操作确认"},
            {"opttext", "您的账号正在异地修改密码"},
            {"opttimeout", timeout},
            {"optsign", "s1"},
            {"options", Json::array({{{"id", 1}, {"text", "是我"}}})}};
  }

  // Whole seconds of the loop's clock, the unit the message dates use.
  long long now() const { return static_cast<long long>(platform::RunLoop::main().now()); }

  void poll() {
    // Runs the poll directly instead of waiting for a tick, then settles so that its requests and
    // replies finish.
    delegate_->emergencyNotification();
    settle();
  }

  std::optional<std::string> mineBadge() {
    // Item 3 is the fourth tab; nullopt means no badge.
    return delegate_->tabBarVC()->tabBar()->items().at(3)->badgeValue();
  }

  std::size_t alertCount() {
    std::size_t n = 0;
    for (const auto& overlay : delegate_->window()->overlays())
      if (overlay.kind == platform::Window::OverlayKind::Alert) ++n;
    return n;
  }
};

struct BadgeCase {
  const char* storedId;
  long long replyCount;
  std::optional<std::string> badgeAfter;
  long long countPosted;
};

class PollBadgeTest : public PollTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(PollBadgeTest, TheMineTabsBadgeAndTheCountTheMineTabIsTold) {
  const BadgeCase& c = GetParam();
  storeLogin(c.storedId);
  // A badge of 7 set beforehand shows whether the poll replaced it or left it alone.
  delegate_->tabBarVC()->tabBar()->items().at(3)->setBadgeValue("7");
  varsk::AppState::shared().isBuildHomeFourth = true;
  answerIdQuery(125, c.replyCount);
  NotificationLog log({"PersionMsgNotification"});
  poll();
  EXPECT_EQ(mineBadge(), c.badgeAfter);
  ASSERT_EQ(log.posted.size(), 1u);
  EXPECT_EQ(log.posted[0].object, (Json{{"maxidkey", 125}, {"countkey", c.countPosted}}));
  // The id query sends the stored id, and the message fetch asks from the reply's maxid of 125.
  EXPECT_EQ(service().lastRequest("QueryPersonMsgID")->fields.at("mid"), c.storedId);
  EXPECT_EQ(service().lastRequest("GetPersonMsg")->fields.at("mid"), "125");
}

// With stored id "0" the count of 5 is dropped: the badge stays 7 and 0 is posted. With "120" both
// the badge and the post are 5, and a count of 0 leaves the badge at 7.
INSTANTIATE_TEST_SUITE_P(Counts, PollBadgeTest,
                         ::testing::Values(
                             // Right after a login every message would count as unread.
                             BadgeCase{"0", 5, "7", 0}, BadgeCase{"120", 5, "5", 5},
                             // The poll never clears the badge.
                             BadgeCase{"120", 0, "7", 0}));

// Without isBuildHomeFourth the badge is still set but nothing is posted; the message fetch still
// goes out once.
TEST_F(PollTest, TheMineTabHearsNothingUntilItHasLoaded) {
  storeLogin("120");
  answerIdQuery(125, 5);
  NotificationLog log({"PersionMsgNotification"});
  poll();
  EXPECT_EQ(mineBadge(), "5");
  EXPECT_TRUE(log.posted.empty());
  EXPECT_EQ(requestCount("GetPersonMsg"), 1u);
}

TEST_F(PollTest, NothingIsAskedWithoutALoginOrWhileTheConfirmationSheetIsUp) {
  // The first poll has no session at all; the second has a session but no user record.
  poll();
  defaults().set("sso_verify", session());
  defaults().synchronize();
  poll();
  EXPECT_EQ(requestCount("QueryPersonMsgID"), 0u) << "no user record";
  storeLogin("120");
  // While isOpenNotification is set, the ticks skip the id query entirely; the first tick after it
  // is cleared asks once.
  varsk::AppState::shared().isOpenNotification = true;
  advance(15);
  EXPECT_EQ(requestCount("QueryPersonMsgID"), 0u);
  varsk::AppState::shared().isOpenNotification = false;
  advance(15);
  EXPECT_EQ(requestCount("QueryPersonMsgID"), 1u);
}

TEST_F(PollTest, AFailedIdQueryChangesNothingAndTheNextTickTriesAgain) {
  storeLogin("120");
  varsk::AppState::shared().isBuildHomeFourth = true;
  sim::ScriptedReply broken;
  broken.status = 500;
  broken.body = "oops";
  // The broken reply is used once, so the next tick gets the scripted success.
  broken.times = 1;
  service().script("QueryPersonMsgID", broken);
  NotificationLog log({"PersionMsgNotification"});
  poll();
  // A failed query sets no badge, posts nothing and skips the message fetch.
  EXPECT_EQ(mineBadge(), std::nullopt);
  EXPECT_TRUE(log.posted.empty());
  EXPECT_EQ(requestCount("GetPersonMsg"), 0u);
  answerIdQuery(125, 2);
  advance(15);
  EXPECT_EQ(mineBadge(), "2");
}

TEST_F(PollTest, AFreshNoticeShowsOnceAndIsRecorded) {
  storeLogin("120");
  answerIdQuery(125, 1);
  // Ten seconds old with a 60-second timeout, the notice is fresh: it is alerted with one button
  // and recorded under operation 31.
  answerMessages(Json::array({message(14, now() - 10, operation(31, 60))}));
  poll();
  EXPECT_THAT(platform::describeScreen(),
              HasSubstr("alert \"账号操作确认\": \"您的账号正在异地修改密码\" [知道了]"));
  EXPECT_NE(varsk::FMDBTool::instance().queryNotificationWithUId(kUid, 31), 0);
  advance(15);
  EXPECT_EQ(alertCount(), 1u) << "a recorded notice is not shown again";
}

TEST_F(PollTest, AStaleNoticeIsRecordedSilently) {
  storeLogin("120");
  answerIdQuery(125, 1);
  // Age 76 is past 60 + 15 = 75, so the notice is stale: it is recorded but never alerted.
  answerMessages(Json::array({message(14, now() - 60 - 16, operation(32, 60))}));
  poll();
  EXPECT_EQ(alertCount(), 0u);
  EXPECT_NE(varsk::FMDBTool::instance().queryNotificationWithUId(kUid, 32), 0);
  advance(15);
  EXPECT_EQ(alertCount(), 0u);
}

TEST_F(PollTest, ANoticeThatIsNotJsonCountsAsOperationZero) {
  storeLogin("120");
  answerIdQuery(125, 1);
  // Text that does not parse is recorded under operation 0, and because it is dated now it is
  // still alerted.
  answerMessages(Json::array({message(14, now(), Json("not json"))}));
  poll();
  EXPECT_NE(varsk::FMDBTool::instance().queryNotificationWithUId(kUid, 0), 0);
  advance(15);
  EXPECT_EQ(alertCount(), 1u) << "shown once, empty, while fresh";
}

TEST_F(PollTest, AFreshOperationIsAnnouncedOnEveryPollUntilItIsAnswered) {
  storeLogin("120");
  answerIdQuery(125, 1);
  // The kind-12 message goes unannounced; only the kind-13 operation is posted, with its inner
  // JSON as the object.
  answerMessages(Json::array({message(13, now(), operation(41, 120)), message(12, now(), "{}")}));
  NotificationLog log({"EmergencyNotification"});
  poll();
  ASSERT_EQ(log.posted.size(), 1u);
  EXPECT_EQ(log.posted[0].object, operation(41, 120));
  EXPECT_EQ(varsk::FMDBTool::instance().queryNotificationWithUId(kUid, 41), 0)
      << "the confirmation sheet records the answer, not the poll";
  advance(15);
  EXPECT_EQ(log.posted.size(), 2u);
  // Recording the answer, as the confirmation sheet would, ends the repeats.
  varsk::FMDBTool::instance().addNotification(kUid, 41);
  advance(15);
  EXPECT_EQ(log.posted.size(), 2u);
}

TEST_F(PollTest, NoOperationIsAnnouncedWhileTheConfirmationSheetIsUp) {
  storeLogin("120");
  answerIdQuery(125, 1);
  answerMessages(Json::array({message(13, now(), operation(42, 120))}));
  NotificationLog log({"EmergencyNotification"});
  varsk::AppState::shared().isOpenNotification = true;
  advance(15);
  advance(15);
  EXPECT_TRUE(log.posted.empty());
  varsk::AppState::shared().isOpenNotification = false;
  advance(15);
  EXPECT_EQ(log.posted.size(), 1u);
}

struct FreshCase {
  long long age;
  long long timeout;
  bool announced;
};

class PollFreshnessTest : public PollTest, public ::testing::WithParamInterface<FreshCase> {};

// Fresh means now < date + timeout + 15 seconds.
TEST_P(PollFreshnessTest, AnOperationIsAnnouncedOnlyWhileFresh) {
  const FreshCase& c = GetParam();
  storeLogin("120");
  answerIdQuery(125, 1);
  answerMessages(Json::array({message(13, now() - c.age, operation(43, c.timeout))}));
  NotificationLog log({"EmergencyNotification"});
  poll();
  EXPECT_EQ(log.posted.size(), c.announced ? 1u : 0u) << c.age << " " << c.timeout;
}

// With timeout 0, age 14 is fresh and age 15 is not; with timeout 60, the edge is between 74 and
// 75. A date an hour in the future counts as fresh.
INSTANTIATE_TEST_SUITE_P(Ages, PollFreshnessTest,
                         ::testing::Values(FreshCase{0, 0, true}, FreshCase{14, 0, true},
                                           FreshCase{15, 0, false}, FreshCase{74, 60, true},
                                           FreshCase{75, 60, false}, FreshCase{-3600, 0, true}));

}  // namespace
}  // namespace shelltest::delegate
