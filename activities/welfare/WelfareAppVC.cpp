/*
 * Builds the app-only gift page around a scratch card and claims the gift when the card opens.
 * thisViewAddSubViews makes the card with an empty message and loading text in its first two small
 * labels. Opening the card calls sendToServerStatus, which logs an event, asks the server, and on
 * success writes both awards onto the card and records the claim under the current user.
 */
#include "activities/welfare/WelfareAppVC.h"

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

// Formats one award as name*amount, so {"AwardName":"金币","Amount":50} gives 金币*50; a missing
// Amount shows as 0.
std::string award(const Json& item) {
  return platform::formatString(
      "%s*%i", platform::jsonText(item, "AwardName").c_str(),
      static_cast<int>(platform::jsonInteger(item, "Amount").value_or(0)));
}

}  // namespace

void WelfareAppVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  view()->setBackgroundColor(Color::rgb(238, 238, 238));
  setLeftBtnWithImgName("back.png");
  thisViewAddSubViews();
}

void WelfareAppVC::thisViewAddSubViews() {
  auto heading = platform::make<platform::Label>(platform::Rect(50, 0, 220, 80));
  ToolForCoding::initWihtLabel(*heading, Color::black(), 17, 1, platform::TextAlignment::Center);
  heading->setText(kHeading);
  view()->addSubview(heading);

  scratchView_ = ScratchView::initWithFrame(platform::Rect(60, 80, 200, 117), "", "hongbao4.png",
                                            "hongbao5.png");
  scratchView_->lab_mesg1()->setText(kLoadingText);
  scratchView_->lab_mesg2()->setText(kLoadingText);
  scratchView_->setCompletion(
      platform::weakCall(sharedAs<WelfareAppVC>(), &WelfareAppVC::sendToServerStatus));
  view()->addSubview(scratchView_);

  img_bottom_ = WelfarePictures::droppingPicture(*view());
}

void WelfareAppVC::sendToServerStatus() {
  trackEvent("event_GetAppWelfare", "领取app专属礼包");
  auto self = sharedAs<WelfareAppVC>();
  AFNetWorkTool::sharedClient().getAppHBSuccess(
      [self](const Json& content, bool ok) {
        // A code that is missing, zero or negative counts as a failure, the same as ok being
        // false.
        if (!ok || W::integerField(content, "code").value_or(0) <= 0) {
          W::showToast(kFailedText, *self->view());
          return;
        }
        trackEvent("event_GetAppWelfareSuccess", "领取app专属礼包成功");
        const Json data = content.value("data", Json());
        // Only an array of exactly two awards is written, with the second entry going to the first
        // label. Any other shape keeps the loading text, but the claim is still recorded and the
        // success toast still shown.
        if (data.is_array() && data.size() == 2) {
          self->scratchView_->lab_mesg1()->setText(award(data[1]));
          self->scratchView_->lab_mesg2()->setText(award(data[0]));
        }
        // The claim is recorded under WelfareRecords' current user id, not under a field of this
        // page.
        W::markClaimed(W::userIdText(), self->typeStr_);
        W::showToast(kSuccessText, *self->view());
      },
      [self](const std::string&) { W::showToast(W::kRequestFailedText, *self->view()); }, true);
}

}  // namespace varsk
