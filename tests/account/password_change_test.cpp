/*
 * Tests the password change page for a logged-in demo player, both on its own and through a login
 * host that shares its accounts with the service. SetUp saves the old password under both
 * credential keys the way a login leaves them, so tests can see whether a change rewrites them.
 * The page checks its fields locally in a fixed order and alerts before sending anything. A
 * passing form goes to UpdatePWD with every password AES-encrypted and shows a spinner, then a
 * HUD; on success both saved passwords are rewritten and the page returns to the root once the HUD
 * has gone. The secondary-password field appears only after checkSecPwd finds one on the account.
 */
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/password/AccountOperationVC_pwd.h"
#include "account/security/AccountOperationVC.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/AES.h"
#include "platform/testing/ViewQuery.h"
#include "tests/account/shared_login_host.h"
#include "tests/support/PageTest.h"
#include "tests/support/Snapshot.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::envelope;
using varsk::AccountOperationVC_pwd;
using varsk::SessionRecords;

constexpr const char* kOld = "demo1234";
constexpr const char* kNew = "newpass88";

// Encrypts the way the page does, so expected fields can be compared with what was sent; if
// encryption yields nothing, a marker text makes the mismatch readable.
std::string aes(const std::string& text) {
  return varsk::AES::AES128ParmEncrypt(text).value_or("(no cipher)");
}

class PasswordChange : public testsupport::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The demo player's last logins, as the login screen left them.
    SessionRecords::saveCredentials(SessionRecords::kAppCredentials, "demo", 1, kOld);
    SessionRecords::saveCredentials(SessionRecords::kImCredentials, "demo", 1, kOld);
  }

  std::shared_ptr<AccountOperationVC_pwd> openPage() { return open<AccountOperationVC_pwd>(); }
  // Sets all three fields directly, bypassing typing, so each case starts from exactly the given
  // texts.
  static void fill(AccountOperationVC_pwd& page, const std::string& old, const std::string& fresh,
                   const std::string& repeat) {
    page.pwdField_old()->setText(old);
    page.pwdField_new()->setText(fresh);
    page.pwdField_new_second()->setText(repeat);
  }
  void alertSays(const std::string& message) {
    EXPECT_THAT(screen(), HasSubstr("alert \"提示\": \"" + message + "\" [知道了]"));
    ASSERT_TRUE(platform::answerAlert("知道了"));
  }
  // Reads the password saved under a credential key, or a marker when no record exists, so a
  // missing record fails the comparison with a readable value.
  static std::string savedPassword(const char* key) {
    auto saved = SessionRecords::credentials(key);
    return saved ? saved->pwd : "(no record)";
  }
};

TEST_F(PasswordChange, TheMenuRowOpensThePageWithTheSavedAccount) {
  open<varsk::AccountOperationVC>();
  settle();
  loop().drain();
  // Reminder, secure login, then the binding, password, wallet and recharge rows.
  ASSERT_TRUE(platform::pickRow(1, 2));
  transition();
  auto page = topAs<AccountOperationVC_pwd>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->hidesBottomBarWhenPushed());
  EXPECT_SCREEN_SNAPSHOT("AccountOperationVC_pwd_main");
  // Without a secondary password the fourth field is not built and the confirm button sits at y
  // 220; with one, the button moves down 40 to y 260, as the secondary-password test checks.
  EXPECT_EQ(page->isShowSecPwd(), 0);
  EXPECT_FALSE(page->pwdField_second());
  for (const auto& field :
       {page->pwdField_old(), page->pwdField_new(), page->pwdField_new_second()})
    EXPECT_TRUE(field->isSecureTextEntry());
  EXPECT_EQ(platform::findViewsWithText("确认").at(0)->frame(), platform::Rect(30, 220, 260, 38));
}

