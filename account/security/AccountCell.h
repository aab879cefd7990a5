#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

class AccountCell;

// Hears of the player flipping a cell's switch.
class AccountCell_delegate {
 public:
  virtual ~AccountCell_delegate() = default;
  // The cell whose switch changed and its new state (true = on).
  virtual void accountCellDelegateMethodWithCell(AccountCell&, bool /*status*/) {}
};

// The row of the account pages: a bold title at the left, a grey status at the right, and an
// on/off switch (hidden until a page shows it) that reports to the delegate.
class AccountCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "AccountCell_ID";

  AccountCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  std::shared_ptr<AccountCell_delegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AccountCell_delegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::shared_ptr<platform::Label>& lab_left() const { return lab_left_; }
  const std::shared_ptr<platform::Label>& lab_right() const { return lab_right_; }
  const std::shared_ptr<platform::Switch>& switch_btn() const { return switch_btn_; }

  void addSubviews();
  void addAccessoryView();
  // The switch's value-changed action.
  void getValue(platform::Control& sender);

 private:
  std::weak_ptr<AccountCell_delegate> delegate_;
  std::shared_ptr<platform::Label> lab_left_, lab_right_;
  std::shared_ptr<platform::Switch> switch_btn_;
};

}  // namespace varsk
