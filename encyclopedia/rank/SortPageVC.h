#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/graphics/Image.h"
#include "platform/services/share/ShareRequest.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

namespace varsk {

// A ranking page of the activity web host, shown whole: the web view is stretched to the
// page's height inside a native scroll view. Once the page has loaded, the share button shares
// a picture of the page's top with a link to it. Sort_first and Sort_second are its two pages.
class SortPageVC : public BaseNavigationViewController, public platform::WebViewDelegate {
 public:
  // What tells the two ranking pages apart.
  struct Page {
    const char* title;
    // On the activity web host.
    const char* path;
    const char* eventId;
    const char* eventLabel;
  };

  static constexpr const char* kLoadingText = "加载中...";
  static constexpr const char* kShareImage = "nav_share.png";
  static constexpr double kLoadTimeout = 60;
  // The shared picture: the top of the page, 320 points square, at scale 2.
  static constexpr double kSnapshotSide = 320;
  static constexpr double kSnapshotScale = 2;
  static const char* const kShareText;

  explicit SortPageVC(Page page) : page_(page) {}

  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;

  void createScrollView();
  void createWebView();

  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoad(platform::WebView& webView, const std::string& error) override;

  void rightBtnAction(platform::BarButtonItem& sender) override;
  // The top 320 x 320 points of the page, wherever it is scrolled to; the scroll position is
  // kept. Nothing when no picture could be drawn.
  platform::ImagePtr captureScrollView(platform::ScrollView& scrollView);
  void shareActionMethodWithImg(const platform::ImagePtr& img);
  // The share sheet's outcome; nothing is done with it.
  void didFinishGetUMSocialDataInViewController(const platform::ShareResponse& response);
  // Writes the picture to Documents as "tmp12345.png" (JPEG as "tmp12345.jpg" when it has no
  // PNG form). The share does not use it.
  void saveImgToLocal(const platform::Image& img);

  // "http://", the activity web host and the page's path: loaded and shared.
  std::string pageURL() const;
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

 private:
  double visibleHeight() const;

  Page page_;
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::shared_ptr<platform::WebView> webView_;
  std::shared_ptr<platform::ProgressHUD> hud_;
};

}  // namespace varsk
