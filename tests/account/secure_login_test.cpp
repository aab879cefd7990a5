/*
 * Drives the secure-login page from the account menu against a simulated service. Each test
 * patches the demo account, opens the menu and picks its second row, then types and taps, letting
 * the event loop drain before it reads the screen text, the recorded requests and the stored
 * account. The page must ask for a code ("switchsms") before it submits ("appsafercfg"). Both
 * requests carry set 1024 and a "to" of 1 or 0, and the service then moves SaferFlag between 512
 * and 1536. A subclass adds a login host that shares the service's accounts, so login is checked
 * once the flag is on.
 */
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/AccountOperationVC.h"
#include "account/security/SecurityForAccountVC.h"
#include "app/login/LoginVC.h"
#include "app/service/AFNetWorkTool.h"
#include "tests/account/shared_login_host.h"
#include "tests/support/PageTest.h"
#include "tests/support/Snapshot.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::envelope;
using varsk::AccountOperationVC;
using varsk::SecurityForAccountVC;

// The mobile bound to the demo account whenever the menu opens the page; its last four digits are
// what the masked label shows ("*******7000").
constexpr const char* kBoundNumber = "13700137000";
// Placeholder of the mobile field, used as the key to find that field when typing into it.
constexpr const char* kFullNumberField = "请输入完整的手机号";

class SecureLogin : public testsupport::PageTest {
 protected:
  // The menu of an account with a bound mobile and the flags given, then its secure-login row.
  std::shared_ptr<AccountOperationVC> openFromMenu(int saferFlag) {
    // Patched before opening so the menu's first account load already sees the bound number and
    // flag; settle and drain let that reply land before the row is picked.
    patchAccount({{"IsBindMobile", 1}, {"Mobile", kBoundNumber}, {"SaferFlag", saferFlag}});
    auto menu = open<AccountOperationVC>();
    settle();
    loop().drain();
    // Section 0, row 1 is the secure-login row; EXPECT is used rather than ASSERT because this
    // helper returns a value, and gtest's ASSERT macros only work in void functions.
    EXPECT_TRUE(platform::pickRow(0, 1));
    transition();
    EXPECT_TRUE(topAs<SecurityForAccountVC>());
    return menu;
  }
  void requestCode() {
    // Always types the bound number, so a code request from here passes the page's own check
    // against the bound mobile.
    ASSERT_TRUE(platform::type(kFullNumberField, kBoundNumber));
    ASSERT_TRUE(platform::tap("获取短信验证码"));
    settle();
    loop().drain();
  }
  // The keyboard covers the submit button: a touch beside the fields puts it away.
  void touchOutside() {
    // The tap lands on the page's explanatory label; its text serves only to find a point beside
    // the fields.
    ASSERT_TRUE(platform::tap("一旦开启，在任何地方登录只能使用手机号登录，保障账号的安全。"));
  }
  void alertSays(const std::string& message) {
    // Matches the whole alert line, with title, message and its single dismiss button, so a
    // different button text fails as well.
    EXPECT_THAT(screen(), HasSubstr("alert \"提示\": \"" + message + "\" [知道了]"));
    ASSERT_TRUE(platform::answerAlert("知道了"));
  }
};

TEST_F(SecureLogin, TurnsOnWithTheCodeSentToTheBoundMobileAndReturnsToTheMenu) {
  // 512 leaves secure login off, so the page starts with openStatus 0 and its requests ask for
  // to=1.
  auto menu = openFromMenu(512);
  EXPECT_SCREEN_SNAPSHOT("SecurityForAccountVC_main");
  auto page = topAs<SecurityForAccountVC>();
  EXPECT_EQ(page->openStatus(), 0);

  requestCode();
  EXPECT_EQ(lastFields("switchsms").at("phone"), kBoundNumber);
  EXPECT_EQ(lastFields("switchsms").at("set"), "1024");
  EXPECT_EQ(lastFields("switchsms").at("to"), "1");
  // The code button counts down from 60 seconds once the request succeeds.
  EXPECT_THAT(screen(), HasSubstr("[60秒]"));
  // vid and sign come from the code reply and must go back unchanged on submit, as the appsafercfg
  // checks below require.
  EXPECT_NE(page->vid(), 0);
  EXPECT_FALSE(page->signStr().empty());

  // smsTo reads the code the sim sent to that number, which makes it the one code the service
  // accepts.
  ASSERT_TRUE(platform::type("短信验证码", smsTo(kBoundNumber)));
  touchOutside();
  // The keyboard must be gone, or the submit tap below would not reach the button.
  EXPECT_THAT(screen(), Not(HasSubstr("keyboard")));
  ASSERT_TRUE(platform::tap("开启安全登录"));
  settle();
  loop().drain();
  auto sent = lastFields("appsafercfg");
  EXPECT_EQ(sent.at("set"), "1024");
  EXPECT_EQ(sent.at("to"), "1");
  EXPECT_EQ(sent.at("vid"), std::to_string(page->vid()));
  EXPECT_EQ(sent.at("sign"), page->signStr());
  EXPECT_THAT(screen(), EndsWith("hud: \"安全登录开启成功\"\n"));
  // 512 with 1024 turned on gives 1536 on the service side.
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["SaferFlag"], 1536);

  toastEnds();
  settle();
  loop().drain();
  // After the toast the page closes and the menu returns, now showing the new flag and the on
  // label.
  EXPECT_EQ(top(), menu.get());
  EXPECT_EQ(menu->isSaferFlag(), 1536);
  EXPECT_THAT(screen(), HasSubstr("\"已开启\""));
}

