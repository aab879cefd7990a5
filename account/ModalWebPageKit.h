#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Color.h"

namespace platform {
class ViewController;
class WebView;
class WebViewDelegate;
struct URLRequest;
}  // namespace platform

namespace varsk {

// What the account pages shown modally over a web site share (the points mall, password
// retrieval): the web view under a strip behind the status bar, the address a navigation is
// judged by, and the way out when a page cannot be loaded, as these pages have no close button
// of their own. Stateless: class operations only.
class ModalWebPageKit {
 public:
  ModalWebPageKit() = delete;

  static constexpr double kStatusBarHeight = 20;
  static constexpr const char* kLoadFailedText = "请求失败，请稍后重试!";

  // Adds the strip (0, 0, screen width, 20) in `strip` and below it a web view to the bottom of
  // the screen: clear, no bouncing, pages scaled to fit, `delegate` deciding its loads.
  static std::shared_ptr<platform::WebView> addWebView(
      platform::ViewController& page, const platform::Color& strip,
      const std::weak_ptr<platform::WebViewDelegate>& delegate);
  // The request's address with its percent escapes replaced (UTF-8); the address as it is
  // when an escape is malformed.
  static std::string decodedAddress(const platform::URLRequest& request);
  // A load that brought no page shows the failure toast over the page, and the page goes once
  // the toast has. A load cut short by the next navigation is not a failure.
  static void closeAfterFailedLoad(platform::ViewController& page, const std::string& error);
};

}  // namespace varsk
