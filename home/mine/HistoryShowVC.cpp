/*
 * Builds the memoir page's address from the stored user name and shows that page in SharePageVC's
 * scroll view. The page is shared with fixed text, a fixed title and the bundled picture. The
 * loaded address ends with kOpenSource, but the shared link does not.
 */
#include "home/mine/HistoryShowVC.h"

#include "app/kit/Analytics.h"
#include "app/kit/MinePageSettings.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Text.h"
#include "platform/ui/NavigationItem.h"
#include "shared/Config.h"

namespace varsk {

namespace {

constexpr const char* kMemoirPath = "/AppShareMemoir?userName=";
constexpr const char* kOpenSource = "&openSource=ios";
constexpr double kFirstWebHeight = 1;

}  // namespace

std::string HistoryShowVC::memoirLink() {
  // The site reads "*" where Base64 has "+".
  const std::string name = platform::replaceAll(Tools::BASE64EncodedString(userName()), "+", "*");
  return "http://" + Config::shared().string(kMemoirWebHost) + kMemoirPath + name;
}

// Only the address this screen loads says where it was opened from. The link that others receive
// comes from memoirLink.
std::string HistoryShowVC::memoirURL() { return memoirLink() + kOpenSource; }

std::string HistoryShowVC::memoirShareText() {
  // An empty user name still yields the text, beginning with its space.
  return userName() + " 斩杀的人头可绕地球三圈，一将功成万骨枯！感谢有你青春不负！";
}

void HistoryShowVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  createScrollViewWithWebView(kFirstWebHeight);
  trackEvent("event_RecordDetail", "战绩详情界面");
  loadPage(memoirURL(), kLoadTimeout);
}

void HistoryShowVC::webViewDidFinishLoad(platform::WebView& webView) {
  if (hud_) hud_->hide(true);
  fitPageAndOfferShare(webView);
}

void HistoryShowVC::rightBtnAction(platform::BarButtonItem&) {
  shareActionMethodWithImg(platform::Image::named(kShareHistoryImage));
}

void HistoryShowVC::shareActionMethodWithImg(const platform::ImagePtr& img) {
  // The share always uses the memoir picture given by rightBtnAction and the link without
  // kOpenSource.
  presentShare(memoirShareText(), img, kShareTitle, memoirLink());
}

}  // namespace varsk
