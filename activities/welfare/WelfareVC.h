#pragma once

#include <memory>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"

namespace varsk {

// The daily tiger-tally gift: a scratch card with the prize; once it is scratched open the
// gift is claimed with "AwardGet" and today's row is marked.
class WelfareVC : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "领取福利";
  static constexpr const char* kHeading = "动动手指，福利到手";
  static constexpr const char* kPrizeFormat = "您获得了达人虎符 ×%i";
  static constexpr const char* kReviewPrize = "谢谢惠顾!";
  static constexpr const char* kSuccessText = "今日福利领取成功";
  static constexpr const char* kFailedText = "今日福利领取失败";

  const platform::Json& tmpDic() const { return tmpDic_; }
  void setTmpDic(platform::Json tmpDic) { tmpDic_ = std::move(tmpDic); }
  long long num() const { return num_; }
  void setNum(long long num) { num_ = num; }
  const std::shared_ptr<platform::ImageView>& img_bottom() const { return img_bottom_; }

  void viewDidLoad() override;
  void thisViewAddSubViews();
  void sendToServerStatus();

 private:
  platform::Json tmpDic_ = platform::Json::object();
  long long num_ = 0;
  std::shared_ptr<platform::ImageView> img_bottom_;
};

}  // namespace varsk
