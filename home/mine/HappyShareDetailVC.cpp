/*
 * Shows a memoir share page at the address its opener sets and shares it. The share uses
 * HistoryShowVC's text, title and memoir picture, but the link is this page's own address.
 * Loading, fitting and sharing come from SharePageVC.
 */
#include "home/mine/HappyShareDetailVC.h"

#include "app/kit/Analytics.h"
#include "home/mine/HistoryShowVC.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {
constexpr double kFirstWebHeight = 1;
}  // namespace

void HappyShareDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(HistoryShowVC::kTitle);
  setLeftBtnWithImgName(kBackImage);
  createScrollViewWithWebView(kFirstWebHeight);
  trackEvent("event_RecordDetail", "战绩详情界面");
  // shareUrlStr_ is read once here, so it has to be set before the view loads.
  loadPage(shareUrlStr_, kLoadTimeout);
}

void HappyShareDetailVC::webViewDidFinishLoad(platform::WebView& webView) {
  if (hud_) hud_->hide(true);
  fitPageAndOfferShare(webView);
}

void HappyShareDetailVC::rightBtnAction(platform::BarButtonItem&) {
  // The share always uses the bundled memoir picture, not a capture of the page.
  shareActionMethodWithImg(platform::Image::named(kShareHistoryImage));
}

void HappyShareDetailVC::shareActionMethodWithImg(const platform::ImagePtr& img) {
  presentShare(HistoryShowVC::memoirShareText(), img, HistoryShowVC::kShareTitle, shareUrlStr_);
}

}  // namespace varsk
