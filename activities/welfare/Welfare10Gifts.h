#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/Button.h"

namespace varsk {

// "10周年礼包": the anniversary gift's picture page with one button that claims it through
// "tygift"; the button greys for the day once the gift is claimed.
class Welfare10Gifts : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "10周年礼包";
  static constexpr const char* kActiveImage = "tenGiftbtn1.png";
  static constexpr const char* kClaimedImage = "tenGiftbtn2.png";
  static constexpr const char* kSuccessText = "成功领取10周年礼包*2";
  static constexpr const char* kClaimedBeforeText = "该礼包今日已领取过";
  static constexpr const char* kFailedText = "10周年礼包领取失败";

  const std::string& typeStr() const { return typeStr_; }
  void setTypeStr(std::string typeStr) { typeStr_ = std::move(typeStr); }
  const std::string& myIdStr() const { return myIdStr_; }
  void setMyIdStr(std::string myIdStr) { myIdStr_ = std::move(myIdStr); }
  const std::shared_ptr<platform::Button>& pressBtn() const { return pressBtn_; }

  void viewDidLoad() override;
  void getAppGiftForTen(platform::Control& sender);

 private:
  void showClaimed();

  std::string typeStr_, myIdStr_;
  std::shared_ptr<platform::Button> pressBtn_;
};

}  // namespace varsk
