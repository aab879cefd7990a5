/*
 * Shows the soul-item questions page in a clear, non-opaque web view that does not extend under
 * the bars. The right button calls changeNav.
 */
#include "app/settings/QandAVC.h"

namespace varsk {

void QandAVC::viewDidLoad() {
  ServiceWebPageVC::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(platform::Color::whiteColor());
  setTitle("Q&A");
  setLeftBtnWithImgName("back.png");
  setRightBtnWithImgName("backToRoot2.png");
  createWebView();
}

void QandAVC::createWebView() { addWebView(kPagePath, platform::Color::clear(), false); }

void QandAVC::rightBtnAction(platform::BarButtonItem&) { changeNav(); }

}  // namespace varsk