TEST_F(PasswordChange, ChecksTheFieldsInOrderAndSendsNothingUntilTheyPass) {
  auto page = openPage();
  struct Case {
    const char* old;
    const char* fresh;
    const char* repeat;
    const char* alert;
  };
  // The cases run on one page in the order the page checks: old empty, new empty, new too short
  // (5) or too long (16), new with a character that is not a letter or digit, repeat empty, repeat
  // different. Every case ends at an alert.
  for (const Case& c : {
           Case{"", "", "", "请输入原密码"},
           Case{kOld, "", "", "请输入新密码"},
           // The new password is judged before the repeat is looked at.
           Case{kOld, "abc12", "", "新密码由6~15个字母、数字组成"},
           Case{kOld, "abcdefgh12345678", "", "新密码由6~15个字母、数字组成"},
           Case{kOld, "abc-1234", "abc-1234", "新密码由6~15个字母、数字组成"},
           Case{kOld, "密码abcdef", "密码abcdef", "新密码由6~15个字母、数字组成"},
           Case{kOld, kNew, "", "请再次输入新密码"},
           Case{kOld, kNew, "newpass89", "两次输入的新密码不一致"},
       }) {
    SCOPED_TRACE(c.alert + std::string(" for ") + c.fresh);
    fill(*page, c.old, c.fresh, c.repeat);
    ASSERT_TRUE(platform::tap("确认"));
    alertSays(c.alert);
  }
  EXPECT_EQ(requestCount("UpdatePWD"), 0u);
  // Fields take any length while typing.
  page->pwdField_new()->setText("");
  // Typing does not cut the text at 15: all 20 characters stay, so the length rule is applied only
  // on confirm.
  ASSERT_TRUE(platform::type("新密码(6~15个字母数字组成)", "abcdefghij0123456789"));
  EXPECT_EQ(page->pwdField_new()->text(), "abcdefghij0123456789");
}

TEST_F(PasswordChange, RefusalsAndFailuresShowTheirTextAndKeepThePage) {
  auto page = openPage();
  struct Case {
    const char* name;
    sim::ScriptedReply reply;  // code 0 here: the sim decides
    const char* old;
    const char* toast;
  };
  // With times 0 this scripted reply is not used, so the sim itself judges the wrong old password.
  sim::ScriptedReply none;
  none.times = 0;
  for (const Case& c : {
           Case{"bad new password", envelope(1702, "新密码格式错误"), kOld, "新密码格式错误！"},
           Case{"wrong old password", none, "wrong999", "原密码错误！"},
           Case{"other code", envelope(1001, "参数错误"), kOld, "密码修改失败！"},
           Case{"no reply", testsupport::dropped(), kOld, "请求失败，请稍后重试!"},
       }) {
    SCOPED_TRACE(c.name);
    // Scripts are cleared before each case so a reply from an earlier case cannot answer this one.
    service().clearScripts();
    service().script("UpdatePWD", c.reply);
    fill(*page, c.old, kNew, kNew);
    ASSERT_TRUE(platform::tap("确认"));
    EXPECT_THAT(screen(), HasSubstr("hud: spinner \"正在修改...\""));
    // Each outcome replaces the spinner with its HUD. Code 1702 shows the server's message with a
    // mark added, another code shows the page's own failure text, and a dropped reply shows the
    // generic failure.
    ASSERT_TRUE(platform::expectOnScreen("hud: \"" + std::string(c.toast) + "\""));
    EXPECT_THAT(screen(), ::testing::Not(HasSubstr("正在修改...")));
    toastEnds();
    EXPECT_EQ(top(), page.get());
    EXPECT_EQ(page->pwdField_old()->text(), c.old) << "kept for another try";
    // The saved password keeps the old value after every failure, so the same form can be sent
    // again.
    EXPECT_EQ(savedPassword(SessionRecords::kAppCredentials), kOld);
  }
}

