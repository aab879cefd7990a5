/*
 * Gives the modal account web pages their shared layout and exits. addWebView places a coloured
 * strip over the top kStatusBarHeight points and a web view filling the rest of the screen, with
 * the caller's delegate deciding its loads. decodedAddress yields the string that navigations are
 * matched against. closeAfterFailedLoad is the failure path: it shows a toast and then dismisses
 * the page.
 */
#include "account/ModalWebPageKit.h"

#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Device.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace varsk {

std::shared_ptr<platform::WebView> ModalWebPageKit::addWebView(
    platform::ViewController& page, const platform::Color& strip,
    const std::weak_ptr<platform::WebViewDelegate>& delegate) {
  // Both views take the full screen width. The web view starts right under the strip, so on a
  // 568-point-high screen it is 548 points tall.
  const double width = platform::Device::screenWidth();
  auto bar = platform::make<platform::View>(platform::Rect(0, 0, width, kStatusBarHeight));
  bar->setBackgroundColor(strip);
  page.view()->addSubview(bar);

  auto webView = platform::make<platform::WebView>(platform::Rect(
      0, kStatusBarHeight, width, platform::Device::screenHeight() - kStatusBarHeight));
  webView->setBackgroundColor(platform::Color::clear());
  webView->scrollView()->setBounces(false);
  webView->setScalesPageToFit(true);
  webView->setDelegate(delegate);
  page.view()->addSubview(webView);
  return webView;
}

std::string ModalWebPageKit::decodedAddress(const platform::URLRequest& request) {
  // If percent-decoding fails, the raw address is used, so a malformed escape still gets matched
  // and never yields an empty string.
  return Tools::UTF8DecodedString(request.url).value_or(request.url);
}

void ModalWebPageKit::closeAfterFailedLoad(platform::ViewController& page,
                                           const std::string& error) {
  // A cancelled load comes from the next navigation replacing it, so it neither shows the toast
  // nor closes the page.
  if (error == platform::WebView::kCancelledError) return;
  // Needs `page` to be owned by a shared_ptr. The toast callback holds only a weak reference, so a
  // page that is already gone is not kept alive or dismissed.
  std::weak_ptr<platform::ViewController> weak = page.shared_from_this();
  ToolForCoding::showHUD(kLoadFailedText, *page.view(), [weak] {
    if (auto shown = weak.lock()) shown->dismissViewController(true);
  });
}

}  // namespace varsk
