/*
 * Runs the window's root screen. viewDidLoad reads the opened flag from user defaults. On the
 * first run it sets the flag and builds a paged guide whose start button presents the tab shell.
 * Later runs show a full-screen splash: either the default picture or a random advert from the
 * stored rows still inside their time window. viewWillAppear starts a timer that fades the splash
 * and presents the shell, unless skip, an advert tap or start acts first. setTabBarVC must be
 * called beforehand, because presentShell does nothing without a shell.
 */
#include "app/shell/FirstOpenVC.h"

#include "app/database/FMDBTool.h"
#include "app/kit/Analytics.h"
#include "app/kit/Notifications.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/AricleView.h"
#include "home/NewsShowVC.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

namespace {

using platform::Json;

constexpr double kPageWidth = 320;
constexpr double kSmallScreenHeight = 480;

// Only a screen exactly 480 points high counts as small. It picks the smaller guide pictures, the
// smaller placeholder and the start button's smaller frame.
bool smallScreen() { return platform::Device::screenHeight() == kSmallScreenHeight; }

std::string placeholderName() { return smallScreen() ? "ads_4.png" : "ads_5.png"; }

}  // namespace

void FirstOpenVC::viewDidLoad() {
  view()->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  newsObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      notifications::kNews,
      platform::weakCall(sharedAs<FirstOpenVC>(), &FirstOpenVC::showNewsNotification));
  adsAry_ = Json::array();

  auto& defaults = platform::UserDefaults::standard();
  // Later runs take the advert path. With no saved base info, or with the kReviewAccount name,
  // isInvalidAd_ holds and only the placeholder shows, which the timer hands over at once.
  if (defaults.string(kOpenedKey) == "1") {
    isOpenAd_ = true;
    Json baseInfo = defaults.dictionary(SessionRecords::kBaseInfo);
    isInvalidAd_ = baseInfo.is_null() || platform::jsonText(baseInfo, "UserName") == kReviewAccount;
    if (isInvalidAd_) {
      showAdvertWithImgType(1);
    } else {
      // Type 2 is asked for only when some row is still live, so showAdvertWithImgType never
      // indexes an empty adsAry_.
      checkAdTimeEnd();
      showAdvertWithImgType(adsAry_.empty() ? 1 : 2);
    }
    return;
  }
  // Marked before the guide shows, so that the guide comes once even if the player leaves.
  defaults.set(kOpenedKey, "1");
  defaults.synchronize();
  trackEvent("dravStartInstall", "App安装");
  isOpenAd_ = false;
  isInvalidAd_ = true;
  addSubViewControllerWithImgNameAry(
      smallScreen() ? std::vector<std::string>{"GuidePage5.png", "GuidePage6.png", "GuidePage7.png",
                                               "GuidePage8.png"}
                    : std::vector<std::string>{"GuidePage1.png", "GuidePage2.png", "GuidePage3.png",
                                               "GuidePage4.png"});
}

void FirstOpenVC::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Only the splash is timed; the guide stays until its start button is pressed.
  if (isOpenAd_) timeUpdateMethod();
}

void FirstOpenVC::checkAdTimeEnd() {
  adsAry_ = Json::array();
  // A row is kept only when its end reads as a date still ahead and its begin is behind. An end
  // equal to now counts as over.
  for (const Json& row : FMDBTool::instance().queryAllAdvert())
    if (compareTimeWithTimeStr1(platform::jsonText(row, "begin"), platform::jsonText(row, "end")))
      adsAry_.push_back(row);
}

bool FirstOpenVC::compareTimeWithTimeStr1(const std::string& begin, const std::string& end) const {
  platform::DateFormatter format(kAdvertDateFormat);
  double now = platform::RunLoop::main().now();
  auto endTime = format.parse(end);
  if (!endTime || !(now < *endTime)) return false;
  // A begin that cannot be read counts as begun.
  auto beginTime = format.parse(begin);
  return !beginTime || now > *beginTime;
}

