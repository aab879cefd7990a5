/*
 * The page where a player binds a mobile number, either for the first time or as the new number of
 * a change. Control runs in two steps. The code button goes through smsBtnClickAction and
 * numberIsUsable to getSMSFromServerWithBtn, whose success reply locks the number field and stores
 * `bid_`. The submit button goes through upBtnClickAction to bindMobile, which sends `bid_` with
 * the typed code. On success it writes the number into the stored base info and pushes the success
 * page. `isFirstBandMob_` only picks which analytics events are tracked.
 */
#include "account/security/AccountOperationVC_mob.h"

#include "account/security/AccountOperationVC_mob_success.h"
#include "account/security/AccountPageKit.h"
#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kHint = "为了验证您的身份，我们将会给您发送短信验证码";
constexpr const char* kNoMobileText = "请先输入手机号码";
constexpr const char* kMobileTakenText = "该手机号已被绑定！";
constexpr const char* kBindingText = "正在绑定...";
constexpr const char* kWrongCodeText = "验证码错误！";
constexpr const char* kBoundText = "手机绑定成功！";

// The analytics of the two modes: a first binding, the new number of a change.
struct Events {
  const char* codeId;
  const char* codeLabel;
  const char* bindId;
  const char* bindLabel;
  const char* boundId;
  const char* boundLabel;
};
// Each mode tracks three steps, each as an id and a label: the code request, the submit, and the
// confirmed binding.
constexpr Events kFirstBinding{"dravBandMobMessage", "绑定手机验证码",     "dravBandMob",
                               "绑定手机",           "dravBandMobSuccess", "绑定手机成功"};
constexpr Events kNewNumber{"dravChangeMobMessageForNew", "换绑手机验证码(新手机)",
                            "dravChangeMobForNew",        "换绑手机(新手机)",
                            "dravChangeMobForNewSuccess", "换绑手机成功(新手机)"};

// Any nonzero value picks the first-binding events; the old-number page sets 0, which picks
// kNewNumber.
const Events& events(int isFirstBandMob) { return isFirstBandMob ? kFirstBinding : kNewNumber; }

}  // namespace

void AccountOperationVC_mob::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  view()->setBackgroundColor(Color::whiteColor());
  addSubViews();
}

void AccountOperationVC_mob::addSubViews() {
  // The page is handed to the fields as their text delegate and wrapped by weakCall for the two
  // buttons.
  auto self = sharedAs<AccountOperationVC_mob>();
  view()->addSubview(AccountPageKit::hintLabel(kHint));

  auto numberBox = AccountPageKit::box(Rect(10, 70, 300, 46));
  numberBox->addSubview(AccountPageKit::boxCaption(Rect(0, 0, 60, 46), "+86"));
  // The box is 300 wide: the "+86" caption takes x 0–60 and the number field the remaining 240.
  mobileNumField_ = AccountPageKit::numberField(Rect(60, 0, 240, 46), kMobilePlaceholder, self);
  numberBox->addSubview(mobileNumField_);
  view()->addSubview(numberBox);

  auto codeBox = AccountPageKit::box(Rect(10, 130, 300, 46));
  smsField_ = AccountPageKit::numberField(Rect(0, 0, 150, 46), kCodePlaceholder, self);
  codeBox->addSubview(smsField_);
  codeButton_ = AccountPageKit::codeButton(
      Rect(150, 0, 150, 46), 17,
      platform::weakCall(self, &AccountOperationVC_mob::smsBtnClickAction));
  codeBox->addSubview(codeButton_);
  view()->addSubview(codeBox);

  view()->addSubview(AccountPageKit::actionButton(
      Rect(90, 220, 140, 40), kSubmitTitle, Skin::accent(),
      platform::weakCall(self, &AccountOperationVC_mob::upBtnClickAction)));
}

bool AccountOperationVC_mob::numberIsUsable() {
  return AccountPageKit::checkMobile(mobileNumField_->text(), kNoMobileText);
}

void AccountOperationVC_mob::smsBtnClickAction(platform::Control&) {
  // The keyboard is closed before the number is checked, so nothing typed is still pending when
  // the check runs.
  mobileNumField_->resignFirstResponder();
  // The code button is passed on so the reply callbacks built in getSMSFromServerWithBtn can act
  // on it.
  if (numberIsUsable()) getSMSFromServerWithBtn(codeButton_);
}

