#pragma once

#include <memory>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

namespace varsk {

// The recharge entry: the payment row appears once the recharge types (and with them the
// rebate) have loaded; it leads to the order page.
class RechargeVC_first : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "充值";
  static constexpr const char* kPaymentRowTitle = "支付宝支付";
  static constexpr const char* kPaymentRowNote = "安全快捷";
  static constexpr const char* kReviewNote = "以上奖励均与苹果无关";

  // Points credited per yuan paid; 0 until the recharge types have loaded.
  float recharge() const { return recharge_; }
  // Made with the payment row.
  const std::shared_ptr<platform::Label>& lab_right() const { return lab_right_; }

  void viewDidLoad() override;
  void rechargeFromServer();
  void addSubViews();
  void showAppleView();
  void nextAction(platform::Control& sender);

 private:
  float recharge_ = 0;
  std::shared_ptr<platform::Label> lab_right_;
};

}  // namespace varsk
