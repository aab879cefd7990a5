#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/graphics/Image.h"
#include "platform/services/share/ShareRequest.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

namespace varsk {

// What the battle-record, memoir and share-list pages have in common: a page of one of the
// maker's sites under the navigation bar with its loading spinner, and the share of a picture
// with a title and a link to WeChat chats, WeChat moments, QQ and Qzone.
class SharePageVC : public BaseNavigationViewController, public platform::WebViewDelegate {
 public:
  static constexpr const char* kBackImage = "back.png";
  static constexpr const char* kShareButtonImage = "nav_share.png";
  static constexpr const char* kLoadingText = "加载中...";
  // The picture the memoir pages share, and the share-list page when a link names none.
  static constexpr const char* kShareHistoryImage = "share_history.png";
  static constexpr double kLoadTimeout = 60;
  // The box's own share text.
  static const char* const kBoxShareText;

  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

  // The spinner shows, and the screen's scroll view goes back to its top for the page to come.
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFailLoad(platform::WebView& webView, const std::string& error) override;

  // The share sheet's outcome; nothing is done with it.
  void didFinishGetUMSocialDataInViewController(const platform::ShareResponse& response);
  // Writes the picture to Documents as "tmp123.png" ("tmp123.jpg" when it has no PNG form) and
  // logs where.
  void saveImgToLocal(const platform::Image& img);

 protected:
  // The screen below the navigation bar.
  static double visibleHeight();
  // A scroll view over the page area holding the web view, which starts `webHeight` tall.
  void createScrollViewWithWebView(double webHeight);
  // The web view alone over the page area.
  void createWebView();
  // Loads the address (the platform's time-out when none is given); the spinner shows while a
  // page loads.
  void loadPage(const std::string& url, std::optional<double> timeout);
  // The web view stretched to its page, never shorter than the page area, then the share
  // button.
  void fitPageAndOfferShare(platform::WebView& webView);
  // The whole page in the scroll view as one picture at scale 1, wherever it is scrolled to.
  platform::ImagePtr captureWholePage(platform::ScrollView& scrollView);
  // The share sheet over this screen: `text` and `image` for every platform, and per platform
  // the title and link (QQ as a link card, the WeChat platforms as web-page cards).
  void presentShare(const std::string& text, platform::ImagePtr image, const std::string& title,
                    const std::string& link);
  // `UserName` of the stored user information.
  static std::string userName();

  std::shared_ptr<platform::ScrollView> scrollView_;
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<platform::ProgressHUD> hud_;

 private:
  void setUpWebView(const platform::Rect& frame);
};

}  // namespace varsk
