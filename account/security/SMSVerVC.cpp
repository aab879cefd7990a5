/*
 * Drives the new-device check. The page shows the mobile from tmpDic_, requests a code with
 * tmpDic_'s `take`, and keeps the `vid` and `sign` that the code reply brings. The start button
 * checks the typed code and sends it with vid_int_ and signStr_. A good check shows a HUD, then
 * pops back to the screen beneath. Every reply is bound with weakCall, so it needs the page alive.
 * A code must be requested before verifying, or the check goes out with vid 0 and an empty sign.
 */
#include "account/security/SMSVerVC.h"

#include "account/security/AccountPageKit.h"
#include "app/kit/Skin.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kHint = "检测到您当前设备为新设备，请输入短信验证码进行验证";
constexpr const char* kCodeSentText = "验证码发送成功，请注意查收！";
// The service's own words, "发送" twice.
constexpr const char* kCannotSendText = "手机暂时不能发送发送验证码";
constexpr const char* kVerifyingText = "正在验证...";
constexpr const char* kVerifiedText = "验证成功！";

}  // namespace

void SMSVerVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  view()->setBackgroundColor(Color::rgb(239, 239, 244));
  setLeftBtnWithImgName("back.png");
  // Both are reset on each load, so a verification sent before any code reply carries 0 and an
  // empty sign.
  vid_int_ = 0;
  signStr_.clear();
  addSubViews();
}

void SMSVerVC::addSubViews() {
  auto self = sharedAs<SMSVerVC>();
  view()->addSubview(AccountPageKit::hintLabel(kHint));

  auto mobileBox = AccountPageKit::box(Rect(10, 70, 300, 46));
  mobileBox->addSubview(AccountPageKit::boxCaption(Rect(0, 0, 60, 46), "+86"));
  auto mobile = platform::make<platform::Label>(Rect(60, 0, 240, 46));
  ToolForCoding::initWihtLabel(*mobile, Color::black(), 17, 1, platform::TextAlignment::Center);
  // The mobile is shown exactly as the login reply gave it, unmasked.
  mobile->setText(platform::jsonText(tmpDic_, "mobile"));
  mobileBox->addSubview(mobile);
  view()->addSubview(mobileBox);

  auto codeBox = AccountPageKit::box(Rect(10, 130, 300, 46));
  // The page is the field's delegate, which is how textFieldShouldChangeCharacters caps it at six
  // units.
  smsField_ = AccountPageKit::numberField(Rect(0, 0, 150, 46), kCodePlaceholder, self);
  codeBox->addSubview(smsField_);
  codeButton_ = AccountPageKit::codeButton(Rect(150, 0, 150, 46), 17,
                                           platform::weakCall(self, &SMSVerVC::smsBtnClickAction));
  codeBox->addSubview(codeButton_);
  view()->addSubview(codeBox);

  view()->addSubview(
      AccountPageKit::actionButton(Rect(90, 220, 140, 40), kStartTitle, Skin::accent(),
                                   platform::weakCall(self, &SMSVerVC::upBtnClickAction)));
}

void SMSVerVC::smsBtnClickAction(platform::Control&) { getSMSFromServerWithBtn(codeButton_); }

void SMSVerVC::getSMSFromServerWithBtn(const std::shared_ptr<platform::Button>& button) {
  auto self = sharedAs<SMSVerVC>();
  AFNetWorkTool::sharedClient().ndvcWithTake(
      platform::jsonText(tmpDic_, "take"), platform::weakCall(self, &SMSVerVC::codeSent, button),
      platform::weakCall(self, &SMSVerVC::codeNotSent), true);
}

void SMSVerVC::codeSent(const std::shared_ptr<platform::Button>& button, const Json& content,
                        bool ok) {
  if (!ok) {
    // Only the too-often refusal gets a toast; any other refusal returns with nothing shown.
    if (AccountPageKit::replyCode(content) == AccountPageKit::kTooOftenCode)
      platform::Toast::showInfo(kCannotSendText);
    return;
  }
  // The count-down starts only after a code is actually sent.
  ToolForCoding::startTimeWithBtn(button);
  ToolForCoding::showHUD(kCodeSentText, *view());
  // A missing `vid` gives 0 and a missing `sign` gives empty text. A later code reply overwrites
  // both.
  vid_int_ = static_cast<int>(platform::jsonInteger(content, "vid").value_or(0));
  signStr_ = platform::jsonText(content, "sign");
}

void SMSVerVC::codeNotSent(const std::string&) {
  ToolForCoding::showHUD(AccountPageKit::kCodeRequestFailedText, *view());
}

void SMSVerVC::upBtnClickAction(platform::Control&) {
  view()->endEditing(true);
  // Verification starts only when checkCode passes; otherwise its alert is the only response.
  if (AccountPageKit::checkCode(smsField_->text())) verifyNewMobile();
}

void SMSVerVC::verifyNewMobile() {
  // The spinner stays up until checked or checkFailed hides it.
  spinner_.show(kVerifyingText, *view());
  auto self = sharedAs<SMSVerVC>();
  // The code goes out as an integer through codeValue: "012345" is sent as 12345.
  AFNetWorkTool::sharedClient().ndvcWithVid(vid_int_, AccountPageKit::codeValue(smsField_->text()),
                                            signStr_, platform::weakCall(self, &SMSVerVC::checked),
                                            platform::weakCall(self, &SMSVerVC::checkFailed),
                                            false);
}

void SMSVerVC::checked(const Json&, bool ok) {
  spinner_.hide();
  // A refused check hides the spinner and shows nothing else.
  if (!ok) return;
  // The pop runs when the HUD finishes. It is bound weakly, so it is skipped if the page has gone
  // by then.
  ToolForCoding::showHUD(kVerifiedText, *view(),
                         platform::weakCall(sharedAs<SMSVerVC>(), &SMSVerVC::returnToLogin));
}

void SMSVerVC::returnToLogin() {
  // Without a navigation controller nothing happens and the page stays.
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void SMSVerVC::checkFailed(const std::string&) {
  spinner_.hide();
  ToolForCoding::showHUD(AccountPageKit::kRequestFailedText, *view());
}

bool SMSVerVC::textFieldShouldChangeCharacters(platform::TextField& field,
                                               platform::TextRange range,
                                               const std::string& replacement) {
  // Only the code field is capped; any other field's edits go through unchanged.
  if (&field != smsField_.get()) return true;
  return AccountPageKit::limitLength(field, range, replacement, AccountPageKit::kCodeLength);
}

bool SMSVerVC::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void SMSVerVC::touchesBegan(const std::vector<platform::Touch>& touches) {
  // A touch outside the fields closes the keyboard before the base class handles the touch.
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

}  // namespace varsk
