/*
 * Turns secure login on or off. Whether it is on is read once from isSaferFlag_ at load, and that
 * fixes the state text and the button title. The player types the bound number, which must equal
 * mobNumStr_, and requests a code. The code reply stores vid_ and signStr_ through codeReplies.
 * The submit button sends requestedState(), the code, vid_ and signStr_. A good reply shows a HUD,
 * then pops the page. The request handlers hold the page through shared_ptr rather than weakly.
 */
#include "account/security/SecurityForAccountVC.h"

#include "account/security/AccountPageKit.h"
#include "app/kit/Skin.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kHint = "一旦开启，在任何地方登录只能使用手机号登录，保障账号的安全。";
constexpr const char* kStateCaption = "安全登录状态：";
constexpr const char* kBoundCaption = "当前绑定号码：";
constexpr const char* kCheckCaption = "验证绑定号码：";
constexpr const char* kOnText = "已开启";
constexpr const char* kOffText = "未开启";
constexpr const char* kTurnOffTitle = "关闭安全登录";
constexpr const char* kTurnOnTitle = "开启安全登录";
constexpr const char* kTurnedOnText = "安全登录开启成功";
constexpr const char* kTurnedOffText = "安全登录关闭成功";
// Rows are 46 high with a 130-wide caption column; values and fields fill the rest of the screen
// width.
constexpr double kRowHeight = 46;
constexpr double kCaptionWidth = 130;
constexpr double kRowFontSize = 16;

// A white row of the form across the page, with its caption at the left.
std::shared_ptr<platform::View> formRow(double y, const char* caption) {
  auto row =
      platform::make<platform::View>(Rect(0, y, platform::Device::screenWidth(), kRowHeight));
  row->setBackgroundColor(Color::whiteColor());
  row->layer().setBorderColor(Color::lightGray().withAlpha(0.5));
  row->layer().setBorderWidth(1);
  // A null caption gives a bare row, which the code row uses so its field can sit in the caption
  // column.
  if (caption) {
    auto label = platform::make<platform::Label>(Rect(0, 0, kCaptionWidth, kRowHeight));
    ToolForCoding::initWihtLabel(*label, Color::darkGray(), kRowFontSize, 1,
                                 platform::TextAlignment::Right);
    label->setBackgroundColor(Color::whiteColor());
    label->setText(caption);
    row->addSubview(label);
  }
  return row;
}

// The value beside a row's caption.
std::shared_ptr<platform::Label> rowValue(const std::string& text) {
  const double width = platform::Device::screenWidth();
  auto label =
      platform::make<platform::Label>(Rect(kCaptionWidth, 0, width - kCaptionWidth, kRowHeight));
  ToolForCoding::initWihtLabel(*label, Color::black(), kRowFontSize, 1,
                               platform::TextAlignment::Left);
  label->setText(text);
  return label;
}

}  // namespace

void SecurityForAccountVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  view()->setBackgroundColor(Color::whiteColor());
  // openStatus_ is 1 whenever kSecureLoginBit is set, whatever other bits isSaferFlag_ holds.
  // addSubViews reads it once, so the labels do not change later.
  openStatus_ = (isSaferFlag_ & kSecureLoginBit) ? 1 : 0;
  addSubViews();
}

void SecurityForAccountVC::addSubViews() {
  auto self = sharedAs<SecurityForAccountVC>();
  const double width = platform::Device::screenWidth();
  view()->addSubview(AccountPageKit::hintLabel(kHint));

  auto state = formRow(70, kStateCaption);
  state->addSubview(rowValue(openStatus_ ? kOnText : kOffText));
  view()->addSubview(state);

  auto bound = formRow(115, kBoundCaption);
  // Only the last units of the bound number show: the first seven are starred.
  bound->addSubview(rowValue(AccountPageKit::maskBoundMobile(mobNumStr_)));
  view()->addSubview(bound);

  auto check = formRow(160, kCheckCaption);
  mobileField_ = AccountPageKit::numberField(
      Rect(kCaptionWidth, 0, width - kCaptionWidth, kRowHeight), kMobilePlaceholder, self);
  // numberField sets its own size and centring; these lines restyle the field to the row font and
  // left alignment.
  mobileField_->setFont(platform::Font::system(kRowFontSize));
  mobileField_->setTextAlignment(platform::TextAlignment::Left);
  check->addSubview(mobileField_);
  view()->addSubview(check);

  auto code = formRow(205, nullptr);
  smsField_ =
      AccountPageKit::numberField(Rect(0, 0, kCaptionWidth, kRowHeight), kCodePlaceholder, self);
  smsField_->setFont(platform::Font::system(kRowFontSize));
  code->addSubview(smsField_);
  codeButton_ = AccountPageKit::codeButton(
      Rect(kCaptionWidth, 0, width - kCaptionWidth, kRowHeight), kRowFontSize,
      platform::weakCall(self, &SecurityForAccountVC::smsBtnClickAction));
  code->addSubview(codeButton_);
  view()->addSubview(code);

  auto submit = AccountPageKit::actionButton(
      Rect(width * 0.25, 270, width * 0.5, 45), openStatus_ ? kTurnOffTitle : kTurnOnTitle,
      Skin::accent(), platform::weakCall(self, &SecurityForAccountVC::upBtnClickAction));
  // actionButton rounds corners to 5; this page sets them back to square.
  submit->layer().setCornerRadius(0);
  view()->addSubview(submit);
}

