/*
 * Loads a ranking page from the activity web host into a web view that does not scroll itself,
 * placed in a native scroll view 320 points wide. viewDidLoad builds the scroll view before the
 * web view, because the web view is added to it. The load callbacks show and hide the spinner, and
 * a finished load stretches the web view and the scroll content to the page's height before it
 * adds the share button. Sharing draws the page's top and hands it to the share sheet with the
 * share text, the title and the page's address.
 */
#include "encyclopedia/rank/SortPageVC.h"

#include <algorithm>
#include <vector>

#include "app/kit/Analytics.h"
#include "app/kit/AppSettings.h"
#include "app/kit/PageShare.h"
#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/rank/RankPageSettings.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "shared/Config.h"

namespace varsk {

namespace {

constexpr const char* kBackImage = "back.png";
constexpr double kPageWidth = 320;
constexpr const char* kSavedPng = "tmp12345.png";
constexpr const char* kSavedJpeg = "tmp12345.jpg";
// The index handed to selectFileBasePathNum for the directory of the saved picture.
constexpr int kDocuments = 0;

}  // namespace

const char* const SortPageVC::kShareText = kBoxShareText;

void SortPageVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(Skin::background());
  navigationItem()->setTitle(page_.title);
  setLeftBtnWithImgName(kBackImage);
  createScrollView();
  createWebView();
}

void SortPageVC::didReceiveMemoryWarning() {
  BaseNavigationViewController::didReceiveMemoryWarning();
}

std::string SortPageVC::pageURL() const {
  return "http://" + Config::shared().string(kActivityWebHost) + page_.path;
}

// The screen under the navigation bar.
double SortPageVC::visibleHeight() const {
  return platform::Device::screenHeight() - platform::NavigationBar::kStatusBarHeight -
         platform::NavigationBar::kHeight;
}

void SortPageVC::createScrollView() {
  const double h = visibleHeight();
  // The scroll view starts as tall as the visible area, and its content height is raised only once
  // the page has loaded.
  scrollView_ = platform::make<platform::ScrollView>(platform::Rect(0, 0, kPageWidth, h));
  scrollView_->setBackgroundColor(platform::Color::clear());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(true);
  scrollView_->setBounces(false);
  scrollView_->setClipsToBounds(true);
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(false);
  scrollView_->setContentSize({kPageWidth, h});
  view()->addSubview(scrollView_);
}

void SortPageVC::createWebView() {
  trackEvent(page_.eventId, page_.eventLabel);
  webView_ = platform::make<platform::WebView>(platform::Rect(0, 0, kPageWidth, visibleHeight()));
  webView_->setBackgroundColor(platform::Color::clear());
  webView_->setOpaque(false);
  webView_->setScalesPageToFit(true);
  // The controller takes the load callbacks, which drive the spinner, the height and the share
  // button.
  webView_->setDelegate(sharedAs<SortPageVC>());
  // All scrolling happens in the outer scroll view.
  const auto& inner = webView_->scrollView();
  inner->setBounces(false);
  inner->setScrollEnabled(false);
  inner->setPagingEnabled(true);
  scrollView_->addSubview(webView_);

  // The spinner exists before the load starts: the start is reported as the load begins.
  hud_ = platform::ProgressHUD::forView(*view());

  platform::URLRequest request;
  request.url = pageURL();
  request.cachePolicy = platform::URLRequest::CachePolicy::UseProtocolCachePolicy;
  request.timeoutSeconds = kLoadTimeout;
  webView_->loadRequest(request);
}

void SortPageVC::webViewDidStartLoad(platform::WebView&) {
  // A page a link leads to shows from its top, however far the ranking was scrolled.
  scrollView_->setContentOffset(scrollView_->minimumContentOffset());
  ToolForCoding::showHUDAndHUD(kLoadingText, *view(), hud_);
}

void SortPageVC::webViewDidFinishLoad(platform::WebView& webView) {
  if (hud_) hud_->hide(true);
  // A page shorter than the screen still fills it.
  const double h =
      std::max<double>(ToolForCoding::calculationWebViewHeight(webView), visibleHeight());
  // Only the height changes, so the web view keeps its origin and width, and the scroll content is
  // set to the same height so the whole page can be scrolled.
  platform::Rect frame = webView.frame();
  frame.size.height = h;
  webView.setFrame(frame);
  scrollView_->setContentSize({kPageWidth, h});
  // Sharing is offered only once a page has finished loading. A failed load never adds the button.
  setRightBtnWithImgName(kShareImage);
}

void SortPageVC::webViewDidFailLoad(platform::WebView&, const std::string&) {
  // A failure only hides the spinner: the page keeps its size and no share button is added.
  if (hud_) hud_->hide(true);
}

void SortPageVC::rightBtnAction(platform::BarButtonItem&) {
  auto img = captureScrollView(*scrollView_);
  // Nothing is shared when no picture could be drawn.
  if (!img) return;
  shareActionMethodWithImg(img);
}

platform::ImagePtr SortPageVC::captureScrollView(platform::ScrollView& scrollView) {
  const platform::Point saved = scrollView.contentOffset();
  // The strip is moved to its origin for the drawing and put back afterwards, so the picture is
  // always of the page's top and the player's place is kept.
  scrollView.setContentOffset({0, 0});
  platform::ImagePtr image =
      pagePicture(scrollView, {kSnapshotSide, kSnapshotSide}, kSnapshotScale);
  scrollView.setContentOffset(saved);
  return image;
}

void SortPageVC::shareActionMethodWithImg(const platform::ImagePtr& img) {
  presentPageShare(Config::shared().string(kFirstAnalyticsAppKey), kShareText, img, page_.title,
                   pageURL(),
                   platform::weakCall(sharedAs<SortPageVC>(),
                                      &SortPageVC::didFinishGetUMSocialDataInViewController));
}

void SortPageVC::didFinishGetUMSocialDataInViewController(const platform::ShareResponse&) {}

void SortPageVC::saveImgToLocal(const platform::Image& img) {
  // PNG is tried first; only when it gives no bytes is a full-quality JPEG written, under the .jpg
  // name.
  std::string data = img.pngData();
  const char* file = kSavedPng;
  if (data.empty()) {
    data = img.jpegData(1.0);
    file = kSavedJpeg;
  }
  const std::string path = ToolForCoding::selectFileBasePathNum(kDocuments) + "/" + file;
  ToolForCoding::writeFileToPath(path, data);
  platform::log(path);
}

}  // namespace varsk
