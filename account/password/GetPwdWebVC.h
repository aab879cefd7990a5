#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace varsk {

// Password retrieval on the user-centre site, shown modally from the login screen. It has no
// close button: the site ends the retrieval by navigating to "telk://back", which closes it.
class GetPwdWebVC : public platform::ViewController, public platform::WebViewDelegate {
 public:
  static constexpr const char* kRetrievePath = "/h5/retrieve";
  static constexpr const char* kBackAddress = "telk://back";

  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  // "http://", the user-centre web host and the retrieval path.
  static std::string retrieveURL();

  void viewDidLoad() override;

  bool webViewShouldStartLoad(platform::WebView& webView, const platform::URLRequest& request,
                              platform::WebViewNavigationType type) override;
  void webViewDidFailLoad(platform::WebView& webView, const std::string& error) override;

 private:
  std::shared_ptr<platform::WebView> webView_;
};

}  // namespace varsk