void FirstOpenVC::timeUpdateMethod() {
  // A placeholder hands over after 0 s; an advert stays kAdvertSeconds (3 s) before timeRun.
  timer_ = platform::ScopedTimer::scheduled(
      isInvalidAd_ ? 0 : kAdvertSeconds, false,
      platform::weakCall(sharedAs<FirstOpenVC>(), &FirstOpenVC::timeRun));
}

void FirstOpenVC::timeRun() {
  auto bg = bgView_;
  std::weak_ptr<FirstOpenVC> weak = sharedAs<FirstOpenVC>();
  // Over kHandOverSeconds (1.5 s) the splash fades to 0.6 alpha and grows to 130%. The completion
  // drops it to 0.3 and presents the shell only if the screen still exists, since it goes through
  // a weak pointer.
  platform::View::animate(
      kHandOverSeconds, 0, platform::kAnimationBeginFromCurrentState,
      [bg] {
        if (!bg) return;
        bg->setAlpha(0.6);
        bg->setBackgroundColor(platform::Color::clear());
        bg->setTransform(platform::AffineTransform::scale(1.3, 1.3));
      },
      [weak, bg](bool) {
        if (bg) bg->setAlpha(0.3);
        if (auto self = weak.lock()) self->presentShell();
      });
}

void FirstOpenVC::showAdvertWithImgType(int type) {
  bgView_ = platform::make<platform::ImageView>(
      platform::Rect(0, 0, platform::Device::screenWidth(), platform::Device::screenHeight()));
  bgView_->setContentMode(platform::ContentMode::ScaleAspectFill);
  bgView_->setBackgroundColor(platform::Color::clear());
  view()->addSubview(bgView_);
  // Any type other than 2 gets the placeholder with touches off, so it has no skip button and no
  // tap.
  if (type != 2) {
    bgView_->setUserInteractionEnabled(false);
    bgView_->setImage(platform::Image::named(placeholderName()));
    return;
  }
  bgView_->setUserInteractionEnabled(true);
  showTimeDetail();
  // The index is a random value in 0..size-1; for example, three live adverts give 0, 1 or 2. It
  // is stored so that a tap opens the same advert that is shown.
  ad_index_ = ToolForCoding::getRandomNumber(0, static_cast<int>(adsAry_.size()) - 1);
  const Json& row = adsAry_[static_cast<std::size_t>(ad_index_)];
  bgView_->setImageWithURL(platform::jsonText(row, "img"),
                           platform::Image::named(placeholderName()));
  // Adverts without a web address get no tap recognizer; they can only be skipped or waited out.
  if (NewsShowVC::isWebAddress(platform::jsonText(row, "url"))) {
    auto tap = std::make_shared<platform::TapGestureRecognizer>(platform::weakCall(
        sharedAs<FirstOpenVC>(), &FirstOpenVC::handleSingleFingerTapEventWithImg));
    tap->setNumberOfTouchesRequired(1);
    tap->setNumberOfTapsRequired(1);
    bgView_->addGestureRecognizer(tap);
  }
}

void FirstOpenVC::showTimeDetail() {
  double width = platform::Device::screenWidth();
  // The 30-point ring at (width-50, 25) lies inside the 50-point skip button at (width-60, 5),
  // which spans x from width-60 to width-10 and y from 5 to 55. A touch on the ring therefore
  // skips.
  auto ring =
      platform::make<AricleView>(platform::Rect(width - 50, 25, 30, 30), platform::Color::red(), 2);
  ring->setBackgroundColor(platform::Color::clear());
  bgView_->addSubview(ring);
  auto skip = platform::make<platform::Button>(platform::Rect(width - 60, 5, 50, 50));
  skip->setBackgroundColor(platform::Color::clear());
  skip->setAccessibilityIdentifier(kSkipButtonId);
  skip->addTarget(platform::kControlEventTouchUpInside,
                  platform::weakCall(sharedAs<FirstOpenVC>(), &FirstOpenVC::startAction));
  bgView_->addSubview(skip);
}

