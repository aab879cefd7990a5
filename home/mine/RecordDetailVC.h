#pragma once

#include <string>

#include "home/mine/SharePageVC.h"
#include "platform/graphics/Geometry.h"

namespace varsk {

// "战绩详情": the logged-in player's battle record, a page of the score site addressed by a key
// that names the player, shared as a square picture of the page's top with a link to it.
class RecordDetailVC : public SharePageVC {
 public:
  static constexpr const char* kTitle = "战绩详情";
  // Addresses of the record's second-level pages carry this.
  static constexpr const char* kSecondLevelMark = "ZJXQ";
  // What is drawn of the page (points, at scale 2); the shared square is cut from it below
  // its top kShareCropTop pixels.
  static constexpr double kCaptureWidth = 320;
  static constexpr double kCaptureHeight = 355;
  static constexpr double kCaptureScale = 2;
  static constexpr double kShareCropTop = 70;
  static constexpr double kShareSide = 640;

  // The record page of the player in the stored user information, as it is now.
  static std::string recordURL();

  void viewDidLoad() override;
  void loadWebPage();

  bool webViewShouldStartLoad(platform::WebView& webView, const platform::URLRequest& request,
                              platform::WebViewNavigationType type) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;

  void leftBtnAction(platform::BarButtonItem& sender) override;
  void rightBtnAction(platform::BarButtonItem& sender) override;

  // The page's top from 35 to 355 points as a 640 x 640-pixel picture, wherever the page is
  // scrolled to; the scroll position is kept. Nothing when nothing could be drawn.
  platform::ImagePtr captureScrollView(platform::ScrollView& scrollView);
  // The pixels inside `rect` as a picture of scale 1.
  static platform::ImagePtr getSubImage(const platform::Image& image, const platform::Rect& rect);
  void shareActionMethodWithImg(const platform::ImagePtr& img);

  bool isSecondH5() const { return isSecondH5_; }

 private:
  bool isSecondH5_ = false;
};

}  // namespace varsk