TEST_F(SecureLogin, OpenedWhileOnItOffersToTurnItOff) {
  // Starting from 1536, the page shows the on state, the off button and the masked number; the
  // same flow with to=0 takes 1024 back off, 1536 to 512.
  openFromMenu(1536);
  EXPECT_THAT(screen(), HasSubstr("\"已开启\""));
  EXPECT_THAT(screen(), HasSubstr("[关闭安全登录]"));
  EXPECT_THAT(screen(), HasSubstr("\"*******7000\""));
  requestCode();
  EXPECT_EQ(lastFields("switchsms").at("to"), "0");
  ASSERT_TRUE(platform::type("短信验证码", smsTo(kBoundNumber)));
  touchOutside();
  ASSERT_TRUE(platform::tap("关闭安全登录"));
  settle();
  loop().drain();
  EXPECT_EQ(lastFields("appsafercfg").at("to"), "0");
  EXPECT_THAT(screen(), EndsWith("hud: \"安全登录关闭成功\"\n"));
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["SaferFlag"], 512);
}

TEST_F(SecureLogin, OnlyTheBoundNumberAndARequestedCodeGetThrough) {
  openFromMenu(512);
  auto page = topAs<SecurityForAccountVC>();
  struct Case {
    const char* number;
    const char* code;
    const char* button;
    const char* alert;
  };
  // The cases show the order of the checks: empty number, then its format, then whether it is the
  // bound one. The number is checked before the code even on submit, and a six-digit code is still
  // refused while none has been requested.
  for (const Case& c : {Case{"", "", "获取短信验证码", "验证手机号不能为空"},
                        Case{"137", "", "获取短信验证码", "请您输入正确的手机号码"},
                        Case{"13700137999", "", "获取短信验证码", "请您输入原来绑定的手机号码"},
                        Case{"13700137999", "123456", "开启安全登录", "请您输入原来绑定的手机号码"},
                        Case{kBoundNumber, "", "开启安全登录", "短信验证码不能为空"},
                        Case{kBoundNumber, "12345", "开启安全登录", "请您输入正确的短信验证码"},
                        // Well formed, but no code was asked for.
                        Case{kBoundNumber, "123456", "开启安全登录", "请您输入正确的短信验证码"}}) {
    SCOPED_TRACE(std::string(c.button) + " " + c.number + "/" + c.code);
    page->mobileField()->setText(c.number);
    page->smsField()->setText(c.code);
    ASSERT_TRUE(platform::tap(c.button));
    alertSays(c.alert);
  }
  // settle lets any request that got through be recorded before the counts are read; both must be
  // zero since every refusal above is the page's own.
  settle();
  EXPECT_EQ(requestCount("switchsms"), 0u);
  EXPECT_EQ(requestCount("appsafercfg"), 0u);
  page->smsField()->setText("");
  // Seven digits typed, six kept: the code field caps its length at six.
  ASSERT_TRUE(platform::type("短信验证码", "1234567"));
  EXPECT_EQ(page->smsField()->text(), "123456");
}

TEST_F(SecureLogin, RefusalsKeepThePageAndTheLastGoodCode) {
  openFromMenu(512);
  auto page = topAs<SecurityForAccountVC>();
  requestCode();
  // Kept to show that neither refusal below replaces the state from the first code request.
  const int vid = page->vid();
  toastEnds();

  // The code button is ready again after its minute; the service says it is too soon.
  loop().advance(60);
  ASSERT_TRUE(platform::tap("重新获取验证码"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), HasSubstr("hud: \"该手机操作过于频繁！\""));
  EXPECT_EQ(page->vid(), vid);
  EXPECT_THAT(screen(), HasSubstr("[重新获取验证码]"));
  toastEnds();

  // A scripted refusal with its own message; the page shows its generic failure text instead of
  // the service's.
  service().script("switchsms", envelope(3505, "手机号与绑定手机号不一致"));
  ASSERT_TRUE(platform::tap("重新获取验证码"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), HasSubstr("hud: \"获取短信验证码失败！\""));
  toastEnds();

  // A wrong code: the service's words, and the page stays.
  ASSERT_TRUE(platform::type("短信验证码", "000001"));
  touchOutside();
  ASSERT_TRUE(platform::tap("开启安全登录"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), HasSubstr("toast info: \"验证码错误\""));
  EXPECT_THAT(screen(), Not(HasSubstr("开启成功")));
  // Five seconds outlasts the toast; the page must still be on top after a wrong code.
  loop().advance(5);
  EXPECT_EQ(top(), page.get());

  // With the submit scripted as dropped, the page shows its request-failure hud and the stored
  // flag stays at 512.
  service().script("appsafercfg", testsupport::dropped());
  ASSERT_TRUE(platform::tap("开启安全登录"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), EndsWith("hud: \"请求失败，请稍后重试!\"\n"));
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["SaferFlag"], 512);
}

