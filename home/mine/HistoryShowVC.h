#pragma once

#include <string>

#include "home/mine/SharePageVC.h"

namespace varsk {

// "Varsk回忆录": the player's memoir page of the memoir site, shared with the memoir picture.
class HistoryShowVC : public SharePageVC {
 public:
  static constexpr const char* kTitle = "Varsk回忆录";
  static constexpr const char* kShareTitle = "八年Varsk风雨路，千里相随终不悔";

  // The memoir page of the player in the stored user information, and the link that shares it.
  static std::string memoirURL();
  static std::string memoirLink();
  // The share text of the memoir pages, for the stored player.
  static std::string memoirShareText();

  void viewDidLoad() override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void rightBtnAction(platform::BarButtonItem& sender) override;

  void shareActionMethodWithImg(const platform::ImagePtr& img);
  // The whole page as one picture; the share does not use it.
  platform::ImagePtr captureScrollView(platform::ScrollView& scrollView) {
    return captureWholePage(scrollView);
  }
};

}  // namespace varsk
