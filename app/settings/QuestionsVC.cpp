#include "app/settings/QuestionsVC.h"

#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/analytics/SecondAnalytics.h"

namespace varsk {

void QuestionsVC::viewDidLoad() {
  ServiceWebPageVC::viewDidLoad();
  setTitle("常见问题");
  setLeftBtnWithImgName("back.png");
  addSubViews();
  platform::FirstAnalytics::shared().event("dravLookQuestion", "查看常见问题");
  platform::SecondAnalytics::shared().trackEvent("查看常见问题");
}

void QuestionsVC::addSubViews() { addWebView(kPagePath, platform::Color::whiteColor(), true); }

}  // namespace varsk
