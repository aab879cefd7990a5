/*
 * Builds the first step of password retrieval: a question label, a rounded account field and a
 * "next" button. Next requires a non-empty account, then sorts it as a mobile number, an email or
 * a plain account. The result goes into accountKind_ and is not used in this file.
 */
#include "account/password/GetPwdVC.h"

#include "account/security/AccountPageKit.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Rect;

constexpr const char* kAskText = "请输入您的Tolven账号：";
constexpr const char* kAccountPlaceholder = "Tolven账号/手机号/邮箱";
constexpr const char* kAccountMissingText = "请输入账号";
constexpr double kButtonCornerRadius = 5;

}  // namespace

// Tests run in this order, so input that passes both the mobile and the email check counts as
// mobile. Anything that fails both is a plain account.
std::string GetPwdVC::classify(const std::string& account) {
  if (ToolForCoding::isMobileNumber(account)) return kMobileUser;
  if (ToolForCoding::isValidateEmail(account)) return kEmailUser;
  return kAccountUser;
}

void GetPwdVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  // A fixed light grey (239, 239, 244), whatever the skin.
  view()->setBackgroundColor(Color::rgb(239, 239, 244));
  setLeftBtnWithImgName("back.png");
  addSubViews();
}

void GetPwdVC::addSubViews() {
  auto ask = platform::make<platform::Label>(Rect(20, 20, 280, 30));
  ToolForCoding::initWihtLabel(*ask, Color::darkGray(), 15, 1, platform::TextAlignment::Left);
  ask->setText(kAskText);
  view()->addSubview(ask);

  accountTextField_ = platform::make<platform::TextField>(Rect(20, 60, 280, 40));
  ToolForCoding::initWithTextField(*accountTextField_, kAccountPlaceholder, 14, Color::black(),
                                   false);
  accountTextField_->setBorderStyle(platform::TextBorderStyle::RoundedRect);
  accountTextField_->setDelegate(sharedAs<GetPwdVC>());
  view()->addSubview(accountTextField_);

  // Green on every skin.
  auto next = AccountPageKit::actionButton(
      Rect(20, 120, 280, 40), kNextTitle, Color::rgb(67, 191, 40),
      platform::weakCall(sharedAs<GetPwdVC>(), &GetPwdVC::nextBtnClickAction));
  next->layer().setCornerRadius(kButtonCornerRadius);
  view()->addSubview(next);
}

bool GetPwdVC::checkTextNull() {
  // Only empty text fails. Whitespace alone passes and is classified like any other input.
  if (!accountTextField_->text().empty()) return true;
  AccountPageKit::alert(kAccountMissingText);
  return false;
}

void GetPwdVC::nextBtnClickAction(platform::Control&) {
  if (!checkTextNull()) return;
  // The account is classified as typed, without trimming.
  accountKind_ = classify(accountTextField_->text());
}

bool GetPwdVC::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void GetPwdVC::touchesBegan(const std::vector<platform::Touch>& touches) {
  // A touch outside the field closes the keyboard before the base class handles the touch.
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

}  // namespace varsk
