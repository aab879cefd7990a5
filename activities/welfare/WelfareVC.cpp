#include "activities/welfare/WelfareVC.h"

#include "activities/welfare/ScratchView.h"
#include "activities/welfare/WelfarePictures.h"
#include "activities/welfare/WelfareRecords.h"
#include "app/kit/Analytics.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {
using platform::Color;
using platform::Json;
using W = WelfareRecords;
}  // namespace

void WelfareVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  view()->setBackgroundColor(Color::rgb(238, 238, 238));
  setLeftBtnWithImgName("back.png");
  thisViewAddSubViews();
  trackEvent("event_ScratchView", "进入刮奖界面");
}

void WelfareVC::thisViewAddSubViews() {
  auto heading = platform::make<platform::Label>(platform::Rect(50, 0, 220, 80));
  ToolForCoding::initWihtLabel(*heading, Color::black(), 17, 1, platform::TextAlignment::Center);
  heading->setText(kHeading);
  view()->addSubview(heading);

  const std::string prize = W::isReviewMode()
                                ? std::string(kReviewPrize)
                                : platform::formatString(kPrizeFormat, static_cast<int>(num_));
  auto card = ScratchView::initWithFrame(platform::Rect(60, 80, 200, 117), prize);
  card->setCompletion(platform::weakCall(sharedAs<WelfareVC>(), &WelfareVC::sendToServerStatus));
  view()->addSubview(card);

  img_bottom_ = WelfarePictures::droppingPicture(*view());
}

void WelfareVC::sendToServerStatus() {
  trackEvent("event_GetHufu", "领取虎符");
  auto self = sharedAs<WelfareVC>();
  const std::string type = platform::jsonText(tmpDic_, "type");
  AFNetWorkTool::sharedClient().getHufuByAwardType(
      type,
      [self, type](const Json& content, bool ok) {
        if (ok && W::integerField(content, "rst") == 0) {
          trackEvent("event_GetHufuSuccess", "领取虎符成功");
          W::markClaimed(W::userIdText(), type);
          W::showSuccess(kSuccessText);
          return;
        }
        W::showToast(kFailedText, *self->view());
      },
      [self](const std::string&) { W::showToast(W::kRequestFailedText, *self->view()); }, true);
}

}  // namespace varsk
