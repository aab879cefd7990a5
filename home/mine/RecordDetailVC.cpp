/*
 * Shows the logged-in player's record page in a web view inside a scroll view, at an address built
 * from the stored user information. viewDidLoad builds the views and starts the load. Each
 * navigation records whether its address carries the second-level mark, so the back button steps
 * the web view back instead of leaving the screen. A finished load hides the spinner, stretches
 * the page and offers the share button, which shares a square cut from the page's top along with
 * the record's link.
 */
#include "home/mine/RecordDetailVC.h"

#include "app/kit/Analytics.h"
#include "app/kit/MinePageSettings.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shared/Config.h"

namespace varsk {

namespace {

constexpr const char* kRecordPath = "/scorewebapp/score/index?";
constexpr double kFirstWebHeight = 1;

}  // namespace

// The stored information is read on every call, so the address follows the user as stored now. A
// missing level counts as 0, and a missing id leaves that field empty. For level 3 the key's text
// is the access text, then "|", the id, "|3|".
std::string RecordDetailVC::recordURL() {
  const auto info = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
  const long long level = platform::jsonInteger(info, "level").value_or(0);
  const std::string text = Config::shared().string(kRecordAccessText) + "|" +
                           platform::jsonText(info, "UserId") + "|" + std::to_string(level) + "|";
  // The key's Base64 characters go into the address as they are.
  return "http://" + Config::shared().string(kScoreWebHost) + kRecordPath +
         "key=" + Tools::BASE64EncodedString(text);
}

void RecordDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  // The web view starts 1 point tall; fitPageAndOfferShare sets its real height once the page has
  // loaded.
  createScrollViewWithWebView(kFirstWebHeight);
  loadWebPage();
}

void RecordDetailVC::loadWebPage() {
  trackEvent("event_RecordDetail", "战绩详情界面");
  loadPage(recordURL(), kLoadTimeout);
}

bool RecordDetailVC::webViewShouldStartLoad(platform::WebView&, const platform::URLRequest& request,
                                            platform::WebViewNavigationType) {
  // The address is decoded so that a percent-encoded mark still matches; if decoding fails, the
  // raw address is searched. Every load sets the flag again, so a page without the mark clears it.
  const std::string address = platform::percentDecode(request.url).value_or(request.url);
  isSecondH5_ = address.find(kSecondLevelMark) != std::string::npos;
  return true;
}

void RecordDetailVC::webViewDidFinishLoad(platform::WebView& webView) {
  if (hud_) hud_->hide(true);
  fitPageAndOfferShare(webView);
}

void RecordDetailVC::leftBtnAction(platform::BarButtonItem& sender) {
  if (isSecondH5_) {
    // The flag is cleared so that a later tap leaves the screen, unless a page loaded after going
    // back sets it again.
    isSecondH5_ = false;
    webView_->goBack();
    return;
  }
  BaseNavigationViewController::leftBtnAction(sender);
}

void RecordDetailVC::rightBtnAction(platform::BarButtonItem&) {
  if (auto img = captureScrollView(*scrollView_)) shareActionMethodWithImg(img);
}

platform::ImagePtr RecordDetailVC::captureScrollView(platform::ScrollView& scrollView) {
  // The offset is moved to the top so that the picture always shows the page's top, whatever the
  // scroll position. The saved offset is put back afterwards.
  const platform::Point saved = scrollView.contentOffset();
  scrollView.setContentOffset({0, 0});
  platform::ImagePtr image;
  {
    // 320 x 355 points at scale 2 gives 640 x 710 pixels. The crop from pixel row 70 with side 640
    // ends at row 710, exactly the bottom edge.
    platform::BitmapContext context({kCaptureWidth, kCaptureHeight}, kCaptureScale, false);
    scrollView.renderInContext(context);
    image = context.makeImage();
  }
  scrollView.setContentOffset(saved);
  // When nothing could be drawn, nothing is shared: rightBtnAction only shares a non-null picture.
  if (!image || image->isEmpty()) return nullptr;
  return getSubImage(*image, platform::Rect(0, kShareCropTop, kShareSide, kShareSide));
}

platform::ImagePtr RecordDetailVC::getSubImage(const platform::Image& image,
                                               const platform::Rect& rect) {
  return image.cropped(rect);
}

void RecordDetailVC::shareActionMethodWithImg(const platform::ImagePtr& img) {
  // The link is the record address built afresh, and the title starts with the stored user name.
  presentShare(kBoxShareText, img, userName() + "战绩详情 击杀敌将数能绕地球两圈", recordURL());
}

}  // namespace varsk
