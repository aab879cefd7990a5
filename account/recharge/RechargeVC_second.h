#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

// The recharge order page: account, amount, voucher and the amount to pay; asks the service
// for a signed order, hands it to the payment app and answers the payment's result.
class RechargeVC_second : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "支付宝钱包充值";
  // The scheme the payment app returns to this application by.
  static constexpr const char* kAppScheme = "dravLarnek";
  static constexpr const char* kDefaultMoney = "100";
  static constexpr const char* kNoVoucherChosen = "未使用";
  static constexpr const char* kNoVoucherOwned = "无可用";
  static constexpr const char* kPayTitle = "确认支付";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void addSubViews();
  // Writes the four row values and computes the amount to pay.
  void refreshData();
  void chkvoucherMethod();
  // Computes the record's discount for the amount and applies it (the first voucher, when the
  // player chose none).
  void findCalcvoucherWithDic(const platform::Json& record);
  void moneyBtnClickAction(platform::Control& sender);
  void selectVouchersBtnClickAction(platform::Control& sender);
  void buyBtnClickAction(platform::Control& sender);
  void alipayWithOrderString(const std::string& orderString);
  void AlipayNotification(const platform::Notification& notification);
  // "TELK", the local time as yyyyMMddHHmmss and 16 random digits.
  static std::string orderIdStr();
  // The value of the order string's `out_trade_no` field, without its quotes; empty when the
  // string has none.
  static std::string orderIdOf(const std::string& orderString);

  // Written by the amount and voucher pages.
  void setMoneyStr(std::string moneyStr) { moneyStr_ = std::move(moneyStr); }
  void setMoney_require(float value) { money_require_ = value; }
  void setMoney_voucher(float value) { money_voucher_ = value; }
  void setTypeId(int typeId) { typeId_ = typeId; }
  void setItemId(int itemId) { itemId_ = itemId; }
  void setVoucherStr(std::string voucherStr) { voucherStr_ = std::move(voucherStr); }
  void setSelect_jiquan(int index) { select_jiquan_ = index; }
  void setRecharge(float recharge) { recharge_ = recharge; }
  // The voucher page marks the voucher as the player's choice, which the page then keeps.
  void setVoucherChosen(bool chosen) { voucherChosen_ = chosen; }

  const std::string& moneyStr() const { return moneyStr_; }
  float recharge() const { return recharge_; }
  float money_require() const { return money_require_; }
  float money_voucher() const { return money_voucher_; }
  int typeId() const { return typeId_; }
  int itemId() const { return itemId_; }
  const std::string& voucherStr() const { return voucherStr_; }
  int select_jiquan() const { return select_jiquan_; }
  const std::vector<platform::Json>& daijinquanAry() const { return daijinquanAry_; }
  const std::string& orderId() const { return orderId_; }
  float firstMoney() const { return firstMoney_; }
  const std::shared_ptr<platform::Label>& lab1() const { return lab1_; }
  const std::shared_ptr<platform::Label>& lab2() const { return lab2_; }
  const std::shared_ptr<platform::Label>& lab3() const { return lab3_; }
  const std::shared_ptr<platform::Label>& lab4() const { return lab4_; }
  const std::shared_ptr<platform::Label>& lab_right_vouch() const { return lab_right_vouch_; }
  const std::shared_ptr<platform::Button>& moneyBtn_jinquan() const { return moneyBtn_jinquan_; }
  const std::shared_ptr<platform::ImageView>& nextImg_jiquan() const { return nextImg_jiquan_; }

 private:
  // The applied voucher's discount was computed for another amount than the one chosen now.
  bool voucherIsStale() const;
  void applyVoucher(const platform::Json& record, float money, float discount, int index);
  void clearVoucher(int index);
  // The voucher the player chose on the voucher page, computed again for the current amount.
  void recalcChosenVoucher(const platform::Json& record, int index);

  std::string moneyStr_ = kDefaultMoney;
  float recharge_ = 0;
  float money_require_ = 0;
  float money_voucher_ = 0;
  int typeId_ = 0;
  int itemId_ = 0;
  std::string voucherStr_ = kNoVoucherChosen;
  int select_jiquan_ = 0;
  std::vector<platform::Json> daijinquanAry_;
  bool voucherChosen_ = false;
  std::string orderId_;
  // The discount the last order was asked with.
  float orderDiscount_ = 0;
  float firstMoney_ = 0;
  std::shared_ptr<platform::Label> lab1_, lab2_, lab3_, lab4_;
  std::shared_ptr<platform::Label> lab_right_vouch_;
  std::shared_ptr<platform::Button> moneyBtn_jinquan_;
  std::shared_ptr<platform::ImageView> nextImg_jiquan_;
  platform::Subscription alipayObserver_;
};

}  // namespace varsk
