#pragma once

#include <string>

#include "home/mine/SharePageVC.h"

namespace varsk {

// "Varsk回忆录" at an address its opener gives: a memoir share page, shared like the memoir.
class HappyShareDetailVC : public SharePageVC {
 public:
  const std::string& shareUrlStr() const { return shareUrlStr_; }
  // Before the page loads.
  void setShareUrlStr(std::string url) { shareUrlStr_ = std::move(url); }
  // Kept, not shown.
  const std::string& titleStr() const { return titleStr_; }
  void setTitleStr(std::string title) { titleStr_ = std::move(title); }

  void viewDidLoad() override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void rightBtnAction(platform::BarButtonItem& sender) override;

  void shareActionMethodWithImg(const platform::ImagePtr& img);
  // The whole page as one picture; the share does not use it.
  platform::ImagePtr captureScrollView(platform::ScrollView& scrollView) {
    return captureWholePage(scrollView);
  }

 private:
  std::string shareUrlStr_;
  std::string titleStr_;
};

}  // namespace varsk
