#pragma once

#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/Control.h"

namespace varsk {

// Shows the masked bound number and starts a change of it.
class AccountOperationVC_mob_change : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "换绑手机号";
  static constexpr const char* kChangeTitle = "更改绑定手机号";

  // The bound number, set by the opener.
  const std::string& mobile() const { return mobile_; }
  void setMobile(std::string mobile) { mobile_ = std::move(mobile); }

  void viewDidLoad() override;
  void addSubViews();
  // The change button: the old-number step.
  void backBtnClickAction(platform::Control& sender);

 private:
  std::string mobile_;
};

}  // namespace varsk
