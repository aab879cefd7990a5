#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

namespace varsk {

// The recharge result: what the paid order brought (from the service's order check), the
// prize-draw note, and the ways back to recharging or to the home or Mine tab.
class RechargeVC_third : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "充值";
  static constexpr const char* kSucceeded = "充值成功";
  static constexpr const char* kAgainTitle = "继续充值";
  static constexpr const char* kHomeTitle = "返回首页";
  static constexpr const char* kLuckyNote = "充值满100元即可获得一次抽奖机会\n百万通宝等你领！";

  void setOrderId(std::string orderId) { orderId_ = std::move(orderId); }
  void setRecharge(float recharge) { recharge_ = recharge; }
  void setMoney_voucher(float value) { money_voucher_ = value; }
  const std::string& orderId() const { return orderId_; }
  float recharge() const { return recharge_; }
  float money_voucher() const { return money_voucher_; }
  const std::shared_ptr<platform::Label>& reslutLab() const { return reslutLab_; }
  const std::shared_ptr<platform::Label>& heading() const { return heading_; }

  void viewDidLoad() override;
  void addSuccressView();
  void addSubBtns();
  void alipayDetail();
  void setValueWithAry(const std::array<std::string, 5>& values);
  void chkluckyMethod();
  void topBtnClickAction(platform::Control& sender);
  void bottomBtnClickAction(platform::Control& sender);

 private:
  std::string orderId_;
  float recharge_ = 0;
  float money_voucher_ = 0;
  std::shared_ptr<platform::Label> heading_;
  std::shared_ptr<platform::Label> reslutLab_;
};

}  // namespace varsk
