/*
 * Builds and drives the account login screen. A tap on the login button checks both fields, shows
 * the spinner kept in hud_, runs the app login through AFNetWorkTool and, when its text reports
 * success, fetches the user information on a later main-loop turn. That reply is a refusal (a
 * toast), the new-device case (the SMS check screen is pushed) or the user's details, which are
 * written to user defaults along with the push aliases and token state before the screen pops
 * after a toast. hud_ is the one spinner of both steps; hideHud, the logout notifications and
 * leaving the screen take it down.
 */
#include "app/login/LoginVC.h"

#include <cstdlib>
#include <functional>
#include <utility>

#include "app/kit/Notifications.h"
#include "app/kit/ShellEntries.h"
#include "app/kit/Skin.h"
#include "app/login/LoginSettings.h"
#include "app/login/SSOLoginTool.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Toast.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kAlertTitle = "提示";
constexpr const char* kAlertButton = "知道了";
constexpr const char* kNoAccountText = "请输入账号名";
constexpr const char* kNoPasswordText = "请输入密码";
constexpr const char* kUserInfoRefusedText = "登录失败，请稍后重试!";
constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";
constexpr const char* kImLoginFailedText = "IM连接失败";
constexpr const char* kForgotPasswordTitle = "找回密码>>";
constexpr const char* kExplanation =
    "说明：\r1.请输入Tolven平台账号及密码，然后登录；\r2.如已开启安全登录，请使用手机号登录；"
    "\r3.登录成功后可使用扫码登录方式在电脑上\r安全登录Tolven平台客户端";

// Passed as the kind of the user-information request; kNewDeviceCode is the reply code that leads
// to the new-device check instead of a refusal toast.
constexpr int kUserInfoKind = 0;
constexpr int kNewDeviceCode = 7007;

// Alias types the push service is given for the account name and for the prefixed user id.
constexpr const char* kAccountAliasType = "WEIXIN";
constexpr const char* kUserIdAliasType = "SINA_WEIBO";

// A member of a dictionary; null when absent or when the value is no dictionary.
Json member(const Json& dict, const char* key) {
  // Also makes chained calls work: member(member(x, a), b) gives null when a is missing, since
  // null is no dictionary.
  if (!dict.is_object()) return nullptr;
  auto it = dict.find(key);
  return it == dict.end() ? Json(nullptr) : *it;
}

// The two-second message toast over a view, with nothing to do after it.
void toast(const std::string& text, platform::View& view) { ToolForCoding::showHUD(text, view); }

}  // namespace

LoginVC::LoginVC() = default;

void LoginVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  view()->setBackgroundColor(Color::rgb(239, 239, 244));
  setLeftBtnWithImgName("back.png");
  addSubViews();

  // A request that ends in the forced logout calls no handler: the spinner goes with the
  // logout's notifications instead of staying for good.
  auto& center = platform::NotificationCenter::defaultCenter();
  // weakCall holds the screen weakly, so a logout after the screen is gone calls nothing; the
  // subscriptions live as long as the screen.
  auto self = sharedAs<LoginVC>();
  logoutObservers_[0] = center.addObserver(notifications::kLoginOutFirst,
                                           platform::weakCall(self, &LoginVC::hideHud));
  logoutObservers_[1] = center.addObserver(notifications::kLoginOutFourth,
                                           platform::weakCall(self, &LoginVC::hideHud));
}

