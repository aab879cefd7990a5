#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"

namespace varsk {

// A page of the service host shown whole in a web view that neither scrolls nor bounces, with
// the spinner "加载中..." while it loads. The questions pages derive from it.
class ServiceWebPageVC : public BaseNavigationViewController, public platform::WebViewDelegate {
 public:
  static constexpr const char* kLoadingText = "加载中...";
  static constexpr double kLoadTimeout = 60;

  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoad(platform::WebView& webView, const std::string& error) override;

 protected:
  // Adds the web view, loading the service host's address followed by `path`, and the spinner.
  void addWebView(const std::string& path, const platform::Color& background, bool opaque);

 private:
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<platform::ProgressHUD> hud_;
};

}  // namespace varsk
