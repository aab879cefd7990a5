/*
 * Checks what each login path leaves in the user defaults and the keychain. The app login, through
 * AFNetWorkTool, stores the sso_verify session with user id, ticket, platform, service id and the
 * Base64 account-name field, plus a userSavedPwd record whose password is kept only in the
 * keychain. The IM login, through SSOLoginTool, keeps the parallel sso_verify_2 and userSavedPwd_2
 * records for its own service. Failed app logins, a forced logout and SessionRecords::clear must
 * remove the app records and leave the IM credentials and the imIP address, and seedSession plants
 * an earlier session of both kinds so each removal shows.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/login/SSOLoginTool.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/app/login/login_fixture.h"

namespace {

using logintest::Json;
using varsk::AFNetWorkTool;
using varsk::SessionRecords;

// The Base64 of a 32-byte account-name field, as the session record carries it.
std::string accountNameText(const std::string& account) {
  // Pads the account with zero bytes to exactly 32 before encoding; demo becomes four letters and
  // twenty-eight zeros, which encode to 44 characters.
  std::string field = account;
  field.resize(32, '\0');
  return varsk::ToolForCoding::BASE64EncodedData(field);
}

struct LoginCase {
  const char* name;
  const char* account;
  const char* password;
  int type;
  const char* accountName;  // what the login host hands back
};

// Lets gtest name each instance by its name field instead of printing the struct's bytes.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

class AppLogin : public logintest::LoginTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(AppLogin, KeepsTheSessionAndTheCredentialsWithThePasswordInTheKeychain) {
  const auto& c = GetParam();
  EXPECT_EQ(AFNetWorkTool::sharedClient().loginWithAccount(c.account, c.type, c.password),
            "登录成功");

  Json session = defaults().dictionary("sso_verify");
  // The user id follows the account name the login host returns, not the typed account, so email
  // and mobile logins map to their account names.
  const auto userId = userIdOf(c.accountName);
  EXPECT_EQ(session["id"], std::to_string(userId));
  EXPECT_EQ(session["platform"], 2);
  EXPECT_EQ(session["srv_id"], 30010);
  EXPECT_EQ(session["userName"], accountNameText(c.accountName));
  const std::string st = session.value("ST", "");
  // tickets_ checks the ticket against the user id and the app service id 30010.
  EXPECT_EQ(st.size(), 684u);
  EXPECT_TRUE(tickets_.accepts(userId, 30010, st)) << "the ticket in plain standard Base64";

  Json saved = defaults().dictionary("userSavedPwd");
  EXPECT_EQ(saved["account"], c.account);
  EXPECT_EQ(saved["type"], c.type);
  // The defaults record must hold no password; keptPassword reads the copy the keychain holds
  // under the same record name.
  EXPECT_FALSE(saved.contains("pwd"));
  EXPECT_EQ(keptPassword("userSavedPwd"), c.password);
  // SessionRecords gives back the same credentials as a typed record.
  auto credentials = SessionRecords::credentials(SessionRecords::kAppCredentials);
  ASSERT_TRUE(credentials);
  EXPECT_EQ(credentials->pwd, c.password);
  EXPECT_EQ(credentials->type, c.type);

  // Searching the raw defaults file shows what reached storage: the ticket is there, while neither
  // the password nor its digest is.
  const std::string file = defaultsFile();
  EXPECT_NE(file.find(st), std::string::npos) << "written to storage";
  EXPECT_EQ(file.find(c.password), std::string::npos);
  EXPECT_EQ(file.find(varsk::passwordDigest(c.password)), std::string::npos);
}

// One case per login type: 1 for an account name, 2 for an email, 5 for a mobile number, each
// paired with the account name its host returns.
INSTANTIATE_TEST_SUITE_P(
    ByEveryLoginType, AppLogin,
    ::testing::Values(LoginCase{"AccountName", "demo", "demo1234", 1, "demo"},
                      LoginCase{"Email", "mailfan@varsk.example.com", "mail5678", 2, "mailfan"},
                      LoginCase{"Mobile", "13900139000", "mobile9012", 5, "mobilefan"}));

class SessionLogin : public logintest::LoginTest {
 protected:
  // Records of an earlier session, as a logged-in phone has them.
  void seedSession() {
    // Sets the app records and the IM records before a step, so a test can tell which ones that
    // step removes.
    defaults().set("sso_verify", Json{{"id", "1"}, {"ST", "old"}});
    SessionRecords::saveCredentials(SessionRecords::kAppCredentials, "old", 1, "oldpass");
    defaults().set("baseInfo", Json{{"UserId", "1"}});
    defaults().set("PersonMsgID", "42");
    defaults().set("sso_verify_2", Json{{"id", "1"}});
    SessionRecords::saveCredentials(SessionRecords::kImCredentials, "old", 1, "oldpass");
    defaults().set("imIP", "10.0.0.1");
    // Flushed so the file on storage also holds these records.
    defaults().synchronize();
  }
};

TEST_F(SessionLogin, CredentialsAreDatedWithTheLocalWallClockReadAsGmt) {
  ASSERT_EQ(AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, "demo1234"), "登录成功");
  // The date is the test epoch plus the zone offset, here eight hours ahead: the local wall clock
  // stored as if it were GMT.
  EXPECT_DOUBLE_EQ(defaults().dictionary("userSavedPwd")["date"].get<double>(),
                   testsupport::kTestEpoch + 8 * 3600);

  platform::Device::setTimeZone("America/New_York");  // summer time from 8 March 2026
  ASSERT_EQ(AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, "demo1234"), "登录成功");
  // Under New York summer time the offset is minus four hours, so the stored date moves back four
  // hours.
  EXPECT_DOUBLE_EQ(defaults().dictionary("userSavedPwd")["date"].get<double>(),
                   testsupport::kTestEpoch - 4 * 3600);
}

TEST_F(SessionLogin, AFailedAppLoginClearsTheSessionAndReturnsTheLoginsText) {
  struct Case {
    const char* account;
    const char* password;
    bool hostDown;
    const char* text;
  };
  // A wrong password, a banned account and an unreachable login host each come back as the login's
  // own text.
  for (const auto& c : {Case{"demo", "wrong-pass", false, "帐号或密码错误!"},
                        Case{"cheater", "cheat7890", false, "该帐号已被封号!"},
                        Case{"demo", "demo1234", true, "网络错误!"}}) {
    SCOPED_TRACE(c.text);
    // Reseeded on each pass because the previous failure removed the app records.
    seedSession();
    // Stopping the host turns the last case into a network failure instead of a refusal.
    if (c.hostDown) loginHost_->stop();
    EXPECT_EQ(AFNetWorkTool::sharedClient().loginWithAccount(c.account, 1, c.password), c.text);
    for (const char* key :
         {"sso_verify", "userSavedPwd", "baseInfo", "PersonMsgID", "sso_verify_2"})
      EXPECT_FALSE(defaults().has(key)) << key;
    EXPECT_FALSE(keptPassword("userSavedPwd")) << "no credentials left behind";
    // The IM credentials and the IM address survive an app login failure.
    EXPECT_TRUE(defaults().has("userSavedPwd_2"));
    EXPECT_EQ(keptPassword("userSavedPwd_2"), "oldpass");
    EXPECT_EQ(defaults().string("imIP"), "10.0.0.1");
    // Reading the file anew checks that the removal was written to storage, not only dropped from
    // memory.
    EXPECT_FALSE(platform::UserDefaults(defaults().file()).has("userSavedPwd")) << "on storage";
  }
}

TEST_F(SessionLogin, ASecondLoginReplacesTheFirstSession) {
  ASSERT_EQ(AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, "demo1234"), "登录成功");
  const std::string firstTicket = defaults().dictionary("sso_verify")["ST"];
  ASSERT_EQ(AFNetWorkTool::sharedClient().loginWithAccount("13900139000", 5, "mobile9012"),
            "登录成功");

  Json session = defaults().dictionary("sso_verify");
  EXPECT_EQ(session["id"], std::to_string(userIdOf("mobilefan")));
  // The ticket, user id and account name all follow the second, mobile login.
  EXPECT_NE(session["ST"], firstTicket);
  EXPECT_EQ(session["userName"], accountNameText("mobilefan"));
  Json saved = defaults().dictionary("userSavedPwd");
  EXPECT_EQ(saved["account"], "13900139000");
  EXPECT_EQ(saved["type"], 5);
  EXPECT_EQ(keptPassword("userSavedPwd"), "mobile9012");
  // The first login's password is gone from storage as well.
  EXPECT_EQ(defaultsFile().find("demo1234"), std::string::npos);
}

TEST_F(SessionLogin, TheImLoginKeepsItsOwnSessionForTheImService) {
  // The IM login returns the number 0 on success, where the app login returns a text.
  ASSERT_EQ(varsk::SSOLoginTool::sharedInstance().loginWithAccount("demo", 1, "demo1234"), 0);
  Json session = defaults().dictionary("sso_verify_2");
  const auto userId = userIdOf("demo");
  EXPECT_EQ(session["id"], std::to_string(userId));
  // Its service id is 10070, not the app's 30010.
  EXPECT_EQ(session["srv_id"], 10070);
  EXPECT_EQ(session["platform"], 2);
  EXPECT_EQ(session["userName"], "DemoPlayer") << "the user name, not the account name";
  EXPECT_TRUE(tickets_.accepts(userId, 10070, session.value("ST", "")));
  EXPECT_FALSE(defaults().has("sso_verify")) << "the app session is the app login's";
  EXPECT_EQ(defaults().dictionary("userSavedPwd_2")["account"], "demo");
  EXPECT_EQ(keptPassword("userSavedPwd_2"), "demo1234");
  EXPECT_EQ(defaultsFile().find("demo1234"), std::string::npos);
}

TEST_F(SessionLogin, AFailedImLoginRemovesOnlyTheImSession) {
  seedSession();
  // Advancing 100 seconds first shows that the saved date is the time of this attempt, not of the
  // seeded session.
  platform::RunLoop::main().advance(100);
  EXPECT_EQ(varsk::SSOLoginTool::sharedInstance().loginWithAccount("demo", 1, "nope"), 1);
  EXPECT_FALSE(defaults().has("sso_verify_2"));
  for (const char* key : {"sso_verify", "userSavedPwd", "baseInfo", "PersonMsgID"})
    EXPECT_TRUE(defaults().has(key)) << key;
  // The failed IM attempt still saves its account, date and password.
  Json attempt = defaults().dictionary("userSavedPwd_2");
  EXPECT_EQ(attempt["account"], "demo");
  // The test epoch plus the 100 seconds advanced plus the eight-hour zone offset.
  EXPECT_DOUBLE_EQ(attempt["date"].get<double>(), testsupport::kTestEpoch + 100 + 8 * 3600);
  EXPECT_EQ(keptPassword("userSavedPwd_2"), "nope");
}

TEST_F(SessionLogin, TheForcedLogoutTakesTheSavedPasswordWithItsRecord) {
  ASSERT_EQ(AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, "demo1234"), "登录成功");
  // Every later user-info request gets reply code 1100, which the client handles as a forced
  // logout.
  service().script("GetUserLoginInfo",
                   testsupport::envelope(1100, "登录超时", nullptr, testsupport::kEveryTime));
  int posted = 0;
  // Counts posts of the logout notification, which must arrive exactly once.
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      "loginOutNotification_fourth", [&](const auto&) { ++posted; });
  bool handled = false;
  AFNetWorkTool::sharedClient().getUserInfoSuccess([&](const Json&, bool) { handled = true; },
                                                   [&](const std::string&) { handled = true; }, 0,
                                                   false);
  // Waits until the client has shown its timed toast; the records are removed only after that.
  ASSERT_TRUE(waitFor([] {
    for (const auto& event : AFNetWorkTool::windowEvents())
      if (event.kind == AFNetWorkTool::WindowEvent::Kind::TimedToast) return true;
    return false;
  }));
  EXPECT_TRUE(defaults().has("userSavedPwd")) << "only once the toast has gone";
  // Two seconds on, the toast is gone, the notification has been posted once and the session and
  // saved password are removed, while neither request callback ran.
  platform::RunLoop::main().advance(2);
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(defaults().has("sso_verify"));
  EXPECT_FALSE(defaults().has("userSavedPwd"));
  EXPECT_FALSE(keptPassword("userSavedPwd"));
}

TEST_F(SessionLogin, TheSessionClearLeavesTheImCredentialsAndTheImAddress) {
  seedSession();
  SessionRecords::clear();
  // Exactly two keys remain: the IM credentials and the IM address.
  EXPECT_EQ(defaults().keys(), (std::vector<std::string>{"imIP", "userSavedPwd_2"}));
  EXPECT_FALSE(keptPassword("userSavedPwd"));
  EXPECT_EQ(keptPassword("userSavedPwd_2"), "oldpass");
  EXPECT_FALSE(SessionRecords::hasAppSession());
}

}  // namespace
