/*
 * Builds the news tab. viewDidLoad sets the video/news switch as the bar's title view, asks the
 * service for both category lists, and subscribes to media notifications. Each category reply
 * builds its list at listFrame() and hides it unless it matches the switch's current side. A
 * failed reply shows the failure HUD and clears the asking flag, so that viewWillAppear asks
 * again. The asking flags keep a second request from starting while one is on its way. Switch taps
 * show one of the lists that exist, and a media notification pushes a detail page with the item's
 * title and URL.
 */
#include "home/HomeVC_second.h"

#include <vector>

#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/kit/Skin.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "home/news/NewsAndVideoDetailVC.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBar.h"

namespace varsk {

namespace {

using platform::Json;

constexpr int kVideoSide = 0;
constexpr int kNewsSide = 1;
// Subtracted from the screen height, together with the tab bar's height, in listFrame().
constexpr double kNavigationBarsHeight = 64;

// The categories as an array (anything else as none) and their titles under `nameKey`; a
// category without one has an empty title.
std::vector<std::string> titlesOf(const Json& categories, const char* nameKey) {
  std::vector<std::string> titles;
  // Titles keep the array's order, so title i names the category i handed to the list beside it.
  if (categories.is_array())
    for (const auto& category : categories) titles.push_back(platform::jsonText(category, nameKey));
  return titles;
}

// A reply that is not an array still builds a list, just one with no categories.
Json arrayOrEmpty(const Json& value) { return value.is_array() ? value : Json::array(); }

// Only the keys' presence is checked; their values are read later as text.
bool holdsBoth(const Json& item, const char* first, const char* second) {
  return item.is_object() && item.contains(first) && item.contains(second);
}

}  // namespace

void HomeVC_second::viewDidLoad() {
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(Skin::background());
  // Must come before the requests: the arrival handlers read topView_ through showsVideos().
  createTopView();
  createSubViews();
  mediaObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      notifications::kMedia,
      platform::weakCall(sharedAs<HomeVC_second>(), &HomeVC_second::mediaNotificationCenter));
}

void HomeVC_second::viewWillAppear(bool animated) {
  // The base class runs first, then any missing list is asked for.
  platform::ViewController::viewWillAppear(animated);
  // A failed first load must not leave the tab empty for good.
  if (!videoV_ && !askingVideos_) getVideoCategory();
  if (!newsV_ && !askingNews_) getNewsCategory();
}

void HomeVC_second::createTopView() {
  topView_ = platform::make<HomeView_NavigationTop>(platform::Rect(0, 0, 192, 30), kVideoSideImage,
                                                    kNewsSideImage, kNewsSide);
  topView_->setBackgroundColor(Skin::bar());
  topView_->setDelegate(sharedAs<HomeVC_second>());
  navigationItem()->setTitleView(topView_);
}

void HomeVC_second::createSubViews() {
  getVideoCategory();
  getNewsCategory();
}

// The width is fixed at 320. On a 568-point screen the height is 568 - 64 = 504, minus the tab
// bar's height.
platform::Rect HomeVC_second::listFrame() const {
  return platform::Rect(
      0, 0, 320,
      platform::Device::screenHeight() - kNavigationBarsHeight - platform::TabBar::kHeight);
}

bool HomeVC_second::showsVideos() const { return topView_->nowSelect_num() == kVideoSide; }

void HomeVC_second::getVideoCategory() {
  // Set before the request, so that a viewWillAppear during the wait does not ask twice. Both
  // callbacks clear it, whatever the outcome.
  askingVideos_ = true;
  // The callbacks hold the controller until the reply comes back.
  auto self = sharedAs<HomeVC_second>();
  AFNetWorkTool::sharedClient().videoCategoryWithSuccess(
      [self](const Json& content, bool ok) {
        self->askingVideos_ = false;
        // A reply the service marks as not ok takes the same path as a transport error.
        if (ok)
          self->videoCategoriesArrived(content);
        else
          self->categoriesFailed();
      },
      [self](const std::string&) {
        self->askingVideos_ = false;
        self->categoriesFailed();
      },
      true);
}

void HomeVC_second::getNewsCategory() {
  askingNews_ = true;
  auto self = sharedAs<HomeVC_second>();
  AFNetWorkTool::sharedClient().newsCategoryWithSuccess(
      [self](const Json& content, bool ok) {
        self->askingNews_ = false;
        if (ok)
          self->newsCategoriesArrived(content);
        else
          self->categoriesFailed();
      },
      [self](const std::string&) {
        self->askingNews_ = false;
        self->categoriesFailed();
      },
      true);
}

void HomeVC_second::videoCategoriesArrived(const Json& content) {
  // Only reached while videoV_ is empty. viewDidLoad's request sets askingVideos_, so the first
  // viewWillAppear does not duplicate it.
  videoV_ = platform::make<HomeView_video>(listFrame(), titlesOf(content, "categoryName"),
                                           arrayOrEmpty(content));
  videoV_->setBackgroundColor(Skin::background());
  view()->addSubview(videoV_);
  // A list that comes after the player has turned the switch follows it.
  videoV_->setHidden(!showsVideos());
}

void HomeVC_second::newsCategoriesArrived(const Json& content) {
  // News categories sit under "cats". When that key is missing or the reply is not an object, the
  // list gets null, which gives no titles and an empty array.
  const Json cats = content.is_object() && content.contains("cats") ? content["cats"] : Json();
  newsV_ = platform::make<HomeView_news>(listFrame(), titlesOf(cats, "name"), arrayOrEmpty(cats));
  newsV_->setBackgroundColor(Skin::background());
  view()->addSubview(newsV_);
  // The opposite test to the video list's, so exactly one of the two is visible once both exist.
  newsV_->setHidden(showsVideos());
}

// One HUD per failed request, so two failures show it twice.
void HomeVC_second::categoriesFailed() { ToolForCoding::showHUD(kFailedText, *view()); }

void HomeVC_second::navTopSelectActionWithNum(std::int32_t num) {
  // Any other index leaves both lists as they are.
  if (num != kVideoSide && num != kNewsSide) return;
  // A list that has not arrived yet is skipped. When it arrives it reads the switch itself.
  if (videoV_) videoV_->setHidden(num != kVideoSide);
  if (newsV_) newsV_->setHidden(num != kNewsSide);
}

void HomeVC_second::mediaNotificationCenter(const platform::Notification& notification) {
  const Json& item = notification.object;
  std::string title, url;
  // If an item holds both key pairs, the video pair is checked second and wins. If it holds
  // neither, the page is still pushed, with an empty title and URL.
  if (holdsBoth(item, "News_Title", "News_URL")) {
    trackEvent("dravNews", "查看新闻");
    title = platform::jsonText(item, "News_Title");
    url = platform::jsonText(item, "News_URL");
  }
  if (holdsBoth(item, "videoTitle", "videoUrl")) {
    trackEvent("dravVideo", "查看视频");
    title = platform::jsonText(item, "videoTitle");
    url = platform::jsonText(item, "videoUrl");
  }
  auto detail = platform::make<NewsAndVideoDetailVC>();
  detail->setTitleStr(title);
  detail->setUrlStr(url);
  pushPage(*this, detail, true);
}

}  // namespace varsk
