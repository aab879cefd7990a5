/*
 * Shows the frequently-asked-questions page in an opaque white web view and records an analytics
 * event on each load.
 */
#include "app/settings/QuestionsVC.h"

#include "app/kit/Analytics.h"

namespace varsk {

void QuestionsVC::viewDidLoad() {
  ServiceWebPageVC::viewDidLoad();
  setTitle("常见问题");
  setLeftBtnWithImgName("back.png");
  addSubViews();
  trackEvent("dravLookQuestion", "查看常见问题");
}

void QuestionsVC::addSubViews() { addWebView(kPagePath, platform::Color::whiteColor(), true); }

}  // namespace varsk
