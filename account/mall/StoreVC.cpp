/*
 * Shows the points mall as a modal page logged in with the stored app session. viewDidLoad logs
 * the visit and builds the page. addSubViews makes the strip, the web view and the progress HUD,
 * then loads startURL. The page is its own web view delegate. Each load start shows the HUD, and
 * each finish or failure hides it. A navigation to the close address dismisses the page instead of
 * loading, and a real load failure closes it through the shared toast.
 */
#include "account/mall/StoreVC.h"

#include "account/ModalWebPageKit.h"
#include "account/mall/StorePageSettings.h"
#include "app/kit/Analytics.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"

namespace varsk {

std::string StoreVC::startURL() {
  const auto session = platform::UserDefaults::standard().dictionary(SessionRecords::kAppSession);
  // The mall reads the ticket's "/" and "=" as they stand and "*" as "+".
  const std::string ticket = platform::replaceAll(platform::jsonText(session, "ST"), "+", "*");
  // For ticket "a+b/c=" the query reads "srvId=<id>&st=a*b/c=&ver=<version>". Values missing from
  // the session go in as whatever jsonText returns for them.
  return "http://" + Config::shared().string(kPointsMallWebHost) + kLogOnPath +
         "srvId=" + platform::jsonText(session, "srv_id") + "&st=" + ticket +
         "&ver=" + platform::Device::appShortVersion();
}

void StoreVC::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  trackEvent("dravStore", "积分商城");
  addSubViews();
}

void StoreVC::addSubViews() {
  // A black strip. The page passes itself as the delegate, so the callbacks below receive every
  // navigation.
  webView_ = ModalWebPageKit::addWebView(*this, platform::Color::black(), sharedAs<StoreVC>());
  // Made before the first load starts, which shows it.
  hud_ = platform::ProgressHUD::forView(*view());
  platform::URLRequest request;
  request.url = startURL();
  webView_->loadRequest(request);
}

bool StoreVC::webViewShouldStartLoad(platform::WebView&, const platform::URLRequest& request,
                                     platform::WebViewNavigationType) {
  // Matching runs on the decoded address, so an escaped form of the suffix also counts. Returning
  // false stops that navigation, and the page dismisses itself instead.
  if (!platform::endsWith(ModalWebPageKit::decodedAddress(request), kCloseSuffix)) return true;
  dismissViewController(true);
  return false;
}

void StoreVC::webViewDidStartLoad(platform::WebView&) {
  ToolForCoding::showHUDAndHUD(kLoadingText, *view(), hud_);
}

// Hides the HUD that webViewDidStartLoad showed for this load.
void StoreVC::webViewDidFinishLoad(platform::WebView&) { hud_->hide(true); }

void StoreVC::webViewDidFailLoad(platform::WebView&, const std::string& error) {
  // The HUD goes before the failure toast, so the two are never on screen together.
  hud_->hide(true);
  ModalWebPageKit::closeAfterFailedLoad(*this, error);
}

}  // namespace varsk