TEST_F(SecureLogin, TheMenuRefusesItWithoutABoundMobileAndOpensItWhileNotKnown) {
  // Without a bound mobile the menu stops at the row with a hud and never pushes the page.
  patchAccount({{"IsBindMobile", 0}});
  auto menu = open<AccountOperationVC>();
  settle();
  loop().drain();
  ASSERT_TRUE(platform::pickRow(0, 1));
  EXPECT_TRUE(platform::expectOnScreen("hud: \"请先绑定手机号\""));
  toastEnds();
  EXPECT_EQ(top(), menu.get());

  // Not known: the page opens with the number last read (none yet) and secure login off.
  service().script("GetUserLoginInfo", envelope(1001, "参数错误"));
  auto fresh = platform::make<AccountOperationVC>();
  ASSERT_TRUE(platform::goBack());
  transition();
  open(fresh);
  settle();
  loop().drain();
  ASSERT_TRUE(platform::pickRow(0, 1));
  transition();
  auto page = topAs<SecurityForAccountVC>();
  ASSERT_TRUE(page);
  // No number has been read, so mobNumStr is empty and the label shows only its prefix.
  EXPECT_EQ(page->mobNumStr(), "");
  EXPECT_EQ(page->openStatus(), 0);
  EXPECT_THAT(screen(), HasSubstr("\"当前绑定号码：\""));

  // Dropping the test's own reference and watching a weak pointer checks that going back releases
  // the page, with nothing else keeping it alive.
  std::weak_ptr<SecurityForAccountVC> gone = page;
  page.reset();
  ASSERT_TRUE(platform::goBack());
  transition();
  settle();
  loop().drain();
  EXPECT_TRUE(gone.expired());
}

// The login host and the service share the accounts, as maker-sim runs them.
class SecureLoginAtLogin : public SecureLogin {
 protected:
  // The host is made after the base setup because it takes the running service, and it must have
  // started before any login.
  void SetUp() override {
    SecureLogin::SetUp();
    loginHost_ = std::make_unique<accounttest::SharedLoginHost>(service());
    ASSERT_TRUE(loginHost_->started());
  }
  // Reset before the base teardown: the host asks the service about accounts, so it has to go
  // first.
  void TearDown() override {
    loginHost_.reset();
    SecureLogin::TearDown();
  }
  // Returns the message the shared client's login yields; type is passed through as given.
  static std::string logIn(const std::string& account, int type, const std::string& pwd) {
    return varsk::AFNetWorkTool::sharedClient().loginWithAccount(account, type, pwd);
  }

  // The host's refusal text once the flag is on, compared both with the client call's result and
  // with the login screen's alert.
  static constexpr const char* kMobileOnly = "该帐号已开启安全登录，请使用手机号登录!";
  std::unique_ptr<accounttest::SharedLoginHost> loginHost_;
};

TEST_F(SecureLoginAtLogin, OnceOnTheAccountLogsInWithItsMobileNumberOnly) {
  EXPECT_EQ(logIn("demo", 1, "demo1234"), "登录成功");
  // The flag is set straight on the shared account, with no page involved, and the host reads it
  // at the next login.
  patchAccount({{"SaferFlag", 1536}});
  EXPECT_EQ(logIn("demo", 1, "demo1234"), kMobileOnly);
  EXPECT_EQ(logIn("demo@varsk.example.com", 2, "demo1234"), kMobileOnly);
  // A wrong password still gets the password error, so the mobile-only text appears only once the
  // password is right.
  EXPECT_EQ(logIn("demo", 1, "wrong99"), "帐号或密码错误!") << "told only with the password";
  // Logging in by mobile number still succeeds with the flag on.
  EXPECT_EQ(logIn("13800138000", 5, "demo1234"), "登录成功");

  // The login screen shows the host's text.
  open<varsk::LoginVC>();
  ASSERT_TRUE(platform::type("Tolven账号/手机号/邮箱", "demo"));
  ASSERT_TRUE(platform::type("密码", "demo1234"));
  ASSERT_TRUE(platform::tap("登录"));
  alertSays(kMobileOnly);
  // A refused login leaves no sso_verify key in user defaults.
  EXPECT_FALSE(platform::UserDefaults::standard().has("sso_verify"));
}

}  // namespace
