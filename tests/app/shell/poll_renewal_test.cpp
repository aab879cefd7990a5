/*
 * Checks how saved logins are renewed at launch, on activation and on background fetch. A saved
 * login older than a day is logged in again against the login host, and a younger one is left
 * alone. A failed renewal clears the session and posts the logout notifications only after its
 * toast has gone. SetUp logs the demo player in, age() backdates a saved record and launch()
 * starts the application with a new delegate. logins() reads the host's journal as service ids, so
 * each test can check which logins were issued and in what order.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/login/SSOLoginTool.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "im/IMDravTool.h"
#include "im/SocketGCDTCPClient.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/testing/DescribeScreen.h"
#include "tests/app/login/login_fixture.h"
#include "tests/support/ShellTest.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::SessionRecords;

// Service ids the login host journals for an app login and for an IM login; logins() returns them
// in the order they were issued.
constexpr std::uint32_t kApp = 30010;
constexpr std::uint32_t kIm = 10070;
// Seconds in a day, the age limit; the tests sit one second on either side of it, with kDay + 1
// renewed and kDay - 1 left alone.
constexpr double kDay = 86400;

// The saved logins of the demo player against the login host, and the application launched on
// top of them. No user record is kept, so the message poll stays out of the way.
class RenewalTest : public logintest::LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    // A fatal failure in LoginTest::SetUp leaves no usable host, so nothing is configured on top
    // of it.
    if (HasFatalFailure()) return;
    // Nowhere to look the IM server up: the IM start is only watched, not run.
    varsk::Config::shared().set(varsk::kImLookupPort, "9");
    // Stored and flushed before any launch, so the launched app reads the IM address and opened
    // flag from storage.
    defaults().set("imIP", "127.0.0.1");
    defaults().set("isOpened", "1");
    defaults().synchronize();
    // Every test starts from one successful app login, which is journal entry one and leaves a
    // ticket under sso_verify.
    ASSERT_EQ(varsk::AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, "demo1234"),
              "登录成功");
  }

  void TearDown() override {
    // Ends the IM session and drops its TCP socket before the login fixture tears down its own
    // state.
    varsk::IMDravTool::sharedInstance().loginOutAction();
    varsk::SocketGCDTCPClient::sharedInstance().cutOffSocket();
    LoginTest::TearDown();
  }

  void logInToIm() {
    // Adds the IM login as a second journal entry; call it before launch() when a test needs both
    // saved records.
    ASSERT_EQ(varsk::SSOLoginTool::sharedInstance().loginWithAccount("demo", 1, "demo1234"), 0);
  }

  // Moves the date of a saved login `seconds` into the past.
  void age(const char* key, double seconds) {
    Json record = defaults().dictionary(key);
    // Uses the same GMT-offset clock the app compares against, so kDay + 1 puts the record exactly
    // one second past the limit.
    record["date"] = SessionRecords::dateWithGMTOffset() - seconds;
    defaults().set(key, record);
    defaults().synchronize();
  }

  std::vector<std::uint32_t> logins() const {
    std::vector<std::uint32_t> out;
    // One issue per login the host granted, so the vector's length counts logins and its order
    // shows which service came first.
    for (const auto& issue : loginHost_->journal().issues()) out.push_back(issue.serviceId);
    return out;
  }

  void launch() {
    // A new delegate for each launch, held in delegate_ so it lives as long as the fixture.
    delegate_ = varsk::makeAppDelegate();
    platform::Application::shared().launch(delegate_);
  }

  std::shared_ptr<platform::ApplicationDelegate> delegate_;
};

TEST_F(RenewalTest, AnAppLoginOlderThanADayIsRenewedQuietly) {
  // SetUp's ticket, kept to prove the renewal replaced it.
  std::string oldTicket = platform::jsonText(defaults().dictionary("sso_verify"), "ST");
  age("userSavedPwd", kDay + 1);
  shelltest::NotificationLog log({"loginOutNotification_first", "loginOutNotification_fourth"});
  launch();
  // SetUp's login, then the renewal made at launch.
  EXPECT_THAT(logins(), ElementsAre(kApp, kApp));
  EXPECT_NE(platform::jsonText(defaults().dictionary("sso_verify"), "ST"), oldTicket);
  EXPECT_LT(SessionRecords::dateWithGMTOffset() - SessionRecords::credentials("userSavedPwd")->date,
            60);
  // Three seconds is longer than the 2.5 s the failure path needs to post its notifications, so an
  // empty log means none is still pending.
  platform::RunLoop::main().advance(3);
  EXPECT_TRUE(log.posted.empty());
  EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("登录超时")));

  // Renewed: the next activation finds a fresh login.
  platform::Application::shared().enterBackground();
  platform::Application::shared().enterForeground();
  // The record renewed at launch is fresh, so coming back to the front issues no third login.
  EXPECT_EQ(logins().size(), 2u);
}

TEST_F(RenewalTest, ALoginYoungerThanADayIsLeftAlone) {
  age("userSavedPwd", kDay - 1);
  launch();
  // One second short of a day, so the journal holds only SetUp's login.
  EXPECT_THAT(logins(), ElementsAre(kApp));
}

TEST_F(RenewalTest, AFailedRenewalLogsOutAfterItsToast) {
  // A changed saved password, so the renewal's login attempt fails.
  SessionRecords::saveCredentials(SessionRecords::kAppCredentials, "demo", 1, "changed99");
  age("userSavedPwd", kDay + 1);
  shelltest::NotificationLog log({"loginOutNotification_first", "loginOutNotification_fourth"});
  launch();
  EXPECT_FALSE(defaults().has("sso_verify")) << "the failed login cleared the session";
  EXPECT_FALSE(defaults().has("userSavedPwd"));
  EXPECT_THAT(platform::describeScreen(), HasSubstr("登录超时，请重新登录"));
  // The logout notifications wait for the toast; 2.5 s of run loop is enough for both to appear,
  // first before fourth.
  EXPECT_TRUE(log.posted.empty()) << "not before the toast has gone";
  platform::RunLoop::main().advance(2.5);
  EXPECT_THAT(log.names(),
              ElementsAre("loginOutNotification_first", "loginOutNotification_fourth"));
  EXPECT_TRUE(log.posted[0].object.is_null());
}

TEST_F(RenewalTest, BothLoginsAreRenewedAppFirstAndTheImStarts) {
  logInToIm();
  // Both records aged, so the journal expected below is SetUp's app login, logInToIm's IM login,
  // and then the renewal's app login before its IM login.
  age("userSavedPwd", kDay + 1);
  age("userSavedPwd_2", kDay + 1);
  launch();
  // The IM renewal is asked twice on becoming active; the second finds it fresh.
  EXPECT_THAT(logins(), ElementsAre(kApp, kIm, kApp, kIm));
  Json imSession = defaults().dictionary("sso_verify_2");
  // The IM tool must carry the ticket and user id of the renewed IM record, so the IM start used
  // what the renewal wrote.
  EXPECT_EQ(varsk::IMDravTool::sharedInstance().str_ST(), platform::jsonText(imSession, "ST"));
  EXPECT_EQ(varsk::IMDravTool::sharedInstance().str_userId(), platform::jsonText(imSession, "id"));
}

TEST_F(RenewalTest, AFreshImLoginIsOnlyStarted) {
  logInToIm();
  launch();
  // A fresh IM record is not renewed: only the two setup logins are journaled, and still the IM is
  // started with the saved ticket.
  EXPECT_THAT(logins(), ElementsAre(kApp, kIm));
  EXPECT_EQ(varsk::IMDravTool::sharedInstance().str_ST(),
            platform::jsonText(defaults().dictionary("sso_verify_2"), "ST"));
}

TEST_F(RenewalTest, BackgroundFetchRenewsAndReportsNewDataAtOnce) {
  launch();
  // Aged after launch, so the launch cannot renew it and only the fetch does.
  age("userSavedPwd", kDay + 1);
  std::vector<platform::BackgroundFetchResult> results;
  platform::Application::shared().performBackgroundFetch(
      [&](platform::BackgroundFetchResult r) { results.push_back(r); });
  // The completion has already run when performBackgroundFetch returns.
  EXPECT_THAT(results, ElementsAre(platform::BackgroundFetchResult::NewData));
  EXPECT_THAT(logins(), ElementsAre(kApp, kApp));

  platform::Application::shared().performBackgroundFetch(
      [&](platform::BackgroundFetchResult r) { results.push_back(r); });
  // The second fetch finds the record fresh and issues no login, yet its completion still runs.
  EXPECT_EQ(results.size(), 2u) << "new data even when nothing was fetched";
  EXPECT_EQ(logins().size(), 2u);
}

}  // namespace