void LoginVC::addSubViews() {
  // 81 high: the account row covers 0 to 40, the half-point separator sits at 40.5, the password
  // row covers 41 to 81.
  auto panel = platform::make<platform::View>(Rect(0, 0, 320, 81));
  panel->setBackgroundColor(Color::whiteColor());
  view()->addSubview(panel);

  auto separator = platform::make<platform::View>(Rect(0, 40.5, 320, 0.5));
  separator->setBackgroundColor(Color::lightGray().withAlpha(0.5));
  panel->addSubview(separator);

  // One icon per row, at y 0 and 41 to line up with the two text fields.
  for (auto [y, picture] : {std::pair{0.0, "icon-Account.png"}, {41.0, "icon-Password.png"}}) {
    auto icon = platform::make<platform::ImageView>(Rect(25, y, 30, 40));
    icon->setContentMode(platform::ContentMode::Center);
    icon->setImage(platform::Image::named(picture));
    panel->addSubview(icon);
  }

  // The screen is its own text-field delegate, so Return in either field reaches
  // textFieldShouldReturn.
  auto delegate = std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this());
  accountTextField_ = platform::make<platform::TextField>(Rect(60, 0, 230, 40));
  ToolForCoding::initWithTextField(*accountTextField_, "Tolven账号/手机号/邮箱", 14, Color::black(),
                                   false);
  accountTextField_->setDelegate(delegate);
  panel->addSubview(accountTextField_);

  pwdTextField_ = platform::make<platform::TextField>(Rect(60, 41, 230, 40));
  ToolForCoding::initWithTextField(*pwdTextField_, "密码", 14, Color::black(), true);
  pwdTextField_->setDelegate(delegate);
  panel->addSubview(pwdTextField_);

  loginButton_ = platform::make<platform::Button>(Rect(30, 100, 260, 38));
  loginButton_->setTitle(std::string("登录"));
  loginButton_->setTitleColor(Color::whiteColor());
  loginButton_->titleLabel()->setFont(platform::Font::boldSystem(17));
  loginButton_->layer().setCornerRadius(2);
  loginButton_->setClipsToBounds(true);
  loginButton_->setShowsTouchWhenHighlighted(true);
  // Painted with the skin current when the view is built; a later skin change leaves this colour
  // as it is.
  loginButton_->setBackgroundColor(Skin::accent());
  // Targets are held weakly, as on the phone: the screen owns its buttons.
  const auto screen = sharedAs<LoginVC>();
  loginButton_->addTarget(platform::kControlEventTouchUpInside,
                          platform::weakCall(screen, &LoginVC::loginBtnClickAction));
  view()->addSubview(loginButton_);

  auto explanation = platform::make<platform::Label>(Rect(30, 175, 260, 80));
  ToolForCoding::initWihtLabel(*explanation, Color::darkGray().withAlpha(0.6), 13.5, 5,
                               platform::TextAlignment::Left);
  explanation->setText(kExplanation);
  view()->addSubview(explanation);

  auto forgot = platform::make<platform::Button>();
  forgot->setBackgroundColor(Color::clear());
  forgot->setTitle(std::string(kForgotPasswordTitle));
  forgot->setTitleColor(Color::lightGray());
  forgot->titleLabel()->setFont(platform::Font::system(13));
  forgot->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Right);
  forgot->setContentVerticalAlignment(platform::ContentVerticalAlignment::Top);
  forgot->addTarget(platform::kControlEventTouchUpInside,
                    platform::weakCall(screen, &LoginVC::forgetPwdBtnClickAction));
  view()->addSubview(forgot);
  // With the login button at x 30 to 290 and y 100 to 138, this button sits at x 190 to 290, y 143
  // to 173.
  forgot->makeConstraints([&](platform::ConstraintMaker& make) {
    make.right().equalTo(loginButton_);
    make.top().equalTo(loginButton_, platform::LayoutAttribute::Bottom).offset(5);
    make.size().equalTo(platform::Size{100, 30});
  });
}

int LoginVC::loginTypeForAccount(const std::string& account) {
  // A mobile number is checked first, so text passing both checks counts as mobile.
  if (ToolForCoding::isMobileNumber(account)) return kLoginTypeMobile;
  if (ToolForCoding::isValidateEmail(account)) return kLoginTypeEmail;
  return kLoginTypeAccount;
}

