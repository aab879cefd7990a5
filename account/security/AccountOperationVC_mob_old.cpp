/*
 * The first step of a number change. The page shows the bound number masked, asks the player to
 * retype it in full, sends a code to the bound number, and checks the typed code. Once the service
 * accepts the code, it pushes AccountOperationVC_mob with `isFirstBandMob` 0, so the new number is
 * bound there under the change analytics. `mobNumStr_` must be set by the opener before
 * viewDidLoad, because the masked label, the number check and the code request all use it. `bid_`
 * from the code reply is what the check sends.
 */
#include "account/security/AccountOperationVC_mob_old.h"

#include "account/security/AccountOperationVC_mob.h"
#include "account/security/AccountPageKit.h"
#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kHint =
    "为了验证您的身份，更改绑定手机前我们将会向您原来的手机号发送短信验证码";
constexpr const char* kBoundCaption = "绑定手机号：";
constexpr const char* kCheckCaption = "验证手机号：";
constexpr const char* kCheckingText = "正在验证...";
constexpr const char* kWrongCodeText = "验证码错误！";
constexpr const char* kCheckedText = "验证成功！";

}  // namespace

void AccountOperationVC_mob_old::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  view()->setBackgroundColor(Color::whiteColor());
  addSubViews();
}

void AccountOperationVC_mob_old::addSubViews() {
  auto self = sharedAs<AccountOperationVC_mob_old>();
  view()->addSubview(AccountPageKit::hintLabel(kHint));

  auto boundBox = AccountPageKit::box(Rect(10, 70, 300, 46));
  boundBox->addSubview(AccountPageKit::boxCaption(Rect(0, 0, 120, 46), kBoundCaption));
  auto bound = platform::make<platform::Label>(Rect(120, 0, 180, 46));
  ToolForCoding::initWihtLabel(*bound, Color::black(), 17, 1, platform::TextAlignment::Center);
  // The label shows the masked stored number; the player must type the full number into the field
  // below.
  bound->setText(AccountPageKit::maskBoundMobile(mobNumStr_));
  boundBox->addSubview(bound);
  view()->addSubview(boundBox);

  auto numberBox = AccountPageKit::box(Rect(10, 130, 300, 46));
  numberBox->addSubview(AccountPageKit::boxCaption(Rect(0, 0, 120, 46), kCheckCaption));
  mobileField_ = AccountPageKit::numberField(Rect(120, 0, 180, 46), kMobilePlaceholder, self);
  numberBox->addSubview(mobileField_);
  view()->addSubview(numberBox);

  auto codeBox = AccountPageKit::box(Rect(10, 190, 300, 46));
  smsField_ = AccountPageKit::numberField(Rect(0, 0, 120, 46), kCodePlaceholder, self);
  codeBox->addSubview(smsField_);
  codeButton_ = AccountPageKit::codeButton(
      Rect(120, 0, 180, 46), 17,
      platform::weakCall(self, &AccountOperationVC_mob_old::smsBtnClickAction));
  codeBox->addSubview(codeButton_);
  view()->addSubview(codeBox);

  view()->addSubview(AccountPageKit::actionButton(
      Rect(90, 250, 140, 40), kNextTitle, Skin::accent(),
      platform::weakCall(self, &AccountOperationVC_mob_old::upBtnClickAction)));
}

bool AccountOperationVC_mob_old::numberIsUsable() {
  // Unlike the binding page, the bound number is also given to checkMobile, together with the
  // alert for this page.
  return AccountPageKit::checkMobile(mobileField_->text(), AccountPageKit::kNoCheckMobileText,
                                     &mobNumStr_);
}

// Unlike the binding page, the number field is not resigned before the check.
void AccountOperationVC_mob_old::smsBtnClickAction(platform::Control&) {
  if (numberIsUsable()) getSMSFromServerWithBtn(codeButton_);
}

void AccountOperationVC_mob_old::getSMSFromServerWithBtn(
    const std::shared_ptr<platform::Button>& button) {
  trackEvent("dravChangeMobMessage", "换绑手机验证码(原手机)");
  auto self = sharedAs<AccountOperationVC_mob_old>();
  // The success step only stores the binding id. The number field stays editable, and no
  // taken-number alert is passed.
  auto replies = AccountPageKit::codeReplies(self, button, [self](const Json& content) {
    self->bid_ = static_cast<int>(platform::jsonInteger(content, "bid").value_or(0));
  });
  // The code goes to the stored bound number, not to the typed text; the typed number is only
  // checked.
  AFNetWorkTool::sharedClient().getSMSWithChangePhone(mobNumStr_, std::move(replies.success),
                                                      std::move(replies.failure), false);
}

void AccountOperationVC_mob_old::upBtnClickAction(platform::Control&) {
  smsField_->resignFirstResponder();
  // The code check runs only once the retyped number passes, and the verification starts only when
  // both pass.
  if (numberIsUsable() && AccountPageKit::checkCode(smsField_->text())) noBindMobile();
}

void AccountOperationVC_mob_old::noBindMobile() {
  trackEvent("dravChangeMob", "换绑手机(原手机)");
  spinner_.show(kCheckingText, *view());

  auto self = sharedAs<AccountOperationVC_mob_old>();
  // `bid_` is still 0 if no code request has succeeded on this page.
  AFNetWorkTool::sharedClient().checkChangeSMSWithBid(
      bid_, AccountPageKit::codeValue(smsField_->text()),
      [self](const Json&, bool ok) {
        self->spinner_.hide();
        if (!ok) {
          ToolForCoding::showHUD(kWrongCodeText, *self->view());
          return;
        }
        trackEvent("dravChangeMobSuccess", "换绑手机成功(原手机)");
        // The next page is pushed from the callback handed to showHUD, and only after the service
        // accepted the code.
        ToolForCoding::showHUD(kCheckedText, *self->view(), [self] {
          auto page = platform::make<AccountOperationVC_mob>();
          // A value of 0 makes the next page track the new-number events and act as the second
          // half of a change.
          page->setIsFirstBandMob(0);
          pushPage(*self, page);
        });
      },
      [self](const std::string&) {
        self->spinner_.hide();
        ToolForCoding::showHUD(AccountPageKit::kRequestFailedText, *self->view());
      },
      false);
}

bool AccountOperationVC_mob_old::textFieldShouldChangeCharacters(platform::TextField& field,
                                                                 platform::TextRange range,
                                                                 const std::string& replacement) {
  // Only the code field is held to kCodeLength; the retyped number has no length limit here.
  if (&field != smsField_.get()) return true;
  return AccountPageKit::limitLength(field, range, replacement, AccountPageKit::kCodeLength);
}

bool AccountOperationVC_mob_old::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void AccountOperationVC_mob_old::touchesBegan(const std::vector<platform::Touch>& touches) {
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

}  // namespace varsk
