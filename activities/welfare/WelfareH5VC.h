#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"

namespace varsk {

// A welfare gift that lives on the web: the gift's address in a web view, with the service id,
// the login ticket and the app's version appended when the address is on one of the maker's
// hosts (kWelfareGiftHosts), and the loading spinner; the right button reloads.
class WelfareH5VC : public BaseNavigationViewController, public platform::WebViewDelegate {
 public:
  static constexpr const char* kLoadingText = "加载中...";

  const std::string& titleName() const { return titleName_; }
  void setTitleName(std::string titleName) { titleName_ = std::move(titleName); }
  const std::string& urlStr() const { return urlStr_; }
  void setUrlStr(std::string urlStr) { urlStr_ = std::move(urlStr); }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

  void viewDidLoad() override;
  void rightBtnAction(platform::BarButtonItem& sender) override;
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoad(platform::WebView& webView, const std::string& error) override;

  // The address the page loads for a gift address: the session's service id and ticket and
  // the app's version appended as they stand. The ticket goes only to http or https addresses
  // on the maker's hosts; any other address gets an empty one.
  static std::string giftAddress(const std::string& urlStr, const std::string& srvId,
                                 const std::string& ticket, const std::string& version);

 private:
  std::string titleName_, urlStr_;
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<platform::ProgressHUD> hud_;
};

}  // namespace varsk