void AccountOperationVC_mob::getSMSFromServerWithBtn(
    const std::shared_ptr<platform::Button>& button) {
  const Events& mode = events(isFirstBandMob_);
  trackEvent(mode.codeId, mode.codeLabel);
  auto self = sharedAs<AccountOperationVC_mob>();
  // codeReplies builds the success and failure callbacks from the page, the button, the extra
  // success step below and the taken-number alert. Both callbacks are moved into the request.
  auto replies = AccountPageKit::codeReplies(
      self, button,
      [self](const Json& content) {
        // The code goes to this number: it cannot change any more.
        self->mobileNumField_->setUserInteractionEnabled(false);
        // A reply without "bid" leaves 0, and bindMobile later sends whatever `bid_` holds.
        self->bid_ = static_cast<int>(platform::jsonInteger(content, "bid").value_or(0));
      },
      kMobileTakenText);
  AFNetWorkTool::sharedClient().getSMSWithPhone(mobileNumField_->text(), std::move(replies.success),
                                                std::move(replies.failure), false);
}

void AccountOperationVC_mob::upBtnClickAction(platform::Control&) {
  smsField_->resignFirstResponder();
  // The code is checked only after the number passes, and the binding request starts only when
  // both pass.
  if (numberIsUsable() && AccountPageKit::checkCode(smsField_->text())) bindMobile();
}

void AccountOperationVC_mob::bindMobile() {
  const Events& mode = events(isFirstBandMob_);
  trackEvent(mode.bindId, mode.bindLabel);
  spinner_.show(kBindingText, *view());

  auto self = sharedAs<AccountOperationVC_mob>();
  // The number is copied now, so the reply and the success page use the number as submitted.
  const std::string number = mobileNumField_->text();
  AFNetWorkTool::sharedClient().checkSMSWithBid(
      bid_, AccountPageKit::codeValue(smsField_->text()),
      [self, number, mode](const Json&, bool ok) {
        // The spinner is hidden first on every path: a rejected code, a confirmed binding, or a
        // failed request.
        self->spinner_.hide();
        if (!ok) {
          ToolForCoding::showHUD(kWrongCodeText, *self->view());
          return;
        }
        trackEvent(mode.boundId, mode.boundLabel);
        // The record update and the page push are handed to showHUD rather than run here.
        ToolForCoding::showHUD(kBoundText, *self->view(), [self, number] {
          auto& defaults = platform::UserDefaults::standard();
          Json baseInfo = defaults.dictionary(SessionRecords::kBaseInfo);
          // If the stored base info is missing or not an object, an empty object is used so the
          // two keys can still be set. Otherwise its other keys are kept.
          if (!baseInfo.is_object()) baseInfo = Json::object();
          baseInfo["IsBindMobile"] = 1;
          baseInfo["Mobile"] = number;
          defaults.set(SessionRecords::kBaseInfo, baseInfo);
          // The updated record is written back before the success page reads it for the nickname.
          defaults.synchronize();
          auto success = platform::make<AccountOperationVC_mob_success>();
          success->setMobNumStr(number);
          pushPage(*self, success);
        });
      },
      [self](const std::string&) {
        self->spinner_.hide();
        ToolForCoding::showHUD(AccountPageKit::kRequestFailedText, *self->view());
      },
      false);
}

void AccountOperationVC_mob::leftBtnAction(platform::BarButtonItem&) {
  // This goes back through returnToBindingStart instead of popping one page.
  AccountPageKit::returnToBindingStart(*this);
}

bool AccountOperationVC_mob::textFieldShouldChangeCharacters(platform::TextField& field,
                                                             platform::TextRange range,
                                                             const std::string& replacement) {
  // The field is identified by address. The number is held to kMobileLength and the code to
  // kCodeLength, and any other field is left unrestricted.
  if (&field == mobileNumField_.get())
    return AccountPageKit::limitLength(field, range, replacement, AccountPageKit::kMobileLength);
  if (&field == smsField_.get())
    return AccountPageKit::limitLength(field, range, replacement, AccountPageKit::kCodeLength);
  return true;
}

bool AccountOperationVC_mob::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void AccountOperationVC_mob::touchesBegan(const std::vector<platform::Touch>& touches) {
  // Any touch on the page closes the keyboard before the touch is passed on.
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

}  // namespace varsk
