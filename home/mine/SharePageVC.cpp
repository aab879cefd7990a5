/*
 * Holds the groundwork shared by the pages that show a web page under the navigation bar and share
 * a picture of it. A subclass builds either a scroll view holding the web view or the web view
 * alone, then calls loadPage. This object is the web view's delegate: a starting load shows the
 * spinner held in hud_ and scrolls back to the top, and a failed load hides it. The subclass's
 * finish handler hides the spinner itself and calls fitPageAndOfferShare, which sizes the web view
 * to its content and shows the share button. presentShare then opens the share sheet with a
 * picture and a link.
 */
#include "home/mine/SharePageVC.h"

#include <algorithm>
#include <vector>

#include "app/kit/AppSettings.h"
#include "app/kit/PageShare.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationBar.h"
#include "shared/Config.h"

namespace varsk {

namespace {

constexpr double kPageWidth = 320;
constexpr const char* kSavedPng = "tmp123.png";
constexpr const char* kSavedJpeg = "tmp123.jpg";
constexpr int kDocuments = 0;

}  // namespace

const char* const SharePageVC::kBoxShareText = varsk::kBoxShareText;

// The result is the screen height less the status bar and navigation bar heights, both platform
// constants.
double SharePageVC::visibleHeight() {
  return platform::Device::screenHeight() - platform::NavigationBar::kStatusBarHeight -
         platform::NavigationBar::kHeight;
}

std::string SharePageVC::userName() {
  return platform::jsonText(
      platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo), "UserName");
}

void SharePageVC::setUpWebView(const platform::Rect& frame) {
  webView_ = platform::make<platform::WebView>(frame);
  webView_->setScalesPageToFit(true);
  webView_->setDelegate(sharedAs<SharePageVC>());
  webView_->setBackgroundColor(platform::Color::clear());
  webView_->setOpaque(false);
}

// The scroll view is fixed at 320 points wide. Its content height stays 0, so nothing scrolls,
// until fitPageAndOfferShare sets the measured page height.
void SharePageVC::createScrollViewWithWebView(double webHeight) {
  scrollView_ =
      platform::make<platform::ScrollView>(platform::Rect(0, 0, kPageWidth, visibleHeight()));
  scrollView_->setBackgroundColor(platform::Color::clear());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setBounces(false);
  scrollView_->setClipsToBounds(true);
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(false);
  scrollView_->setContentSize({kPageWidth, 0});
  view()->addSubview(scrollView_);
  setUpWebView(platform::Rect(0, 0, kPageWidth, webHeight));
  scrollView_->addSubview(webView_);
}

void SharePageVC::createWebView() {
  setUpWebView(platform::Rect(0, 0, kPageWidth, visibleHeight()));
  view()->addSubview(webView_);
}

void SharePageVC::loadPage(const std::string& url, std::optional<double> timeout) {
  platform::URLRequest request;
  request.url = url;
  request.cachePolicy = platform::URLRequest::CachePolicy::UseProtocolCachePolicy;
  // Without a time-out, the request keeps its default value.
  if (timeout) request.timeoutSeconds = *timeout;
  // The start of the load is reported as it begins: the spinner must be there already.
  hud_ = platform::ProgressHUD::forView(*view());
  webView_->loadRequest(request);
}

void SharePageVC::webViewDidStartLoad(platform::WebView&) {
  // The page a link or back leads to shows from its top, however far the last one was scrolled:
  // a shorter one would lie above the screen.
  if (scrollView_) scrollView_->setContentOffset(scrollView_->minimumContentOffset());
  ToolForCoding::showHUDAndHUD(kLoadingText, *view(), hud_);
}

void SharePageVC::webViewDidFailLoad(platform::WebView&, const std::string&) {
  if (hud_) hud_->hide(true);
}

void SharePageVC::fitPageAndOfferShare(platform::WebView& webView) {
  // The measured height is raised to at least the page area. For example, a 300-point page in a
  // 504-point area becomes 504, so a short page still fills the screen.
  const double height =
      std::max<double>(ToolForCoding::calculationWebViewHeight(webView), visibleHeight());
  platform::Rect frame = webView.frame();
  frame.size.height = height;
  webView.setFrame(frame);
  // Only the scroll-view layout has a scroll view; after createWebView, only the web view is
  // resized.
  if (scrollView_) scrollView_->setContentSize({kPageWidth, height});
  setRightBtnWithImgName(kShareButtonImage);
}

platform::ImagePtr SharePageVC::captureWholePage(platform::ScrollView& scrollView) {
  const platform::Size content = scrollView.contentSize();
  // An empty content size gives no picture rather than a zero-sized drawing.
  if (content.width <= 0 || content.height <= 0) return nullptr;
  const platform::Point savedOffset = scrollView.contentOffset();
  const platform::Rect savedFrame = scrollView.frame();
  scrollView.setContentOffset({0, 0});
  // The frame is grown to the whole content so that the drawing covers all of the page, not just
  // the visible part. The frame and the offset are both restored after drawing.
  scrollView.setFrame(platform::Rect(savedFrame.origin, content));
  platform::ImagePtr image = pagePicture(scrollView, content, 1);
  scrollView.setContentOffset(savedOffset);
  scrollView.setFrame(savedFrame);
  return image;
}

void SharePageVC::presentShare(const std::string& text, platform::ImagePtr image,
                               const std::string& title, const std::string& link) {
  // The first argument is the app key read from Config. The share sheet's outcome goes to
  // didFinishGetUMSocialDataInViewController, which does nothing with it.
  presentPageShare(Config::shared().string(kFirstAnalyticsAppKey), text, std::move(image), title,
                   link,
                   platform::weakCall(sharedAs<SharePageVC>(),
                                      &SharePageVC::didFinishGetUMSocialDataInViewController));
}

void SharePageVC::didFinishGetUMSocialDataInViewController(const platform::ShareResponse&) {}

void SharePageVC::saveImgToLocal(const platform::Image& img) {
  std::string data = img.pngData();
  const char* file = kSavedPng;
  // Empty PNG data falls back to JPEG at full quality. Both file names are fixed, so each save
  // overwrites the last one of the same type.
  if (data.empty()) {
    data = img.jpegData(1.0);
    file = kSavedJpeg;
  }
  const std::string path = ToolForCoding::selectFileBasePathNum(kDocuments) + "/" + file;
  ToolForCoding::writeFileToPath(path, data);
  platform::log(path);
}

}  // namespace varsk