bool SecurityForAccountVC::numberIsUsable() {
  // Both the code request and the submit run this check. An empty field gives kNoCheckMobileText,
  // and the text must equal mobNumStr_.
  return AccountPageKit::checkMobile(mobileField_->text(), AccountPageKit::kNoCheckMobileText,
                                     &mobNumStr_);
}

void SecurityForAccountVC::smsBtnClickAction(platform::Control&) {
  if (numberIsUsable()) getSMSFromServerWithBtn(codeButton_);
}

void SecurityForAccountVC::getSMSFromServerWithBtn(
    const std::shared_ptr<platform::Button>& button) {
  auto self = sharedAs<SecurityForAccountVC>();
  // No takenText is passed, so a 3507 refusal shows kCodeNotSentText here.
  auto replies = AccountPageKit::codeReplies(self, button, [self](const Json& content) {
    self->vid_ = static_cast<int>(platform::jsonInteger(content, "vid").value_or(0));
    self->signStr_ = platform::jsonText(content, "sign");
  });
  // The code goes to mobNumStr_, which numberIsUsable has just required the typed number to equal.
  AFNetWorkTool::sharedClient().switchsmsWithNum(mobNumStr_, kSecureLoginBit, requestedState(),
                                                 std::move(replies.success),
                                                 std::move(replies.failure), false);
}

void SecurityForAccountVC::upBtnClickAction(platform::Control&) {
  smsField_->resignFirstResponder();
  // The checks short-circuit, so at most one alert shows: the code is checked only after the
  // number passes.
  if (numberIsUsable() && AccountPageKit::checkCode(smsField_->text())) noBindMobile();
}

void SecurityForAccountVC::noBindMobile() {
  // With no code reply stored yet, submit shows kCodeWrongText and sends nothing.
  if (vid_ == 0 || signStr_.empty()) return AccountPageKit::alert(AccountPageKit::kCodeWrongText);
  auto self = sharedAs<SecurityForAccountVC>();
  // The state is captured once, so the HUD text matches the state that was sent.
  const int to = requestedState();
  AFNetWorkTool::sharedClient().appsafercfgForSecurityWithset(
      kSecureLoginBit, to, AccountPageKit::codeValue(smsField_->text()), vid_, signStr_,
      [self, to](const Json&, bool ok) {
        // A refused change shows nothing and leaves the page open.
        if (!ok) return;
        ToolForCoding::showHUD(to == 1 ? kTurnedOnText : kTurnedOffText, *self->view(), [self] {
          if (auto* navigation = self->navigationController()) navigation->popViewController(true);
        });
      },
      [self](const std::string&) {
        ToolForCoding::showHUD(AccountPageKit::kRequestFailedText, *self->view());
      },
      true);
}

bool SecurityForAccountVC::textFieldShouldChangeCharacters(platform::TextField& field,
                                                           platform::TextRange range,
                                                           const std::string& replacement) {
  // Only the code field is capped; the number field takes any length until checkMobile rules on
  // it.
  if (&field != smsField_.get()) return true;
  return AccountPageKit::limitLength(field, range, replacement, AccountPageKit::kCodeLength);
}

bool SecurityForAccountVC::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void SecurityForAccountVC::touchesBegan(const std::vector<platform::Touch>& touches) {
  // A touch outside the fields closes the keyboard before the base class handles the touch.
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

}  // namespace varsk
