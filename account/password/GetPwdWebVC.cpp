/*
 * Loads the user-centre retrieval page into a web view and closes itself when the site navigates
 * to the back address; failed loads go to the shared closing helper.
 */
#include "account/password/GetPwdWebVC.h"

#include "account/ModalWebPageKit.h"
#include "account/password/PasswordPageSettings.h"
#include "app/toolbox/Tools.h"

namespace varsk {

std::string GetPwdWebVC::retrieveURL() {
  return "http://" + Config::shared().string(kUserCentreWebHost) + kRetrievePath;
}

void GetPwdWebVC::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  webView_ =
      ModalWebPageKit::addWebView(*this, platform::Color::rgb(53, 58, 64), sharedAs<GetPwdWebVC>());
  platform::URLRequest request;
  request.url = retrieveURL();
  webView_->loadRequest(request);
}

bool GetPwdWebVC::webViewShouldStartLoad(platform::WebView&, const platform::URLRequest& request,
                                         platform::WebViewNavigationType) {
  // An address that does not contain the back address loads normally; one that does dismisses the
  // page and is never loaded itself.
  if (!Tools::checkSubStrWithStr(ModalWebPageKit::decodedAddress(request), kBackAddress))
    return true;
  dismissViewController(true);
  return false;
}

void GetPwdWebVC::webViewDidFailLoad(platform::WebView&, const std::string& error) {
  ModalWebPageKit::closeAfterFailedLoad(*this, error);
}

}  // namespace varsk
