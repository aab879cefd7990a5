#pragma once

#include <memory>
#include <string>

#include "activities/welfare/ScratchView.h"
#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/services/share/ShareRequest.h"
#include "platform/ui/ImageView.h"

namespace varsk {

// What the two festival red-packet pages share: the poster with the event's dates and rules, a
// scratch card whose opening claims the packet with "2016hongbao", the amounts written on the
// card, and the share of the event to WeChat and QQ. Each twin says what differs.
class YearRedPacketVC : public BaseNavigationViewController {
 public:
  static constexpr const char* kDateLine = "即日起至2016年2月29日";
  static constexpr const char* kShareImage = "vrkYearBao.png";
  static constexpr const char* kShareText =
      "喜迎新年，Varsk红包相送！时间金币，达人虎符！每日登录即可领取！";
  static constexpr const char* kShareTitle = "喜迎新年，Varsk红包相送！金币虎符，登录即送！";
  static constexpr const char* kGrantedText = "领取成功";
  static constexpr const char* kClaimedBeforeText = "今日红包已领取过";
  static constexpr const char* kTooFewGamesText = "至少玩10局游戏才能领取红包";
  static constexpr const char* kFailedText = "领取失败";

  const platform::Json& tmpDic() const { return tmpDic_; }
  void setTmpDic(platform::Json tmpDic) { tmpDic_ = std::move(tmpDic); }
  const std::shared_ptr<platform::ImageView>& bgImgView() const { return bgImgView_; }
  std::shared_ptr<ScratchView> scratchView() const { return scratchView_.lock(); }

  void viewDidLoad() override;
  void createScrollView();
  void sendToServerStatus();
  void rightBtnAction(platform::BarButtonItem& sender) override;
  void shareActionMethodWithImg(platform::ImagePtr image);
  void didFinishGetUMSocialDataInViewController(const platform::ShareResponse& response);

  // The event's page on the page-view site.
  static std::string shareLink();

 protected:
  struct Look {
    const char* title;
    int packetType;
    const char* packetPicture;
    const char* promise;
    double promiseFontSize;
    const char* rules;
    const char* prizePicture;
  };
  virtual const Look& look() const = 0;
  // Writes the granted amounts of `message` on the open card.
  virtual void writeAmounts(ScratchView& card, const std::string& message) const = 0;

 private:
  platform::Json tmpDic_ = platform::Json::object();
  std::shared_ptr<platform::ImageView> bgImgView_;
  std::weak_ptr<ScratchView> scratchView_;
};

}  // namespace varsk