void FirstOpenVC::handleSingleFingerTapEventWithImg(platform::TapGestureRecognizer& recognizer) {
  if (recognizer.numberOfTapsRequired() != 1) return;
  // The timer is stopped first so the timed hand-over does not run while the advert page is up.
  stopTimer();
  if (adsAry_.empty()) return;
  const Json& row = adsAry_[static_cast<std::size_t>(ad_index_)];
  std::string url = platform::jsonText(row, "url");
  auto page = platform::make<NewsShowVC>();
  page->setTitleStr(platform::jsonText(row, "adTxt"));
  page->setUrlStr(url);
  // Only web addresses open a page, and the click is recorded just for those.
  if (!NewsShowVC::isWebAddress(url)) return;
  trackEvent("event_AdClickSuccess", "广告点击");
  page->setTabBarVC(tabBarVC_);
  page->setIsAds(true);
  page->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presentViewController(page, true);
}

void FirstOpenVC::addSubViewControllerWithImgNameAry(const std::vector<std::string>& imgNameAry) {
  double width = platform::Device::screenWidth();
  double height = platform::Device::screenHeight();
  auto count = static_cast<double>(imgNameAry.size());
  setAutomaticallyAdjustsScrollViewInsets(false);
  auto scroll = platform::make<platform::ScrollView>(platform::Rect(0, 0, width, height));
  scroll->setBackgroundColor(platform::Color::whiteColor());
  scroll->setBounces(false);
  scroll->setPagingEnabled(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setContentSize({width * count, height});
  view()->addSubview(scroll);
  for (std::size_t i = 0; i < imgNameAry.size(); ++i) {
    auto page = platform::make<platform::ImageView>(
        platform::Rect(static_cast<double>(i) * kPageWidth, 0, width, height));
    page->setImage(platform::Image::named(imgNameAry[i]));
    scroll->addSubview(page);
  }
  platform::Rect frame = smallScreen() ? platform::Rect(count * kPageWidth - 220, 390, 120, 45)
                                       : platform::Rect(count * kPageWidth - 230, 460, 140, 55);
  auto start = platform::make<platform::Button>(frame);
  start->setBackgroundColor(platform::Color::clear());
  start->setAccessibilityIdentifier(kStartButtonId);
  start->addTarget(platform::kControlEventTouchUpInside,
                   platform::weakCall(sharedAs<FirstOpenVC>(), &FirstOpenVC::startAction));
  scroll->addSubview(start);
}

void FirstOpenVC::startAction() {
  // This is shared by the guide's start button and the splash's skip button. Only the splash has a
  // timer to stop.
  if (isOpenAd_) stopTimer();
  presentShell();
}

void FirstOpenVC::presentShell() {
  // Without a shell set, nothing is presented and this screen stays.
  if (!tabBarVC_) return;
  tabBarVC_->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presentViewController(tabBarVC_, true);
}

void FirstOpenVC::stopTimer() { timer_.reset(); }

void FirstOpenVC::showNewsNotification(const platform::Notification& notification) {
  newsPushShowWithDic(notification.object);
}

void FirstOpenVC::newsPushShowWithDic(const Json& payload) {
  // A page opens only for an object payload whose push_type is newsnotification and whose newsurl
  // is a web address. The title comes from aps.alert, read from an empty object when aps is
  // absent.
  if (!payload.is_object() || platform::jsonText(payload, "push_type") != "newsnotification")
    return;
  std::string url = platform::jsonText(payload, "newsurl");
  if (!NewsShowVC::isWebAddress(url)) return;
  auto page = platform::make<NewsShowVC>();
  page->setTitleStr(platform::jsonText(payload.value("aps", Json::object()), "alert"));
  page->setUrlStr(url);
  page->setTabBarVC(tabBarVC_);
  page->setIsAds(true);
  page->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presentViewController(page, true);
}

}  // namespace varsk