bool LoginVC::checkTextNull() {
  // The account alert wins when both fields are empty; only one alert is raised.
  if (accountTextField_->text().empty()) {
    ToolForCoding::addAlert(kAlertTitle, kNoAccountText, kAlertButton);
    return false;
  }
  if (pwdTextField_->text().empty()) {
    ToolForCoding::addAlert(kAlertTitle, kNoPasswordText, kAlertButton);
    return false;
  }
  return true;
}

void LoginVC::loginBtnClickAction(platform::Control&) {
  if (!checkTextNull()) return;
  // Both fields resign so the keyboard goes away before the spinner shows.
  accountTextField_->resignFirstResponder();
  pwdTextField_->resignFirstResponder();

  // A spinner still showing from an earlier attempt is hidden and dropped before the new one is
  // made.
  hideHud();
  hud_ = platform::ProgressHUD::forView(*view());
  ToolForCoding::showHUDAndHUD(kLoggingInText, *view(), hud_);

  const std::string account = accountTextField_->text();
  // The returned text is either kLoginSucceededText or the message for the alert below; the
  // account picks the login type, e.g. an e-mail address gives 2.
  const std::string text = AFNetWorkTool::sharedClient().loginWithAccount(
      account, loginTypeForAccount(account), pwdTextField_->text());
  if (text == AFNetWorkTool::kLoginSucceededText) {
    // getUserInfo runs on a later turn of the main loop, the block holding the screen until then;
    // the spinner stays up for it.
    platform::dispatchMain([self = sharedAs<LoginVC>()] { self->getUserInfo(); });
    return;
  }
  hideHud();
  ToolForCoding::addAlert(kAlertTitle, text, kAlertButton);
}

void LoginVC::getUserInfo() {
  // Reuses the spinner from the login tap; if it is already gone nothing is shown.
  if (hud_) hud_->setLabelText(kLoggingInText);
  auto self = sharedAs<LoginVC>();
  AFNetWorkTool::sharedClient().getUserInfoSuccess(
      [self](const Json& content, bool ok) {
        // Hidden first in both outcomes, before any toast or push.
        self->hideHud();
        if (!ok) {
          // A non-dictionary reply, or any other code, counts as a plain refusal.
          const bool newDevice =
              content.is_object() && platform::jsonInteger(content, "code") == kNewDeviceCode;
          if (!newDevice) {
            toast(kUserInfoRefusedText, *self->view());
            return;
          }
          platform::Toast::showInfo(platform::jsonText(content, "msg"));
          // The reply's content member, null when absent, goes to the check screen, which is
          // pushed only when this screen sits in a navigation controller.
          auto verification = shell::makeNewDeviceCheckScreen(member(content, "content"));
          if (auto* navigation = self->navigationController())
            navigation->pushViewController(verification, true);
          return;
        }
        Json baseInfo = member(content, "baseInfo");
        // An absent or non-dictionary baseInfo becomes an empty dictionary so the level can still
        // be stored.
        if (!baseInfo.is_object()) baseInfo = Json::object();
        // Copied from vipLk only when present, overwriting any level baseInfo already had.
        if (Json level = member(member(content, "vipLk"), "level"); !level.is_null())
          baseInfo["level"] = std::move(level);
        auto& defaults = platform::UserDefaults::standard();
        defaults.set(SessionRecords::kBaseInfo, baseInfo);
        defaults.synchronize();
        // The person message id is reset to "0" on every successful fetch.
        defaults.set(SessionRecords::kPersonMsgID, "0");
        defaults.synchronize();

        auto& push = platform::FirstPushService::shared();
        // The account text is read from the field when the reply arrives, not when the button was
        // tapped.
        push.setAlias(self->accountTextField_->text(), kAccountAliasType);
        push.setAlias("ABC" + platform::jsonText(baseInfo, "UserId"), kUserIdAliasType);

        // Registered when the user allows notifications and deleted otherwise, so the server's
        // token state follows the device setting.
        if (self->isAllowedNotification())
          self->registerDeviceToken();
        else
          self->deleteToken();

        // The IM address is removed and then written from the reply's imip text, each step
        // synchronized.
        defaults.remove(SessionRecords::kImIP);
        defaults.synchronize();
        defaults.set(SessionRecords::kImIP, platform::jsonText(content, "imip"));
        defaults.synchronize();

        // The screen pops only after the success toast has finished.
        self->popAfterToast(kLoginSucceededToast);
      },
      [self](const std::string&) {
        // The failure's message is ignored; a fixed text is shown.
        self->hideHud();
        toast(kRequestFailedText, *self->view());
      },
      kUserInfoKind, false);
}

