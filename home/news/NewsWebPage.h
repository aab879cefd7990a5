#pragma once

#include <memory>
#include <string>

#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

namespace varsk {

// What the two news pages share: a web view that shows a page whole (scaled to fit, neither
// scrolling nor bouncing), loaded with a 60-second time-out, and the spinner "加载中..." over
// the page while a load runs. The page stays the web view's delegate and hands its load
// events on.
class NewsWebPage {
 public:
  static constexpr double kLoadTimeout = 60;
  static constexpr const char* kLoadingText = "加载中...";

  // Adds the web view to `pageView` at `frame` and starts loading `url`.
  void addTo(platform::View& pageView, const platform::Rect& frame, const std::string& url,
             std::weak_ptr<platform::WebViewDelegate> delegate);
  // Loads the page again under a fresh spinner.
  void reload(platform::View& pageView);

  void loadStarted(platform::View& pageView);
  void loadEnded();

  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

 private:
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<platform::ProgressHUD> hud_;
};

}  // namespace varsk
