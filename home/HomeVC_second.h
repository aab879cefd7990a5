#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/widgets/HomeView_NavigationTop.h"
#include "home/news/HomeView_news.h"
#include "home/news/HomeView_video.h"
#include "platform/foundation/JsonFwd.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/ViewController.h"

namespace platform {
struct Notification;
}

namespace varsk {

// The news tab's root: a title switch between videos (left) and news (right) and the two lists
// under the bar, one shown at a time, each built once its categories have arrived. A list whose
// categories could not be had is asked for again when the tab next appears. An item either list
// announces with "MediaNotification" opens on its web page.
class HomeVC_second : public platform::ViewController, public HomeView_NavigationTopDelegate {
 public:
  static constexpr const char* kVideoSideImage = "TopBtn_left.png";
  static constexpr const char* kNewsSideImage = "TopBtn_right.png";
  static constexpr const char* kFailedText = "请求失败，请稍后重试!";

  const std::shared_ptr<HomeView_news>& newsV() const { return newsV_; }
  const std::shared_ptr<HomeView_video>& videoV() const { return videoV_; }
  const std::shared_ptr<HomeView_NavigationTop>& topView() const { return topView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void createTopView();
  void createSubViews();
  void getVideoCategory();
  void getNewsCategory();

  void navTopSelectActionWithNum(std::int32_t num) override;
  void mediaNotificationCenter(const platform::Notification& notification);

 private:
  // Where the lists go: under the bar, above the tab bar.
  platform::Rect listFrame() const;
  void videoCategoriesArrived(const platform::Json& content);
  void newsCategoriesArrived(const platform::Json& content);
  void categoriesFailed();
  bool showsVideos() const;

  std::shared_ptr<HomeView_NavigationTop> topView_;
  std::shared_ptr<HomeView_news> newsV_;
  std::shared_ptr<HomeView_video> videoV_;
  // A category request is on its way.
  bool askingVideos_ = false;
  bool askingNews_ = false;
  platform::Subscription mediaObserver_;
};

}  // namespace varsk
