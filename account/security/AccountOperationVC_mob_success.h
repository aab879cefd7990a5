#pragma once

#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/Control.h"

namespace varsk {

// The confirmation after a binding. It has no back button: "返回" leaves the binding flow.
class AccountOperationVC_mob_success : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "绑定手机号";
  static constexpr const char* kReturnTitle = "返回";

  // The newly bound number, set by the opener.
  const std::string& mobNumStr() const { return mobNumStr_; }
  void setMobNumStr(std::string mobNumStr) { mobNumStr_ = std::move(mobNumStr); }

  void viewDidLoad() override;
  void addSubViews();
  // Back to the page that started the binding.
  void backBtnClickAction(platform::Control& sender);

 private:
  std::string mobNumStr_;
};

}  // namespace varsk
