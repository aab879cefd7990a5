#pragma once

#include <memory>
#include <string>

#include "activities/welfare/ScratchView.h"
#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/ImageView.h"

namespace varsk {

// "app专属礼包" as a scratch card: once the card is open the gift is claimed through "dailyhb"
// and its two awards are written on the card.
class WelfareAppVC : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "app专属礼包";
  static constexpr const char* kHeading = "Varsk盒子每日专属礼包，仅此一家";
  static constexpr const char* kLoadingText = "加载中...";
  static constexpr const char* kSuccessText = "app专属礼包领取成功";
  static constexpr const char* kFailedText = "app专属礼包领取失败";

  const std::string& typeStr() const { return typeStr_; }
  void setTypeStr(std::string typeStr) { typeStr_ = std::move(typeStr); }
  const std::shared_ptr<platform::ImageView>& img_bottom() const { return img_bottom_; }
  const std::shared_ptr<ScratchView>& scratchView() const { return scratchView_; }

  void viewDidLoad() override;
  void thisViewAddSubViews();
  void sendToServerStatus();

 private:
  std::string typeStr_;
  std::shared_ptr<platform::ImageView> img_bottom_;
  std::shared_ptr<ScratchView> scratchView_;
};

}  // namespace varsk
