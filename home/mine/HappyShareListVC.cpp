/*
 * Loads the page-view site's list in a web view and turns some links into shares instead of
 * navigation. Every request is percent-decoded and checked. A link with the share mark and exactly
 * four "|"-separated parts fills in the picture, title and link, then shares at once. Any other
 * request resets those values and records whether it is a list page. isSecondH5_ then decides both
 * the share button and what back does.
 */
#include "home/mine/HappyShareListVC.h"

#include "app/kit/Analytics.h"
#include "app/kit/MinePageSettings.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/services/images/ImageDownloader.h"
#include "platform/ui/NavigationItem.h"
#include "shared/Config.h"

namespace varsk {

namespace {

constexpr const char* kListPath = "/?id=6766";
// Picture, title and link follow the mark, in this order.
constexpr std::size_t kSharePartCount = 4;

}  // namespace

std::string HappyShareListVC::listURL() {
  return "http://" + Config::shared().string(kPageViewWebHost) + kListPath +
         "&ver=" + platform::Device::appShortVersion();
}

void HappyShareListVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  createWebView();
  trackEvent("event_RecordDetail", "战绩详情界面");
  loadPage(listURL(), std::nullopt);
}

bool HappyShareListVC::webViewShouldStartLoad(platform::WebView&,
                                              const platform::URLRequest& request,
                                              platform::WebViewNavigationType) {
  // The address is decoded so that "|" separators sent as %7C are still found. If decoding fails,
  // the raw address is used.
  const std::string address = platform::percentDecode(request.url).value_or(request.url);
  shareURL_ = address;
  // Cleared on every request, so a share never reuses an earlier link's title or picture.
  shareTitle_.clear();
  shareImage_.clear();
  const bool listPage = address.find(kListMark) != std::string::npos;
  const auto parts = platform::split(address, "|");
  // "x?from=share|pic|Title|link" splits into four parts: parts[0] is the address up to the first
  // "|". Three or five parts mean it is a normal navigation.
  if (address.find(kShareMark) == std::string::npos || parts.size() != kSharePartCount) {
    // isSecondH5_ is set by ordinary navigations only, never by share links.
    isSecondH5_ = listPage;
    return true;
  }
  // A page names the picture: only a web address of one is fetched.
  if (platform::ImageDownloader::isValidURL(parts[1])) shareImage_ = parts[1];
  shareTitle_ = parts[2];
  shareURL_ = parts[3];
  startShare();
  // The page stays where it is, and so does what back does on it.
  return false;
}

void HappyShareListVC::webViewDidFinishLoad(platform::WebView&) {
  if (hud_) hud_->hide(true);
  // List pages get no share button; every other page shares itself through it.
  if (isSecondH5_)
    navigationItem()->setRightBarButtonItem(nullptr);
  else
    setRightBtnWithImgName(kShareButtonImage);
}

void HappyShareListVC::leftBtnAction(platform::BarButtonItem& sender) {
  // A first page that is no list has nothing to go back to: back leaves then too.
  if (!isSecondH5_ && webView_->canGoBack()) {
    webView_->goBack();
    return;
  }
  BaseNavigationViewController::leftBtnAction(sender);
}

void HappyShareListVC::rightBtnAction(platform::BarButtonItem&) {
  view()->endEditing(true);
  startShare();
}

void HappyShareListVC::startShare() {
  // With no picture address, the share is immediate and uses the bundled memoir picture.
  if (shareImage_.empty()) {
    shareActionMethodWithImg(platform::Image::named(kShareHistoryImage));
    return;
  }
  // The callback holds this screen strongly, so the share can still happen after the screen has
  // been closed.
  auto self = sharedAs<HappyShareListVC>();
  platform::ImageDownloader::shared().download(
      shareImage_,
      [self](platform::ImagePtr image, const std::string&, const std::string&, bool finished) {
        // A failed or partial download shares nothing.
        if (image && finished) self->shareActionMethodWithImg(image);
      });
}

void HappyShareListVC::shareActionMethodWithImg(const platform::ImagePtr& img) {
  std::string title = shareTitle_;
  // A button share on a normal page has no stored title, so it takes the page's document title.
  if (title.empty()) title = webView_->stringByEvaluatingJavaScript("document.title");
  presentShare(kBoxShareText, img, title, shareURL_);
}

}  // namespace varsk
