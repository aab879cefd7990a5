/*
 * Builds and runs the change-password page. viewDidLoad sets isShowSecPwd_ and builds the page
 * through showAllViews, which clears any earlier build. It adds the account and type rows, then a
 * panel of three or four password fields and the confirm button. Confirm runs the local checks,
 * sends the change and routes the reply. A success saves the new password and returns to the stack
 * root. A refusal maps the service code to a toast. checkSecPwd and updateSSO change isShowSecPwd_
 * and rebuild the page, or log in again.
 */
#include "account/password/AccountOperationVC_pwd.h"

#include "account/security/AccountPageKit.h"
#include "app/kit/Analytics.h"
#include "app/kit/Skin.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kAccountCaption = "账号：";
constexpr const char* kTypeCaption = "类型：";
// The y of the account row and the type row. addTopViewWithAry reads only the first two entries.
constexpr double kTopRowY[] = {15, 45};
constexpr double kPanelY = 80;
constexpr double kRowHeight = 40;
constexpr double kButtonY = 220;
constexpr double kButtonCornerRadius = 2;
constexpr const char* kFieldImage = "icon-Password.png";
// Indexed by field row in the same order as `slots` in addSubViews: old, new, repeat, secondary.
constexpr const char* kPlaceholders[] = {"原密码", "新密码(6~15个字母数字组成)", "再次输入新密码",
                                         "二级密码"};

constexpr const char* kOldMissingText = "请输入原密码";
constexpr const char* kNewMissingText = "请输入新密码";
constexpr const char* kNewInvalidText = "新密码由6~15个字母、数字组成";
constexpr const char* kRepeatMissingText = "请再次输入新密码";
constexpr const char* kRepeatDiffersText = "两次输入的新密码不一致";
constexpr const char* kSecondaryMissingText = "二级密码不能为空";

constexpr const char* kChangingText = "正在修改...";
constexpr const char* kChangedText = "密码修改成功，请重新登录";
constexpr const char* kBadNewPasswordText = "新密码格式错误！";
constexpr const char* kWrongOldOrSecondaryText = "原密码或二级密码错误！";
constexpr const char* kWrongOldText = "原密码错误！";
constexpr const char* kChangeFailedText = "密码修改失败！";

constexpr const char* kReloginText = "正在重新登录...";
constexpr int kReloginToastSeconds = 5;
constexpr const char* kReloggedText = "登录成功";
constexpr const char* kReloginFailedText = "登录失败";

}  // namespace

void AccountOperationVC_pwd::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  // Three fields until a secondary-password check says otherwise.
  isShowSecPwd_ = kNoSecondary;
  showAllViews();
}

void AccountOperationVC_pwd::showAllViews() {
  // A failed check keeps the current build and only shows the request-failed toast.
  if (isShowSecPwd_ == kSecondaryCheckFailed) {
    ToolForCoding::showHUD(AccountPageKit::kRequestFailedText, *view());
    return;
  }
  // Built again after the secondary-password check: the earlier build goes first.
  for (const auto& built : std::vector(view()->subviews())) built->removeFromSuperview();
  // A three-row build makes no secondary field. Clearing it keeps fields() and the checks from
  // using a field that belongs to the removed build.
  pwdField_second_.reset();
  const auto saved = SessionRecords::credentials(SessionRecords::kAppCredentials);
  // No saved credentials gives an empty account row instead of failing.
  addTopViewWithAry({saved ? saved->account : std::string(), kGameType});
  addSubViews();
}

void AccountOperationVC_pwd::addTopViewWithAry(const std::vector<std::string>& ary) {
  const char* captions[] = {kAccountCaption, kTypeCaption};
  for (std::size_t i = 0; i < 2; ++i) {
    auto caption = platform::make<platform::Label>(Rect(30, kTopRowY[i], 260, 20));
    ToolForCoding::initWihtLabel(*caption, Color::black(), 17, 1, platform::TextAlignment::Left);
    caption->setText(captions[i]);
    view()->addSubview(caption);
    auto value = platform::make<platform::Label>(Rect(80, kTopRowY[i], 200, 20));
    ToolForCoding::initWihtLabel(*value, Color::black(), 17, 1, platform::TextAlignment::Left);
    // A short `ary` leaves the missing value labels empty.
    value->setText(i < ary.size() ? ary[i] : std::string());
    view()->addSubview(value);
  }
}

