#include "home/news/NewsAndVideoDetailVC.h"

#include "platform/foundation/Device.h"

namespace varsk {

namespace {
constexpr double kBarsHeight = 64;
}  // namespace

void NewsAndVideoDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(titleStr_);
  setLeftBtnWithImgName(kBackImage);
  setRightBtnWithImgName(kReloadImage);
  addSubViews();
}

void NewsAndVideoDetailVC::addSubViews() {
  page_.addTo(*view(), platform::Rect(0, 0, 320, platform::Device::screenHeight() - kBarsHeight),
              urlStr_, sharedAs<NewsAndVideoDetailVC>());
}

void NewsAndVideoDetailVC::rightBtnAction(platform::BarButtonItem&) { page_.reload(*view()); }

void NewsAndVideoDetailVC::webViewDidStartLoad(platform::WebView&) { page_.loadStarted(*view()); }

void NewsAndVideoDetailVC::webViewDidFinishLoad(platform::WebView&) { page_.loadEnded(); }

void NewsAndVideoDetailVC::webViewDidFailLoad(platform::WebView&, const std::string&) {
  page_.loadEnded();
}

}  // namespace varsk
