#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"

namespace varsk {

// "App专属礼包": the app gift, free once a day through "dailyhb", and three times over for one
// yuan paid in the payment app (outside review mode). The page hears the payment's result
// through "AlipayNotification2" while it is shown.
class WelfareOneYuanVC : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "App专属礼包";
  static constexpr const char* kFreeTitle = "免费领取";
  static constexpr const char* kPaidTitle = "支付1元3倍领取";
  static constexpr const char* kFreeSuccessText = "成功领取25金币和20虎符";
  static constexpr const char* kClaimedBeforeText = "该礼包今日已领取过";
  static constexpr const char* kFreeFailedText = "App专属礼包领取失败";
  static constexpr const char* kGrantedWithoutPaymentText = "1元App专属礼包领取成功";
  static constexpr const char* kOrderFailedText = "支付失败，请稍后重试!";
  static constexpr const char* kLotteryText =
      "1元礼包购买成功\n充值满100还有抽奖机会，百万通宝等你领！";
  static constexpr const char* kPaidGiftText = "成功领取75金币和60虎符";
  static constexpr const char* kReturnScheme = "dravLarnek";
  static constexpr const char* kBoughtTodayCode = "2612";
  static constexpr const char* kGrantedCode = "2613";
  static constexpr const char* kOrderPrefix = "TELK";
  static constexpr int kOrderRandomDigits = 16;

  const std::string& typeStr() const { return typeStr_; }
  void setTypeStr(std::string typeStr) { typeStr_ = std::move(typeStr); }
  const std::string& myIdStr() const { return myIdStr_; }
  void setMyIdStr(std::string myIdStr) { myIdStr_ = std::move(myIdStr); }
  const std::string& orderId() const { return orderId_; }
  const std::shared_ptr<platform::Button>& btn_first() const { return btn_first_; }
  // Null in review mode.
  const std::shared_ptr<platform::Button>& btn_second() const { return btn_second_; }
  bool isShowApple() const { return isShowApple_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void thisViewAddSubViews();
  void getAppGiftForFree(platform::Control& sender);
  void getAppGiftForOneYuan(platform::Control& sender);
  void payForGift();
  void payWithOrderString(const std::string& orderString);
  void paymentResultArrived(const platform::Notification& notification);
  void chkluckyMethod();

  // "TELK", the local time as yyyyMMddHHmmss, and 16 digits from the system's cryptographic
  // generator.
  static std::string orderIdStr();

 private:
  void showToast(const std::string& text);
  void greyFirst();
  void greySecond();
  void markBought();

  std::string typeStr_, myIdStr_, orderId_;
  std::shared_ptr<platform::Button> btn_first_, btn_second_;
  bool isShowApple_ = false;
  platform::Subscription paymentObserver_;
};

}  // namespace varsk