void AccountOperationVC_pwd::addSubViews() {
  auto self = sharedAs<AccountOperationVC_pwd>();
  // Four rows only while the secondary field is shown or its check failed.
  const int rows = isShowSecPwd_ != kNoSecondary ? 4 : 3;
  auto panel = platform::make<platform::View>(Rect(0, kPanelY, 320, kRowHeight * rows));
  panel->setBackgroundColor(Color::whiteColor());
  for (int i = 1; i < rows; ++i) {
    // The separator of row i sits half a point above its lower edge. With 3 rows they fall at y
    // 39.5 and 79.5 inside a 120-point panel.
    auto line = platform::make<platform::View>(Rect(0, kRowHeight * i - 0.5, 320, 0.5));
    line->setBackgroundColor(Color::lightGray().withAlpha(0.5));
    panel->addSubview(line);
  }
  // Row i fills *slots[i], so with 3 rows pwdField_second_ stays null.
  std::shared_ptr<platform::TextField>* slots[] = {&pwdField_old_, &pwdField_new_,
                                                   &pwdField_new_second_, &pwdField_second_};
  for (int i = 0; i < rows; ++i) {
    auto icon = platform::make<platform::ImageView>(Rect(25, kRowHeight * i, 30, kRowHeight));
    icon->setImage(platform::Image::named(kFieldImage));
    icon->setContentMode(platform::ContentMode::Center);
    panel->addSubview(icon);
    auto field = platform::make<platform::TextField>(Rect(60, kRowHeight * i, 230, kRowHeight));
    ToolForCoding::initWithTextField(*field, kPlaceholders[i], 14, Color::black(), true);
    field->setDelegate(self);
    panel->addSubview(field);
    *slots[i] = field;
  }
  view()->addSubview(panel);

  // The button sits 20 points under the panel. With 3 rows y is 220, and with 4 rows it is 260.
  auto confirm = AccountPageKit::actionButton(
      Rect(30, kButtonY + kRowHeight * (rows - 3), 260, 38), kConfirmTitle, Skin::accent(),
      platform::weakCall(self, &AccountOperationVC_pwd::updateBtnClickAction));
  confirm->layer().setCornerRadius(kButtonCornerRadius);
  view()->addSubview(confirm);
}

std::vector<std::shared_ptr<platform::TextField>> AccountOperationVC_pwd::fields() const {
  std::vector<std::shared_ptr<platform::TextField>> out;
  // Leaves out fields this build did not make, such as the secondary field on three rows.
  for (const auto& field : {pwdField_old_, pwdField_new_, pwdField_new_second_, pwdField_second_})
    if (field) out.push_back(field);
  return out;
}

bool AccountOperationVC_pwd::checkTextNull() {
  const std::string& fresh = pwdField_new_->text();
  const char* problem = nullptr;
  // Checks run in this order and only the first problem is reported. So an empty old password is
  // named even when the new ones also differ.
  if (pwdField_old_->text().empty())
    problem = kOldMissingText;
  else if (fresh.empty())
    problem = kNewMissingText;
  else if (!ToolForCoding::isValidatePwd(fresh))
    problem = kNewInvalidText;
  else if (pwdField_new_second_->text().empty())
    problem = kRepeatMissingText;
  else if (pwdField_new_second_->text() != fresh)
    problem = kRepeatDiffersText;
  else if (isShowSecPwd_ != kNoSecondary && pwdField_second_ && pwdField_second_->text().empty())
    problem = kSecondaryMissingText;
  if (!problem) return true;
  AccountPageKit::alert(problem);
  return false;
}

void AccountOperationVC_pwd::updateBtnClickAction(platform::Control&) {
  if (!checkTextNull()) return;
  // Closes any keyboard before the spinner covers the page.
  for (const auto& field : fields()) field->resignFirstResponder();
  changePwd();
}

