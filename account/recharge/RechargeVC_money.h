#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace varsk {

// The amount choice: five fixed amounts or one typed in (1 to 99999 yuan); hands the amount to
// the order page and returns to it.
class RechargeVC_money : public BaseNavigationViewController, public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "选择充值金额";
  static constexpr const char* kPlaceholder = "其它金额";
  static constexpr const char* kDoneTitle = "确定";
  static constexpr int kFirstTag = 8000;

  const std::vector<std::string>& btnAry() const { return btnAry_; }
  const std::shared_ptr<platform::TextField>& moneyField() const { return moneyField_; }
  const std::string& otherMoney() const { return otherMoney_; }
  // The bar above the keyboard while the field is edited.
  const std::shared_ptr<platform::View>& toolbar() const { return toolbar_; }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void addSubViews();
  void moneyBtnClick(platform::Control& sender);
  void backToPreView();
  void shareMoney();

  bool textFieldShouldBeginEditing(platform::TextField& field) override;
  bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;
  void textFieldDidEndEditing(platform::TextField& field) override;
  bool textFieldShouldReturn(platform::TextField& field) override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;

 private:
  std::vector<std::string> btnAry_;
  std::shared_ptr<platform::TextField> moneyField_;
  std::shared_ptr<platform::View> toolbar_;
  std::string otherMoney_;
  // Set once the page has handed its amount back: ending the edit on the way out hands
  // nothing back again.
  bool handedBack_ = false;
};

}  // namespace varsk
