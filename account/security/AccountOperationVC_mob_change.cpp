/*
 * Shows the bound number, masked, with the masked number in red after a grey caption, and a button
 * that opens the old-number step of a change. `mobile_` must be set before viewDidLoad, because
 * the label is built once there and the same number is handed to AccountOperationVC_mob_old.
 */
#include "account/security/AccountOperationVC_mob_change.h"

#include "account/security/AccountOperationVC_mob_old.h"
#include "account/security/AccountPageKit.h"
#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Rect;

constexpr const char* kBoundPrefix = "已绑定手机号：";

}  // namespace

void AccountOperationVC_mob_change::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  view()->setBackgroundColor(Color::whiteColor());
  addSubViews();
}

void AccountOperationVC_mob_change::addSubViews() {
  auto phone = platform::make<platform::ImageView>(Rect(141, 35, 38, 54));
  phone->setImage(platform::Image::named("phone.png"));
  view()->addSubview(phone);

  auto bound = platform::make<platform::Label>(Rect(30, 110, 270, 20));
  ToolForCoding::initWihtLabel(*bound, Color::darkGray(), 16, 1, platform::TextAlignment::Center);
  const std::string prefix = kBoundPrefix;
  platform::AttributedString text(prefix + AccountPageKit::maskBoundMobile(mobile_),
                                  {.foregroundColor = Color::darkGray()});
  // Attribute ranges count UTF-16 units, not bytes. The seven-character caption gives 7 here,
  // where its UTF-8 length would be 21.
  const std::size_t numberAt = platform::utf16Length(prefix);
  // The red range runs from the end of the caption to the end of the text, so it covers exactly
  // the masked number.
  text.addAttributes({.foregroundColor = Color::red()}, numberAt, text.length() - numberAt);
  bound->setAttributedText(std::move(text));
  view()->addSubview(bound);

  view()->addSubview(AccountPageKit::actionButton(
      Rect(70, 160, 180, 50), kChangeTitle, Skin::accent(),
      platform::weakCall(sharedAs<AccountOperationVC_mob_change>(),
                         &AccountOperationVC_mob_change::backBtnClickAction)));
}

void AccountOperationVC_mob_change::backBtnClickAction(platform::Control&) {
  auto page = platform::make<AccountOperationVC_mob_old>();
  // The next page needs the bound number, both to show it and to send the code to it.
  page->setMobNumStr(mobile_);
  pushPage(*this, page);
}

}  // namespace varsk