void AccountOperationVC_pwd::changePwd() {
  trackEvent("dravUpdatePwd", "修改密码");
  spinner_.show(kChangingText, *view());

  auto self = sharedAs<AccountOperationVC_pwd>();
  // Three fields means an empty secondary password is sent.
  const std::string secondary =
      isShowSecPwd_ != kNoSecondary && pwdField_second_ ? pwdField_second_->text() : "";
  AFNetWorkTool::sharedClient().changePwdWithOld(
      pwdField_old_->text(), pwdField_new_->text(), secondary,
      [self](const Json& content, bool ok) {
        self->spinner_.hide();
        if (ok) return self->changed();
        self->refused(AccountPageKit::replyCode(content));
      },
      [self](const std::string&) {
        // A transport failure hides the spinner and shows the generic request-failed toast,
        // without looking at the error text.
        self->spinner_.hide();
        ToolForCoding::showHUD(AccountPageKit::kRequestFailedText, *self->view());
      },
      false);
}

void AccountOperationVC_pwd::changed() {
  trackEvent("dravUpdatePwdSuccess", "修改密码成功");
  // The server knows only the new password now: a renewal with the old one would fail and
  // end the session.
  SessionRecords::replaceSavedPassword(pwdField_new_->text());
  auto self = sharedAs<AccountOperationVC_pwd>();
  ToolForCoding::showHUD(kChangedText, *view(), [self] {
    // Without a navigation controller the toast just ends and the page stays.
    if (auto* navigation = self->navigationController()) navigation->popToRootViewController(true);
  });
}

void AccountOperationVC_pwd::refused(long long code) {
  // Any code other than the two known ones gives the general failure text.
  const char* text = kChangeFailedText;
  if (code == kBadNewPasswordCode) text = kBadNewPasswordText;
  if (code == kWrongOldPasswordCode)
    text = isShowSecPwd_ != kNoSecondary ? kWrongOldOrSecondaryText : kWrongOldText;
  ToolForCoding::showHUD(text, *view());
}

void AccountOperationVC_pwd::checkSecPwd() {
  auto self = sharedAs<AccountOperationVC_pwd>();
  AFNetWorkTool::sharedClient().checkSecPwdSuccess(
      [self](const Json&, bool ok) {
        // A check that succeeds but says "no" builds three rows again.
        self->isShowSecPwd_ = ok ? kSecondaryShown : kNoSecondary;
        self->showAllViews();
      },
      [self](const std::string&) {
        // showAllViews then shows the failure toast and keeps the page as built.
        self->isShowSecPwd_ = kSecondaryCheckFailed;
        self->showAllViews();
      },
      true);
}

void AccountOperationVC_pwd::updateSSO() {
  auto self = sharedAs<AccountOperationVC_pwd>();
  ToolForCoding::showHUDTime(kReloginText, *view(), kReloginToastSeconds, [self] {
    // Runs only when the five-second toast ends. The login returns its outcome as text, and only
    // the exact success text counts.
    const std::string result = AFNetWorkTool::sharedClient().loginWithAccount(
        self->accountStr_, self->pwdType_, self->pwdStr_);
    const bool loggedIn = result == AFNetWorkTool::kLoginSucceededText;
    ToolForCoding::showHUD(loggedIn ? kReloggedText : kReloginFailedText, *self->view(),
                           [self, loggedIn] {
                             auto* navigation = self->navigationController();
                             if (!navigation) return;
                             // Success goes back one page, failure all the way to the root.
                             if (loggedIn)
                               navigation->popViewController(true);
                             else
                               navigation->popToRootViewController(true);
                           });
  });
}

// Return only closes the keyboard and does not move to the next field.
bool AccountOperationVC_pwd::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void AccountOperationVC_pwd::touchesBegan(const std::vector<platform::Touch>& touches) {
  // A touch outside the fields closes any keyboard before the base class handles the touch.
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

}  // namespace varsk
