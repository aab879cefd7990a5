/*
 * Confirms a finished binding. It shows a round image, a congratulation, the account's nickname
 * taken from the stored base info, and the new number masked in the middle, with the nickname and
 * the number in red. The navigation back button is hidden, so the return button is the way out; it
 * goes back through returnToBindingStart. `mobNumStr_` is set by the binding page before the push,
 * after it has saved the updated base info.
 */
#include "account/security/AccountOperationVC_mob_success.h"

#include "account/security/AccountPageKit.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Rect;

constexpr const char* kCongratulations = "恭喜你，手机绑定成功";
constexpr const char* kAccountBefore = "您的Tolven账号";
constexpr const char* kAccountAfter = "已成功绑定";
constexpr const char* kMobilePrefix = "手机号：";
constexpr double kFontSize = 16;

// A centred line in dark grey with `value` in red between `before` and `after`.
std::shared_ptr<platform::Label> valueLine(const Rect& frame, const std::string& before,
                                           const std::string& value, const std::string& after) {
  auto line = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*line, Color::darkGray(), kFontSize, 1,
                               platform::TextAlignment::Center);
  // The whole text starts dark grey; only the value's range is recoloured, so `before` and `after`
  // keep the grey.
  platform::AttributedString text(before + value + after, {.foregroundColor = Color::darkGray()});
  // Ranges are in UTF-16 units. For the mobile line the four-character prefix gives a start of 4,
  // and the red runs for the masked number's length.
  text.addAttributes({.foregroundColor = Color::red()}, platform::utf16Length(before),
                     platform::utf16Length(value));
  line->setAttributedText(std::move(text));
  return line;
}

}  // namespace

void AccountOperationVC_mob_success::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  // The system back button is hidden; leaving the page goes through the return button instead.
  navigationItem()->setHidesBackButton(true);
  view()->setBackgroundColor(Color::whiteColor());
  addSubViews();
}

void AccountOperationVC_mob_success::addSubViews() {
  auto done = platform::make<platform::ImageView>(Rect(122, 35, 76, 76));
  done->setImage(platform::Image::named("yes.png"));
  // A radius of 38 is half the 76-point side, which together with clipping makes the image a
  // circle.
  done->layer().setCornerRadius(38);
  done->setClipsToBounds(true);
  view()->addSubview(done);

  auto congratulations = platform::make<platform::Label>(Rect(20, 120, 280, 40));
  ToolForCoding::initWihtLabel(*congratulations, Color::rgb(67, 191, 38), kFontSize, 1,
                               platform::TextAlignment::Center);
  congratulations->setText(kCongratulations);
  view()->addSubview(congratulations);

  const auto baseInfo = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
  view()->addSubview(valueLine(Rect(30, 160, 270, 20), kAccountBefore,
                               platform::jsonText(baseInfo, "NickName"), kAccountAfter));
  view()->addSubview(valueLine(Rect(30, 190, 270, 20), kMobilePrefix,
                               AccountPageKit::maskMobileMiddle(mobNumStr_), ""));

  view()->addSubview(AccountPageKit::actionButton(
      Rect(80, 230, 160, 40), kReturnTitle, Color::rgb(231, 198, 65),
      platform::weakCall(sharedAs<AccountOperationVC_mob_success>(),
                         &AccountOperationVC_mob_success::backBtnClickAction)));
}

void AccountOperationVC_mob_success::backBtnClickAction(platform::Control&) {
  // The return goes through the same helper as the binding page's back button.
  AccountPageKit::returnToBindingStart(*this);
}

}  // namespace varsk
