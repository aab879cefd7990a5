/*
 * Shows a web gift page with the player's session appended to its address. viewDidLoad builds the
 * web view, reads the stored session, and loads giftAddress's result only when it parses as a URL.
 * The web view's start callback shows the progress HUD, and its finish and fail callbacks hide it;
 * viewDidLoad and the refresh button each make a fresh HUD before a load.
 */
#include "activities/welfare/WelfareH5VC.h"

#include <algorithm>
#include <cctype>

#include "activities/welfare/WelfareSettings.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Url.h"

namespace varsk {

namespace {

std::string lower(std::string text) {
  // Each byte goes through unsigned char, because std::tolower on a negative char is undefined.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Only the maker's own gift pages may read the player's session ticket.
bool isGiftHost(const std::string& address) {
  const auto url = platform::parseUrl(address);
  // Only http and https addresses qualify; an address that fails to parse gets no ticket.
  if (!url || (url->scheme != "http" && url->scheme != "https")) return false;
  for (const auto& entry : platform::split(Config::shared().string(kWelfareGiftHosts), ",")) {
    const std::string allowed = lower(platform::trim(entry));
    // Entries are trimmed and lowercased, then compared whole with the parsed host, so a subdomain
    // of an allowed host does not match. Empty entries, such as those from a stray comma, are
    // skipped.
    if (!allowed.empty() && allowed == url->host) return true;
  }
  return false;
}

}  // namespace

std::string WelfareH5VC::giftAddress(const std::string& urlStr, const std::string& srvId,
                                     const std::string& ticket, const std::string& version) {
  // The gift pages read the ticket with "*" where Base64 has "+", and the parameters glued on
  // as they stand: right after the address's own "?" when it has one.
  const std::string st =
      isGiftHost(urlStr) ? platform::replaceAll(ticket, "+", "*") : std::string();
  const std::string joint = Tools::checkSubStrWithStr(urlStr, "?") ? "" : "?";
  return urlStr + joint + "srvId=" + srvId + "&st=" + st + "&ver=" + version;
}

void WelfareH5VC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(titleName_);
  setLeftBtnWithImgName("back.png");
  setRightBtnWithImgName("navRefresh.png");
  view()->setBackgroundColor(platform::Color::rgb(239, 239, 244));

  webView_ = platform::make<platform::WebView>(
      platform::Rect(0, 0, 320, platform::Device::screenHeight() - 64));
  webView_->setBackgroundColor(platform::Color::clear());
  webView_->scrollView()->setBounces(false);
  webView_->setScalesPageToFit(true);
  webView_->setDelegate(sharedAs<WelfareH5VC>());
  view()->addSubview(webView_);

  const auto session = platform::UserDefaults::standard().dictionary(SessionRecords::kAppSession);
  platform::URLRequest request;
  request.url = giftAddress(urlStr_, platform::jsonText(session, "srv_id"),
                            platform::jsonText(session, "ST"), platform::Device::appShortVersion());
  // The HUD is made before loading so that webViewDidStartLoad has one to show; the refresh button
  // replaces it the same way.
  hud_ = platform::ProgressHUD::forView(*view());
  // An address that does not parse loads nothing, and the page stays blank with no spinner.
  if (platform::parseUrl(request.url)) webView_->loadRequest(request);
}

void WelfareH5VC::rightBtnAction(platform::BarButtonItem&) {
  hud_ = platform::ProgressHUD::forView(*view());
  webView_->reload();
}

void WelfareH5VC::webViewDidStartLoad(platform::WebView&) {
  ToolForCoding::showHUDAndHUD(kLoadingText, *view(), hud_);
}

void WelfareH5VC::webViewDidFinishLoad(platform::WebView&) {
  // Finish and fail both only hide the HUD; it stays in hud_ until the next load replaces it.
  if (hud_) hud_->hide(true);
}

void WelfareH5VC::webViewDidFailLoad(platform::WebView&, const std::string&) {
  if (hud_) hud_->hide(true);
}

}  // namespace varsk
