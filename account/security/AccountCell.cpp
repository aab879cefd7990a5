/*
 * Builds the account row cell with fixed frames: a bold title at the left, a grey right-aligned
 * status whose frame lies over the right part of the title's, and a switch at the right edge that
 * starts on and hidden. All three are added to the cell itself rather than to its content view.
 * Flipping the switch reaches getValue through the switch's superview, and getValue reports the
 * switch's state to the delegate if it still exists.
 */
#include "account/security/AccountCell.h"

#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Rect;

constexpr double kTitleFontSize = 17;
constexpr double kStatusFontSize = 13;
// Half of the switch's 31-point height, which rounds the grey background to the track's shape.
constexpr double kSwitchCornerRadius = 15.5;

}  // namespace

AccountCell::AccountCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(Color::clear());
  contentView()->setBackgroundColor(Color::clear());
  addSubviews();
}

void AccountCell::addSubviews() {
  lab_left_ = platform::make<platform::Label>(Rect(30, 7, 260, 30));
  ToolForCoding::initWihtLabel(*lab_left_, Color::black(), kTitleFontSize, 1,
                               platform::TextAlignment::Left);
  lab_left_->setFont(platform::Font::boldSystem(kTitleFontSize));

  lab_right_ = platform::make<platform::Label>(Rect(160, 7, 100, 30));
  ToolForCoding::initWihtLabel(*lab_right_, Color::lightGray(), kStatusFontSize, 1,
                               platform::TextAlignment::Right);

  // Must run before addSubview(switch_btn_), because switch_btn_ is null until addAccessoryView
  // creates it.
  addAccessoryView();
  addSubview(lab_left_);
  addSubview(lab_right_);
  addSubview(switch_btn_);
}

void AccountCell::addAccessoryView() {
  switch_btn_ = platform::make<platform::Switch>(Rect(255, 6.5, 51, 31));
  switch_btn_->layer().setCornerRadius(kSwitchCornerRadius);
  switch_btn_->setBackgroundColor(Color::lightGray());
  switch_btn_->setTintColor(Color::lightGray());
  switch_btn_->setThumbTintColor(Color::whiteColor());
  switch_btn_->setOnTintColor(Skin::accent());
  switch_btn_->setOn(true, true);
  switch_btn_->setHidden(true);
  // The cell owns its switch and is made before any pointer to it: the action finds the cell
  // as the switch's superview.
  switch_btn_->addTarget(platform::kControlEventValueChanged, [](platform::Control& sender) {
    if (auto* cell = dynamic_cast<AccountCell*>(sender.superview())) cell->getValue(sender);
  });
}

// The delegate is held weakly, so a flip after the delegate is gone is ignored. The new state is
// read from switch_btn_, not from the sender.
void AccountCell::getValue(platform::Control&) {
  if (auto target = delegate_.lock())
    target->accountCellDelegateMethodWithCell(*this, switch_btn_->isOn());
}

}  // namespace varsk
