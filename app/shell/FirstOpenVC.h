#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Subscription.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ViewController.h"

namespace platform {
class ImageView;
class TabBarController;
class TapGestureRecognizer;
class Timer;
struct Notification;
}  // namespace platform

namespace varsk {

// The window's root screen: the guide pages on the first run, else a splash (an advert for a
// logged-in player when one is inside its time window, else the default picture); then it
// presents the tab shell for the rest of the process.
class FirstOpenVC : public platform::ViewController {
 public:
  // The review account never sees adverts.
  static constexpr const char* kReviewAccount = "lanternfox58";
  static constexpr const char* kOpenedKey = "isOpened";
  static constexpr const char* kAdvertDateFormat = "yyyy/MM/dd HH:mm:ss";
  static constexpr double kAdvertSeconds = 3;
  static constexpr double kHandOverSeconds = 1.5;
  // Accessibility ids of the two picture-only buttons, for tests and the console.
  static constexpr const char* kStartButtonId = "start";
  static constexpr const char* kSkipButtonId = "skip";

  const std::shared_ptr<platform::TabBarController>& tabBarVC() const { return tabBarVC_; }
  void setTabBarVC(std::shared_ptr<platform::TabBarController> tabBarVC) {
    tabBarVC_ = std::move(tabBarVC);
  }
  const platform::Json& adsAry() const { return adsAry_; }
  const std::shared_ptr<platform::ImageView>& bgView() const { return bgView_; }
  bool isOpenAd() const { return isOpenAd_; }
  bool isInvalidAd() const { return isInvalidAd_; }
  platform::Timer* timer() const { return timer_.get(); }
  int ad_index() const { return ad_index_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void checkAdTimeEnd();
  bool compareTimeWithTimeStr1(const std::string& begin, const std::string& end) const;
  void timeUpdateMethod();
  void timeRun();
  void showAdvertWithImgType(int type);
  void showTimeDetail();
  void handleSingleFingerTapEventWithImg(platform::TapGestureRecognizer& recognizer);
  void addSubViewControllerWithImgNameAry(const std::vector<std::string>& imgNameAry);
  void startAction();
  void showNewsNotification(const platform::Notification& notification);
  void newsPushShowWithDic(const platform::Json& payload);

 private:
  void presentShell();
  void stopTimer();

  std::shared_ptr<platform::TabBarController> tabBarVC_;
  platform::Json adsAry_ = platform::Json::array();
  std::shared_ptr<platform::ImageView> bgView_;
  bool isOpenAd_ = false;
  bool isInvalidAd_ = false;
  platform::ScopedTimer timer_;
  platform::Subscription newsObserver_;
  int ad_index_ = 0;
};

}  // namespace varsk
