#include "home/news/NewsWebPage.h"

#include "app/toolbox/ToolForCoding.h"

namespace varsk {

void NewsWebPage::addTo(platform::View& pageView, const platform::Rect& frame,
                        const std::string& url, std::weak_ptr<platform::WebViewDelegate> delegate) {
  webView_ = platform::make<platform::WebView>(frame);
  webView_->setBackgroundColor(platform::Color::clear());
  const auto& scroll = webView_->scrollView();
  scroll->setBounces(false);
  scroll->setScrollEnabled(false);
  scroll->setPagingEnabled(true);
  webView_->setScalesPageToFit(true);
  webView_->setDelegate(std::move(delegate));
  pageView.addSubview(webView_);

  platform::URLRequest request;
  request.url = url;
  request.cachePolicy = platform::URLRequest::CachePolicy::UseProtocolCachePolicy;
  request.timeoutSeconds = kLoadTimeout;
  // Made before the load, whose start shows it.
  hud_ = platform::ProgressHUD::forView(pageView);
  webView_->loadRequest(request);
}

void NewsWebPage::reload(platform::View& pageView) {
  // The spinner of a load still running would otherwise stay over the page for good.
  if (hud_ && hud_->isShowing()) hud_->hide(true);
  hud_ = platform::ProgressHUD::forView(pageView);
  if (webView_) webView_->reload();
}

void NewsWebPage::loadStarted(platform::View& pageView) {
  if (hud_) ToolForCoding::showHUDAndHUD(kLoadingText, pageView, hud_);
}

void NewsWebPage::loadEnded() {
  if (hud_) hud_->hide(true);
}

}  // namespace varsk
