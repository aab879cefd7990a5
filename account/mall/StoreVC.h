#pragma once

#include <memory>
#include <string>

#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace varsk {

// The points mall, a web site logged in with the app session, shown modally from the home
// tab. It has no native controls: the site closes it by navigating to an address that ends in
// "JSCallBackToAppCommand".
class StoreVC : public platform::ViewController, public platform::WebViewDelegate {
 public:
  static constexpr const char* kLogOnPath = "/Account/LogOn?";
  static constexpr const char* kCloseSuffix = "JSCallBackToAppCommand";
  static constexpr const char* kLoadingText = "加载中...";

  // "http://", the points-mall web host, the log-on path and the query srvId, st and ver from
  // the app session: the ticket with every "+" written "*", as the mall reads it, and each
  // value percent-encoded so that the ticket's "/" and "=" stay inside its field.
  static std::string startURL();

  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

  void viewDidLoad() override;
  void addSubViews();

  bool webViewShouldStartLoad(platform::WebView& webView, const platform::URLRequest& request,
                              platform::WebViewNavigationType type) override;
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoad(platform::WebView& webView, const std::string& error) override;

 private:
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<platform::ProgressHUD> hud_;
};

}  // namespace varsk
