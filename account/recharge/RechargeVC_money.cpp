/*
 * Lets the user choose a recharge amount from fixed buttons or a typed field and hands it back to
 * the order page below it in the stack. A button tap, the done button or the end of an edit sets
 * otherMoney_ and calls backToPreView, which writes the amount into the order page and pops to it.
 * handedBack_ stops a second handback when leaving the page ends the edit again. While the field
 * is edited, a toolbar with a done button floats above the keyboard.
 */
#include "account/recharge/RechargeVC_money.h"

#include "account/recharge/RechargeVC_second.h"
#include "account/recharge/VoucherRecords.h"
#include "account/security/AccountPageKit.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Rect;

// Loaded into btnAry_ in this order; button i carries tag kFirstTag + i.
constexpr const char* kAmounts[] = {"30", "50", "100", "200", "500"};
constexpr std::size_t kMaxTypedLength = 5;
// Typed amounts from kLeast to kMost are accepted; with kMaxTypedLength digits, the largest that
// can be typed is 99999.
constexpr float kLeast = 1;
constexpr float kMost = 100000;
constexpr double kToolbarHeight = 30;

}  // namespace

void RechargeVC_money::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  btnAry_.assign(std::begin(kAmounts), std::end(kAmounts));
  addSubViews();
}

void RechargeVC_money::addSubViews() {
  auto self = sharedAs<RechargeVC_money>();
  for (int i = 0; i < static_cast<int>(btnAry_.size()); ++i) {
    // Three buttons per row: x is 15, 115 or 215, and y is 20 for the first three and 75 after.
    // The five buttons leave the slot at (215, 75) free, and moneyField_ fills it.
    auto button =
        platform::make<platform::Button>(Rect(15 + 100 * (i % 3), i < 3 ? 20 : 75, 90, 45));
    button->setBackgroundColor(Color::whiteColor());
    button->layer().setBorderColor(Color::lightGray());
    button->layer().setBorderWidth(1);
    button->setTitle(btnAry_[static_cast<std::size_t>(i)] + "元");
    button->setTitleColor(Color::darkGray());
    button->titleLabel()->setFont(platform::Font::boldSystem(17));
    button->setTag(kFirstTag + i);
    button->addTarget(platform::kControlEventTouchUpInside,
                      platform::weakCall(self, &RechargeVC_money::moneyBtnClick));
    view()->addSubview(button);
  }

  moneyField_ = platform::make<platform::TextField>(Rect(215, 75, 90, 45));
  moneyField_->setBackgroundColor(Color::whiteColor());
  moneyField_->setTextColor(Color::darkGray());
  moneyField_->setTintColor(Color::darkGray());
  moneyField_->setPlaceholder(kPlaceholder);
  moneyField_->setBorderStyle(platform::TextBorderStyle::None);
  moneyField_->layer().setBorderColor(Color::lightGray());
  moneyField_->layer().setBorderWidth(1);
  moneyField_->setKeyboardType(platform::KeyboardType::NumberPad);
  moneyField_->setReturnKeyType(platform::ReturnKeyType::Done);
  moneyField_->setTextAlignment(platform::TextAlignment::Center);
  moneyField_->setFont(platform::Font::boldSystem(17));
  moneyField_->setClearsOnBeginEditing(false);
  moneyField_->setClearButtonMode(platform::TextFieldViewMode::Never);
  moneyField_->setDelegate(self);
  view()->addSubview(moneyField_);

  toolbar_ =
      platform::make<platform::View>(Rect(0, 0, platform::Device::screenWidth(), kToolbarHeight));
  toolbar_->setBackgroundColor(Color::rgb(247, 247, 247));
  auto done = platform::make<platform::Button>(
      Rect(platform::Device::screenWidth() - 60, 0, 60, kToolbarHeight));
  done->setTitle(kDoneTitle);
  done->setTitleColor(Color::black());
  done->titleLabel()->setFont(platform::Font::boldSystem(17));
  done->addTarget(platform::kControlEventTouchUpInside,
                  platform::weakCall(self, &RechargeVC_money::shareMoney));
  toolbar_->addSubview(done);
}

void RechargeVC_money::moneyBtnClick(platform::Control& sender) {
  // For example, tag 8003 gives index 3, the "200" button; a tag below kFirstTag wraps to a huge
  // index, which the check below rejects.
  const auto index = static_cast<std::size_t>(sender.tag() - kFirstTag);
  if (index >= btnAry_.size()) return;
  otherMoney_ = btnAry_[index];
  backToPreView();
}

void RechargeVC_money::backToPreView() {
  if (handedBack_) return;
  // Returns without setting handedBack_ when no order page is found, so a later attempt can still
  // hand back.
  RechargeVC_second* order = VoucherRecords::orderPage(*this);
  if (!order) return;
  // An empty amount falls back to the order page's default.
  if (otherMoney_.empty()) otherMoney_ = RechargeVC_second::kDefaultMoney;
  // Set before popping, because popping ends the field's edit, which calls shareMoney and this
  // method again.
  handedBack_ = true;
  order->setMoneyStr(otherMoney_);
  navigationController()->popToViewController(order, true);
}

void RechargeVC_money::shareMoney() {
  const float amount = VoucherRecords::floatValue(moneyField_->text());
  // For example, "250" is handed back, while "0" or an empty field is rejected: the default is
  // stored and the page stays.
  if (amount >= kLeast && amount <= kMost) {
    otherMoney_ = moneyField_->text();
    backToPreView();
  } else {
    otherMoney_ = RechargeVC_second::kDefaultMoney;
  }
}

bool RechargeVC_money::textFieldShouldBeginEditing(platform::TextField&) {
  // Stands above the keyboard while the field is edited.
  const double keyboardTop = platform::Device::screenHeight() - platform::kKeyboardHeight;
  platform::Point origin = view()->convertPointFromWindow({0, keyboardTop - kToolbarHeight});
  toolbar_->setFrame(Rect(0, origin.y, platform::Device::screenWidth(), kToolbarHeight));
  view()->addSubview(toolbar_);
  return true;
}

bool RechargeVC_money::textFieldShouldChangeCharacters(platform::TextField& field,
                                                       platform::TextRange range,
                                                       const std::string& replacement) {
  // Caps the field at kMaxTypedLength characters.
  return AccountPageKit::limitLength(field, range, replacement, kMaxTypedLength);
}

void RechargeVC_money::textFieldDidEndEditing(platform::TextField&) {
  toolbar_->removeFromSuperview();
  // Any end of editing, whether a tap outside, return or leaving the page, also tries the typed
  // amount.
  shareMoney();
}

bool RechargeVC_money::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void RechargeVC_money::touchesBegan(const std::vector<platform::Touch>&) {
  // Ends editing, which runs textFieldDidEndEditing and so tries the typed amount.
  view()->endEditing(true);
}

void RechargeVC_money::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  // Resigning here removes the toolbar and tries the typed amount one last time; after a handback,
  // handedBack_ keeps that from popping again.
  moneyField_->resignFirstResponder();
}

}  // namespace varsk