TEST_F(PasswordChange, AGoodChangeSendsEncryptedPasswordsKeepsTheNewOneAndReturnsToTheRoot) {
  // The save time is kept to check below that a successful change rewrites the password but not
  // the date.
  const double savedAt = SessionRecords::credentials(SessionRecords::kAppCredentials)->date;
  // The menu is opened first, so the root, the menu and the page make the three controllers
  // counted while the HUD shows.
  open<varsk::AccountOperationVC>();
  settle();
  auto page = openPage();
  fill(*page, kOld, kNew, kNew);
  ASSERT_TRUE(platform::tap("确认"));
  ASSERT_TRUE(platform::expectOnScreen("hud: \"密码修改成功，请重新登录\""));

  auto fields = lastFields("UpdatePWD");
  EXPECT_EQ(fields.at("UserId"), "10001");
  EXPECT_EQ(fields.at("platform"), "2");
  EXPECT_EQ(fields.at("OldPwd"), aes(kOld));
  EXPECT_EQ(fields.at("NewPwd"), aes(kNew));
  // Without a secondary password the page still sends SecPwd, as the cipher of an empty text.
  EXPECT_EQ(fields.at("SecPwd"), aes(""));
  EXPECT_EQ(fields.at("ST"), testsupport::demo::kTicket) << "the service checks the session";
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["password"], kNew);
  EXPECT_THAT(eventIds(), ::testing::IsSupersetOf({"dravUpdatePwd", "dravUpdatePwdSuccess"}));

  // The renewals log in with what the server now knows, at their usual time.
  EXPECT_EQ(savedPassword(SessionRecords::kAppCredentials), kNew);
  EXPECT_EQ(savedPassword(SessionRecords::kImCredentials), kNew);
  EXPECT_EQ(SessionRecords::credentials(SessionRecords::kAppCredentials)->date, savedAt);

  EXPECT_EQ(nav().viewControllers().size(), 3u) << "nothing moves before the toast ends";
  toastEnds();
  EXPECT_EQ(top(), root().get());
}

TEST_F(PasswordChange, WithASecondaryPasswordTheFieldIsAskedForAndItsRefusalSaysSo) {
  patchAccount({{"secondaryPassword", "sec2468"}});
  auto page = openPage();
  // checkSecPwd asks the service whether the account has a secondary password; once its reply
  // arrives, the field is built and the button moves down.
  page->checkSecPwd();
  settle();
  loop().drain();
  ASSERT_EQ(page->isShowSecPwd(), 1);
  ASSERT_TRUE(page->pwdField_second());
  EXPECT_EQ(platform::findViewsWithText("确认").at(0)->frame(), platform::Rect(30, 260, 260, 38));
  EXPECT_EQ(platform::findViewsOfClass<platform::Button>(page->view().get()).size(), 1u)
      << "built once";

  fill(*page, kOld, kNew, kNew);
  ASSERT_TRUE(platform::tap("确认"));
  // The secondary field is checked only after the other three pass; a wrong value reaches the
  // service, which refuses it with a combined message.
  alertSays("二级密码不能为空");
  page->pwdField_second()->setText("wrong");
  ASSERT_TRUE(platform::tap("确认"));
  ASSERT_TRUE(platform::expectOnScreen("hud: \"原密码或二级密码错误！\""));
  EXPECT_EQ(lastFields("UpdatePWD").at("SecPwd"), aes("wrong"));
}

// The login host and the service share the accounts, as maker-sim runs them.
class PasswordChangeAtLogin : public PasswordChange {
 protected:
  // The host starts after the base SetUp, so it shares the service that SetUp has already
  // prepared; if the host fails to start, the test ends here.
  void SetUp() override {
    PasswordChange::SetUp();
    loginHost_ = std::make_unique<accounttest::SharedLoginHost>(service());
    ASSERT_TRUE(loginHost_->started());
  }
  void TearDown() override {
    // The host is reset before the base teardown, so it stops while the service it shares still
    // exists.
    loginHost_.reset();
    PasswordChange::TearDown();
  }
  static std::string logIn(const std::string& pwd) {
    return varsk::AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, pwd);
  }

  std::unique_ptr<accounttest::SharedLoginHost> loginHost_;
};

TEST_F(PasswordChangeAtLogin, TheNextLoginTakesTheNewPasswordAndNoLongerTheOld) {
  auto page = openPage();
  fill(*page, kOld, kNew, kNew);
  ASSERT_TRUE(platform::tap("确认"));
  ASSERT_TRUE(platform::expectOnScreen("hud: \"密码修改成功，请重新登录\""));

  // The renewal's login, with the saved credentials.
  auto saved = *SessionRecords::credentials(SessionRecords::kAppCredentials);
  EXPECT_EQ(
      varsk::AFNetWorkTool::sharedClient().loginWithAccount(saved.account, saved.type, saved.pwd),
      "登录成功");
  EXPECT_NE(logIn(kOld), "登录成功");
  EXPECT_EQ(logIn(kNew), "登录成功");
}

}  // namespace
