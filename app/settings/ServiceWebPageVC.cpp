/*
 * Loads a page of the configured service host into a 320-wide web view. The web view's delegate
 * callbacks drive a progress HUD, which shows when loading starts and hides when loading finishes
 * or fails.
 */
#include "app/settings/ServiceWebPageVC.h"

#include "app/service/ServiceSettings.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "shared/Config.h"

namespace varsk {

void ServiceWebPageVC::addWebView(const std::string& path, const platform::Color& background,
                                  bool opaque) {
  webView_ = platform::make<platform::WebView>(
      platform::Rect(0, 0, 320, platform::Device::screenHeight() - 64));
  webView_->setBackgroundColor(background);
  webView_->setOpaque(opaque);
  webView_->setDelegate(sharedAs<ServiceWebPageVC>());
  const auto& scroll = webView_->scrollView();
  scroll->setBounces(false);
  scroll->setScrollEnabled(false);
  scroll->setPagingEnabled(true);
  webView_->setScalesPageToFit(true);
  view()->addSubview(webView_);

  hud_ = platform::ProgressHUD::forView(*view());

  platform::URLRequest request;
  request.url = Config::shared().string(kServiceBaseUrl) + path;
  request.cachePolicy = platform::URLRequest::CachePolicy::UseProtocolCachePolicy;
  request.timeoutSeconds = kLoadTimeout;
  webView_->loadRequest(request);
}

void ServiceWebPageVC::webViewDidStartLoad(platform::WebView&) {
  // The check covers callbacks that arrive before addWebView has created the HUD.
  if (hud_) ToolForCoding::showHUDAndHUD(kLoadingText, *view(), hud_);
}

void ServiceWebPageVC::webViewDidFinishLoad(platform::WebView&) {
  if (hud_) hud_->hide(true);
}

void ServiceWebPageVC::webViewDidFailLoad(platform::WebView&, const std::string&) {
  if (hud_) hud_->hide(true);
}

}  // namespace varsk
