/*
 * Drives the login screen as a player would, against the login and service sims that
 * LoginScreenTest starts: fields are found by placeholder, buttons by title, and the screen is
 * read back as text through describeScreen. Most tests open a fresh LoginVC with openLogin, act,
 * and then check the screen text, the user defaults, the sims' request logs and whether the screen
 * popped. A successful login goes to the login host, then to the service's GetUserLoginInfo, then
 * shows a toast that the pop waits for. Refusals end in an alert or a toast, with the login screen
 * kept. Scripted or held service replies reach the failure paths.
 */
#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/SMSVerVC.h"
#include "app/toolbox/ToolForCoding.h"
#include "im/IMDravTool.h"
#include "platform/foundation/Device.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/app/login/login_screen_fixture.h"

namespace {

using logintest::Json;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::LoginVC;

// The note whole: its five lines shrink a little to fit the label's 80 points.
constexpr const char* kExplanationLine =
    "\"说明：\"\n"
    "\"1.请输入Tolven平台账号及密码，然后登录；\"\n"
    "\"2.如已开启安全登录，请使用手机号登录；\"\n"
    "\"3.登录成功后可使用扫码登录方式在电脑上\"\n"
    "\"安全登录Tolven平台客户端\"\n";

// Adds two helpers: a 2.5-second wait that covers the two-second toast plus the animated pop, and
// screen(), the describeScreen text that tests compare whole or by suffix.
class LoginScreen : public logintest::LoginScreenTest {
 protected:
  // The toast's two seconds and the animated pop.
  static void waitForToastAndPop() { ASSERT_TRUE(platform::waitSeconds(2.5)); }
  std::string screen() const { return platform::describeScreen(); }
};

TEST_F(LoginScreen, ShowsItsFieldsButtonsAndExplanation) {
  openLogin();
  // The explanation label shows up as one quoted line per line of its text, so the expected text
  // is the fixed part followed by kExplanationLine.
  EXPECT_EQ(screen(), std::string("navigation: [back.png] \"账号登录\"\n"
                                  "picture icon-Account.png\n"
                                  "field (placeholder \"Tolven账号/手机号/邮箱\")\n"
                                  "picture icon-Password.png\n"
                                  "field (placeholder \"密码\")\n"
                                  "[登录]\n"
                                  "[找回密码>>]\n") +
                          kExplanationLine);
  EXPECT_EQ(login_->view()->backgroundColor(), platform::Color::rgb(239, 239, 244));
  EXPECT_TRUE(login_->pwdTextField()->isSecureTextEntry());
  EXPECT_FALSE(login_->accountTextField()->isSecureTextEntry());
  // These frames fit together: the link's x of 190 plus its width of 100 ends at 290, the same as
  // 30 + 260 for the button, and its y of 143 is 100 + 38 + 5.
  EXPECT_EQ(login_->loginButton()->frame(), platform::Rect(30, 100, 260, 38));
  auto forgot = platform::findViewsWithText("找回密码>>").at(0);
  EXPECT_EQ(forgot->frame(), platform::Rect(190, 143, 100, 30))
      << "right edge on the login button's, 5 below it";
  // Takes the explanation as the last Label found. Its y of 175 sits 2 points below the link's
  // bottom at 143 + 30 = 173.
  auto label = platform::findViewsOfClass<platform::Label>();
  ASSERT_FALSE(label.empty());
  EXPECT_EQ(label.back()->frame(), platform::Rect(30, 175, 260, 80));
  EXPECT_EQ(label.back()->numberOfLines(), 5);

  // The back button pops the screen.
  ASSERT_TRUE(platform::goBack());
  // The pop is animated, so the stack is read only after half a second.
  ASSERT_TRUE(platform::waitSeconds(0.5));
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

// Only the exact value "pifu_year_over_yes" under "NewYear_pifu" gives green. A missing key or any
// other value gives red, and the title is white in every case. The default is written before
// openLogin, so each freshly pushed screen sees it.
TEST_F(LoginScreen, TheLoginButtonIsGreenOnlyInTheNormalSkin) {
  const auto green = platform::Color::rgb(67, 191, 40);
  const auto red = platform::Color::rgb(232, 72, 49);
  struct Case {
    std::optional<std::string> skin;
    platform::Color color;
  };
  for (const auto& c : {Case{"pifu_year_over_yes", green}, Case{"pifu_year_over_no", red},
                        Case{std::nullopt, red}, Case{"something else", red}}) {
    SCOPED_TRACE(c.skin.value_or("(no skin key)"));
    if (c.skin)
      defaults().set("NewYear_pifu", *c.skin);
    else
      defaults().remove("NewYear_pifu");
    openLogin();
    EXPECT_EQ(login_->loginButton()->backgroundColor(), c.color);
    EXPECT_EQ(login_->loginButton()->currentTitleColor(), platform::Color::whiteColor());
  }
}

TEST_F(LoginScreen, ChoosesTheLoginTypeFromTheAccountText) {
  struct Case {
    const char* account;
    int type;
  };
  for (const auto& c :
       {Case{"13900139000", 5}, Case{"18612345678", 5}, Case{"mailfan@varsk.example.com", 2},
        Case{"Fan.2@qq.com", 2}, Case{"demo", 1}, Case{"12345678901", 1}, Case{"1390013900", 1},
        Case{"139001390001", 1}, Case{"a@b.c", 1}, Case{"a@b.abcde", 1}}) {
    EXPECT_EQ(LoginVC::loginTypeForAccount(c.account), c.type) << c.account;
  }
}

struct PlayerCase {
  const char* name;
  const char* account;
  const char* password;
  int type;
  const char* userId;
};

// When a parameterised case fails, gtest prints the parameter by its name alone instead of dumping
// its raw fields.
void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.name; }

class PlayerLogsIn : public LoginScreen, public ::testing::WithParamInterface<PlayerCase> {};

// Account 10002 is the e-mail player. Turning off its new-device check lets it take the same
// success path as the others. The expected sequence is: a spinner right after the tap, then a
// toast once the user information is handled, with the screen still on top. The account and its
// type are saved in userSavedPwd, and baseInfo carries the user id and the service's level.
TEST_P(PlayerLogsIn, AndTheScreenPopsAfterTheToast) {
  const auto& c = GetParam();
  // The e-mail player's account would ask to verify this new device.
  service().patchAccount("10002", Json{{"verifyNewDevices", false}});
  openLogin();
  logIn(c.account, c.password);
  EXPECT_THAT(screen(), EndsWith("hud: spinner \"正在登录...\"\n"));
  ASSERT_TRUE(waitForUserInfo());
  EXPECT_THAT(screen(), EndsWith("hud: \"登录成功！\"\n"));
  EXPECT_FALSE(spinnerShowing());
  EXPECT_TRUE(loginShowing()) << "the pop waits for the toast";

  Json saved = defaults().dictionary("userSavedPwd");
  EXPECT_EQ(saved["account"], c.account);
  EXPECT_EQ(saved["type"], c.type);
  Json baseInfo = defaults().dictionary("baseInfo");
  EXPECT_EQ(baseInfo["UserId"], c.userId);
  Json account = service().account(c.userId);
  EXPECT_EQ(baseInfo["level"], account["level"]);
  EXPECT_EQ(defaults().string("PersonMsgID"), "0");
  EXPECT_EQ(defaults().string("imIP"), "127.0.0.1");
  EXPECT_EQ(service().lastRequest("GetUserLoginInfo")->fields.at("kind"), "0");

  // After the pop only the home screen remains, and the password's text appears nowhere in the
  // user-defaults file.
  waitForToastAndPop();
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
  EXPECT_EQ(screen(), "navigation: \"首页\"\n");
  EXPECT_EQ(defaultsFile().find(c.password), std::string::npos);
}

// One case per account kind. Each has its own type (1, 2 or 5) and the user id the sims give that
// account.
INSTANTIATE_TEST_SUITE_P(
    ByEveryKindOfAccount, PlayerLogsIn,
    ::testing::Values(PlayerCase{"AccountName", "demo", "demo1234", 1, "10001"},
                      PlayerCase{"Email", "mailfan@varsk.example.com", "mail5678", 2, "10002"},
                      PlayerCase{"Mobile", "13900139000", "mobile9012", 5, "10003"}));

// The extra tenth of a second after UpdateDevice lets any remaining work settle before the checks.
// Two push aliases are expected: the account name, and "ABC" followed by the user id. The device
// token maps to user 10001 with no RemoveDevice, and the analytics ids appear in order. Dropping
// login_ after the pop must expire the weak pointer, so nothing else may keep a reference to the
// screen.
TEST_F(LoginScreen, ALoginRegistersTheAliasesAndTheDeviceToken) {
  openLogin();
  logIn("demo", "demo1234");
  ASSERT_TRUE(waitForUserInfo());
  ASSERT_TRUE(waitFor([this] { return service().lastRequest("UpdateDevice").has_value(); }));
  ASSERT_TRUE(platform::waitSeconds(0.1));

  using Alias = std::pair<std::string, std::string>;
  EXPECT_EQ(platform::FirstPushService::shared().aliases(),
            (std::set<Alias>{{"demo", "WEIXIN"}, {"ABC10001", "SINA_WEIBO"}}));
  EXPECT_EQ(service().deviceTokens(),
            (std::map<std::string, std::string>{{logintest::kDeviceToken, "10001"}}));
  EXPECT_TRUE(service().requests("RemoveDevice").empty());

  std::vector<std::string> events;
  for (const auto& e : platform::FirstAnalytics::shared().events()) events.push_back(e.id);
  EXPECT_EQ(events, (std::vector<std::string>{"dravLogin", "dravLoginSuccess"}));
  waitForToastAndPop();

  std::weak_ptr<LoginVC> screen = login_;
  login_.reset();
  EXPECT_TRUE(screen.expired()) << "nothing keeps the screen once it has gone";
}

// With the allowed setting off, the login sends RemoveDevice with the fixture's token and never
// UpdateDevice.
TEST_F(LoginScreen, WithoutNotificationsTheDeviceTokenIsRemoved) {
  platform::ServiceSettings::shared().set(platform::RemoteNotifications::kAllowedSetting, false);
  openLogin();
  logIn("demo", "demo1234");
  ASSERT_TRUE(waitForUserInfo());
  ASSERT_TRUE(waitFor([this] { return service().lastRequest("RemoveDevice").has_value(); }));
  EXPECT_EQ(service().lastRequest("RemoveDevice")->fields.at("token"), logintest::kDeviceToken);
  EXPECT_TRUE(service().requests("UpdateDevice").empty());
}

// On system 8 or later, the answer follows the allowed setting and the registered user
// notification settings. Under "7.1.2" only types registered for remote notifications count, and
// none are registered at the start, so the answer is false until alert is registered. Back on
// "8.0", registering the type none makes it false again.
TEST_F(LoginScreen, NotificationsCountAsAllowedByTheSystemsOwnSettings) {
  auto& notifications = platform::RemoteNotifications::shared();
  auto& settings = platform::ServiceSettings::shared();
  openLogin();
  EXPECT_TRUE(login_->isAllowedNotification());
  settings.set(platform::RemoteNotifications::kAllowedSetting, false);
  EXPECT_FALSE(login_->isAllowedNotification());
  settings.set(platform::RemoteNotifications::kAllowedSetting, true);

  // Systems before 8 know only the types registered for remote notifications.
  platform::Device::setSystemVersion("7.1.2");
  EXPECT_FALSE(login_->isAllowedNotification());
  notifications.registerForRemoteNotificationTypes(platform::kNotificationTypeAlert);
  EXPECT_TRUE(login_->isAllowedNotification());
  platform::Device::setSystemVersion("8.0");
  notifications.registerUserNotificationSettings({platform::kNotificationTypeNone, {}});
  EXPECT_FALSE(login_->isAllowedNotification());
}

struct InputCase {
  const char* account;
  const char* password;
  const char* message;
};

// logIn skips typing an empty string, so both fields are cleared before each case. With both
// fields empty, the account message is shown, so the account is checked first. No case shows a
// hud, reaches the login host or saves credentials.
TEST_F(LoginScreen, AnEmptyFieldAsksForItWithoutSendingAnything) {
  openLogin();
  for (const auto& c :
       {InputCase{"", "", "请输入账号名"}, InputCase{"", "demo1234", "请输入账号名"},
        InputCase{"demo", "", "请输入密码"}}) {
    SCOPED_TRACE(c.message);
    login_->accountTextField()->setText("");
    login_->pwdTextField()->setText("");
    logIn(c.account, c.password);
    EXPECT_THAT(screen(),
                HasSubstr(std::string("alert \"提示\": \"") + c.message + "\" [知道了]\n"));
    EXPECT_THAT(screen(), Not(HasSubstr("hud:")));
    ASSERT_TRUE(platform::answerAlert("知道了"));
    ASSERT_TRUE(platform::waitSeconds(0.3));
  }
  EXPECT_TRUE(loginHost_->journal().requests().empty());
  EXPECT_FALSE(defaults().has("userSavedPwd"));
}

// Each refusal shows its own alert text, including "网络错误!" once the login host is stopped. The
// stopped host is the last case, so it cannot affect the others. No case leaves a spinner,
// userSavedPwd or sso_verify behind, and the screen stays after the alert is dismissed.
// GetUserLoginInfo is never reached.
TEST_F(LoginScreen, ARefusedLoginShowsTheLoginsTextAndLetsThePlayerRetry) {
  struct Case {
    const char* account;
    const char* password;
    bool hostDown;
    const char* text;
  };
  openLogin();
  for (const auto& c : {Case{"demo", "wrong", false, "帐号或密码错误!"},
                        Case{"cheater", "cheat7890", false, "该帐号已被封号!"},
                        Case{"nobody", "whatever", false, "帐号不存在!"},
                        Case{"demo", "demo1234", true, "网络错误!"}}) {
    SCOPED_TRACE(c.text);
    if (c.hostDown) loginHost_->stop();
    login_->accountTextField()->setText("");
    login_->pwdTextField()->setText("");
    logIn(c.account, c.password);
    EXPECT_FALSE(spinnerShowing());
    EXPECT_THAT(screen(), EndsWith(std::string("alert \"提示\": \"") + c.text + "\" [知道了]\n"));
    EXPECT_FALSE(defaults().has("userSavedPwd"));
    EXPECT_FALSE(defaults().has("sso_verify"));
    ASSERT_TRUE(platform::answerAlert("知道了"));
    ASSERT_TRUE(platform::waitSeconds(0.5));
    EXPECT_TRUE(loginShowing());
  }
  EXPECT_TRUE(service().requests("GetUserLoginInfo").empty());
}

// Here the login itself succeeds and only the user information fails. The two handed-back codes
// give the login-failure toast. A dropped connection, status 500 and the nested body give the
// request-failure toast. The login's sso_verify and userSavedPwd stay, baseInfo is never written,
// and no push alias is registered.
TEST_F(LoginScreen, ARefusedUserInformationKeepsTheLoginAndStays) {
  struct Case {
    const char* name;
    sim::ScriptedReply reply;
    const char* toast;
  };
  sim::ScriptedReply serverError;
  serverError.status = 500;
  // A hostile server's reply nested far deeper than any stack would walk.
  sim::ScriptedReply nested;
  // 200,000 opening brackets followed by as many closing ones. It must be handled as a failed
  // request, without exhausting the stack.
  nested.body =
      R"({"code":0,"content":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  openLogin();
  for (const auto& c :
       {Case{"handed back",
             testsupport::envelope(3101, "账号异常", nullptr, testsupport::kEveryTime),
             "登录失败，请稍后重试!"},
        Case{"shown by the client",
             testsupport::envelope(2001, "系统繁忙", nullptr, testsupport::kEveryTime),
             "登录失败，请稍后重试!"},
        Case{"dropped", testsupport::dropped(), "请求失败，请稍后重试!"},
        Case{"status 500", serverError, "请求失败，请稍后重试!"},
        Case{"nested 200,000 deep", nested, "请求失败，请稍后重试!"}}) {
    SCOPED_TRACE(c.name);
    // Clearing the log matters because waitForUserInfo only checks that some GetUserLoginInfo
    // request exists. Otherwise the previous case's request would end the wait at once.
    service().clearLog();
    service().script("GetUserLoginInfo", c.reply);
    login_->accountTextField()->setText("");
    login_->pwdTextField()->setText("");
    logIn("demo", "demo1234");
    ASSERT_TRUE(waitForUserInfo());
    EXPECT_FALSE(spinnerShowing());
    EXPECT_THAT(screen(), EndsWith(std::string("hud: \"") + c.toast + "\"\n"));
    ASSERT_TRUE(platform::waitSeconds(2.5));
    EXPECT_TRUE(loginShowing());
    EXPECT_TRUE(defaults().has("sso_verify"));
    EXPECT_TRUE(defaults().has("userSavedPwd"));
    EXPECT_FALSE(defaults().has("baseInfo"));
  }
  EXPECT_TRUE(platform::FirstPushService::shared().aliases().empty());
}

// The e-mail account keeps its new-device check here. After the info toast and one second, an
// SMSVerVC is pushed at index 2, with the login at index 1. It receives the masked mobile number
// and a non-empty "take", and sso_verify keeps the id 10002 for the login that follows.
TEST_F(LoginScreen, ANewDeviceShowsTheServersTextAndOpensTheVerificationAboveTheLogin) {
  openLogin();
  logIn("mailfan@varsk.example.com", "mail5678");
  ASSERT_TRUE(waitForUserInfo());
  EXPECT_FALSE(spinnerShowing());
  EXPECT_THAT(screen(), EndsWith("toast info: \"检测到您在新设备上登录，请先验证手机\"\n"));
  ASSERT_TRUE(platform::waitSeconds(1));
  auto verification = std::dynamic_pointer_cast<varsk::SMSVerVC>(navigation_->topViewController());
  ASSERT_TRUE(verification);
  EXPECT_EQ(navigation_->viewControllers().at(1), login_) << "the login stays below it";
  EXPECT_EQ(verification->tmpDic()["mobile"], "138****8000");
  EXPECT_FALSE(platform::jsonText(verification->tmpDic(), "take").empty());
  // The app login's records stay for the login that follows the verification.
  EXPECT_EQ(defaults().dictionary("sso_verify")["id"], "10002");
  EXPECT_TRUE(defaults().has("userSavedPwd"));
  EXPECT_FALSE(defaults().has("baseInfo"));
}

TEST_F(LoginScreen, AForcedLogoutDuringTheUserInformationTakesTheSpinnerAway) {
  service().script("GetUserLoginInfo",
                   testsupport::envelope(1100, "登录超时", nullptr, testsupport::kEveryTime));
  openLogin();
  logIn("demo", "demo1234");
  ASSERT_TRUE(waitForUserInfo());
  ASSERT_TRUE(platform::waitSeconds(1));
  EXPECT_TRUE(spinnerShowing()) << "no handler runs for code 1100";
  EXPECT_THAT(screen(), HasSubstr("hud: \"登录超时，请重新登录\"\n"));
  ASSERT_TRUE(platform::waitSeconds(1.5));
  EXPECT_FALSE(spinnerShowing());
  EXPECT_THAT(screen(), Not(HasSubstr("hud:")));
  EXPECT_FALSE(defaults().has("sso_verify"));
  EXPECT_TRUE(loginShowing());
}

// The held reply keeps the request open while the player goes back. That alone hides the spinner.
// Once the reply is released, baseInfo is still stored even though the screen has gone.
TEST_F(LoginScreen, LeavingTheScreenTakesTheSpinnerAway) {
  auto userInfo = service().hold("GetUserLoginInfo");
  openLogin();
  logIn("demo", "demo1234");
  ASSERT_TRUE(waitFor([&] { return userInfo.held() == 1; }));
  EXPECT_TRUE(spinnerShowing());
  ASSERT_TRUE(platform::goBack());
  EXPECT_FALSE(spinnerShowing());
  userInfo.release();
  ASSERT_TRUE(waitForUserInfo());
  ASSERT_TRUE(platform::waitSeconds(2.5));
  EXPECT_EQ(screen(), "navigation: \"首页\"\n");
  EXPECT_TRUE(defaults().has("baseInfo")) << "the answer is still kept";
}

TEST_F(LoginScreen, TheKeyboardGoesOnReturnOrATouchOutsideTheFields) {
  openLogin();
  ASSERT_TRUE(platform::type(logintest::kAccountPlaceholder, "demo"));
  EXPECT_TRUE(window_->isKeyboardVisible());
  // The tap target is the explanation label, whose lines are joined by "\r" in the text the tap
  // matches. Touching it ends editing.
  ASSERT_TRUE(
      platform::tap("说明：\r1.请输入Tolven平台账号及密码，然后登录；\r2.如已开启安全登录，请使用"
                    "手机号登录；\r3.登录成功后可使用扫码登录方式在电脑上\r安全登录Tolven平台"
                    "客户端"));
  EXPECT_FALSE(window_->isKeyboardVisible());

  // A trailing newline acts as the return key: the keyboard goes, but nothing is sent to the login
  // host and no hud appears.
  ASSERT_TRUE(platform::type(logintest::kPasswordPlaceholder, "demo1234\n"));
  EXPECT_FALSE(window_->isKeyboardVisible());
  EXPECT_TRUE(loginHost_->journal().requests().empty()) << "return does not log in";
  EXPECT_THAT(screen(), Not(HasSubstr("hud:")));
}

// loginWithAccount is called directly, so the saved credentials exist before IMSSOLogin.
// IMSSOLogin stores sso_verify_2 with srv_id 10070, gives the IM tool its ST, user id and name,
// and sets the minimum background fetch interval. After SessionRecords::clear, the same call shows
// the IM failure toast, writes no sso_verify_2, and still pops.
TEST_F(LoginScreen, TheImLoginUsesTheSavedCredentialsAndStartsTheImClient) {
  openLogin();
  ASSERT_EQ(varsk::AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, "demo1234"),
            "登录成功");
  login_->IMSSOLogin();
  Json session = defaults().dictionary("sso_verify_2");
  EXPECT_EQ(session["srv_id"], 10070);
  auto& im = varsk::IMDravTool::sharedInstance();
  EXPECT_EQ(im.str_ST(), session["ST"]);
  EXPECT_EQ(im.str_userId(), "10001");
  EXPECT_EQ(im.str_userName(), "DemoPlayer");
  EXPECT_EQ(platform::Application::shared().minimumBackgroundFetchInterval(),
            platform::kBackgroundFetchIntervalMinimum);
  EXPECT_THAT(screen(), EndsWith("hud: \"登录成功！\"\n"));
  waitForToastAndPop();
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);

  // Without saved credentials the IM login fails.
  openLogin();
  varsk::SessionRecords::clear();
  login_->IMSSOLogin();
  EXPECT_THAT(screen(), EndsWith("hud: \"IM连接失败\"\n"));
  EXPECT_FALSE(defaults().has("sso_verify_2"));
  waitForToastAndPop();
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

}  // namespace