void LoginVC::registerDeviceToken() {
  // No handlers are passed, so the result is not looked at; deleteToken does the same.
  AFNetWorkTool::sharedClient().registerTokenSuccess(nullptr, nullptr, false);
}

void LoginVC::deleteToken() {
  AFNetWorkTool::sharedClient().deleteTokenSuccess(nullptr, nullptr, false);
}

bool LoginVC::isAllowedNotification() const {
  auto& notifications = platform::RemoteNotifications::shared();
  // atoi reads the leading number, e.g. "7.1" gives 7 and "10.3" gives 10; only major version 7
  // uses the older type mask.
  const int major = std::atoi(platform::Device::systemVersion().c_str());
  if (major == 7)
    return notifications.enabledRemoteNotificationTypes() != platform::kNotificationTypeNone;
  return notifications.currentUserNotificationSettings().types != platform::kNotificationTypeNone;
}

void LoginVC::forgetPwdBtnClickAction(platform::Control&) {
  auto page = shell::makePasswordRetrievalPage();
  page->setModalPresentationStyle(platform::ModalPresentationStyle::PageSheet);
  presentViewController(page, true);
}

void LoginVC::IMSSOLogin() {
  // Missing saved app credentials give default-constructed ones, which are still sent to the IM
  // login.
  const auto saved = SessionRecords::credentials(SessionRecords::kAppCredentials)
                         .value_or(SessionRecords::Credentials{});
  const int code =
      SSOLoginTool::sharedInstance().loginWithAccount(saved.account, saved.type, saved.pwd);
  // loginWithAccount blocks until the exchange ends, so the spinner comes down afterwards.
  hideHud();
  // A failed IM login still pops the screen, after the failure toast, without starting the socket.
  if (code != kSsoOk) return popAfterToast(kImLoginFailedText);
  startSocket();
  // Background fetch is set to its minimum interval only after the IM client has started.
  platform::Application::shared().setMinimumBackgroundFetchInterval(
      platform::kBackgroundFetchIntervalMinimum);
  popAfterToast(kLoginSucceededToast);
}

void LoginVC::startSocket() { shell::startImWithSavedSession(); }

void LoginVC::touchesBegan(const std::vector<platform::Touch>& touches) {
  // A touch on the background ends editing in the screen's view, dismissing the keyboard.
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

bool LoginVC::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void LoginVC::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  // Leaving the screen takes the spinner down so it does not stay over the next one.
  hideHud();
}

void LoginVC::didReceiveMemoryWarning() { BaseNavigationViewController::didReceiveMemoryWarning(); }

void LoginVC::hideHud() {
  // Does nothing when no spinner is held; hud_ is cleared so a second call also does nothing.
  if (!hud_) return;
  hud_->hide(true);
  hud_.reset();
}

void LoginVC::popAfterToast(const std::string& text) {
  auto self = sharedAs<LoginVC>();
  // The block holds the screen until the toast ends, so the pop happens even if nothing else holds
  // it; it pops only inside a navigation controller.
  ToolForCoding::showHUD(text, *view(), [self] {
    if (auto* navigation = self->navigationController()) navigation->popViewController(true);
  });
}

}  // namespace varsk
