#pragma once

#include <string>

#include "home/mine/SharePageVC.h"

namespace varsk {

// "开心一刻": the page-view site's list of shareable items. An item's link of the form
// "...from=share|picture|title|link" shares at once instead of opening; other pages share
// themselves with the button.
class HappyShareListVC : public SharePageVC {
 public:
  static constexpr const char* kTitle = "开心一刻";
  // Addresses of the list pages carry this; links that share carry the other.
  static constexpr const char* kListMark = "ShareList";
  static constexpr const char* kShareMark = "from=share";

  // The site's list, for this version of the app.
  static std::string listURL();

  void viewDidLoad() override;

  bool webViewShouldStartLoad(platform::WebView& webView, const platform::URLRequest& request,
                              platform::WebViewNavigationType type) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;

  void leftBtnAction(platform::BarButtonItem& sender) override;
  void rightBtnAction(platform::BarButtonItem& sender) override;

  void shareActionMethodWithImg(const platform::ImagePtr& img);

  bool isSecondH5() const { return isSecondH5_; }
  const std::string& shareURL() const { return shareURL_; }
  const std::string& shareTitle() const { return shareTitle_; }
  const std::string& shareImage() const { return shareImage_; }

 private:
  // The share of the next link: its picture when it names one, else the memoir picture.
  void startShare();

  bool isSecondH5_ = false;
  std::string shareURL_, shareTitle_, shareImage_;
};

}  // namespace varsk
