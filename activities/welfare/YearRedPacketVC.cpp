#include "activities/welfare/YearRedPacketVC.h"

#include <vector>

#include "activities/welfare/WelfareRecords.h"
#include "activities/welfare/WelfareSettings.h"
#include "app/kit/Analytics.h"
#include "app/kit/AppSettings.h"
#include "app/kit/MinePageSettings.h"
#include "app/kit/PageShare.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;
using W = WelfareRecords;

constexpr double kPosterWidth = 320, kPosterHeight = 504;
constexpr double kSlideDuration = 1.0, kSettleDuration = 0.3;

std::shared_ptr<platform::ImageView> picture(const Rect& frame, const std::string& name) {
  auto view = platform::make<platform::ImageView>(frame);
  view->setImage(platform::Image::named(name));
  view->setBackgroundColor(Color::clear());
  return view;
}

std::shared_ptr<platform::Label> line(const Rect& frame, const Color& colour, double size,
                                      int lines, platform::TextAlignment alignment,
                                      const std::string& text) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, colour, size, lines, alignment);
  label->setText(text);
  return label;
}

}  // namespace

std::string YearRedPacketVC::shareLink() {
  return "http://" + Config::shared().string(kPageViewWebHost) +
         "/?id=" + Config::shared().string(kRedPacketSharePage);
}

void YearRedPacketVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(look().title);
  view()->setBackgroundColor(Color::rgb(238, 238, 238));
  setLeftBtnWithImgName("back.png");
  setRightBtnWithImgName("nav_share.png");
  createScrollView();
  trackEvent("event_ScratchView", "进入刮奖界面");
}

void YearRedPacketVC::createScrollView() {
  const Look& kind = look();
  auto scroll = platform::make<platform::ScrollView>(
      Rect(0, 0, kPosterWidth, platform::Device::screenHeight() - 64));
  scroll->setBackgroundColor(Color::clear());
  scroll->setScrollEnabled(true);
  scroll->setBounces(true);
  scroll->setClipsToBounds(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setPagingEnabled(false);
  scroll->setContentSize({kPosterWidth, kPosterHeight});
  view()->addSubview(scroll);

  bgImgView_ = picture(Rect(0, 0, kPosterWidth, kPosterHeight), "newYearBg.png");
  bgImgView_->setUserInteractionEnabled(true);
  scroll->addSubview(bgImgView_);

  bgImgView_->addSubview(line(Rect(75, 20, 160, 20), Color::rgb(204, 183, 245), 11, 1,
                              platform::TextAlignment::Center, kDateLine));
  bgImgView_->addSubview(picture(Rect(120, 95, 80, 29), kind.packetPicture));
  bgImgView_->addSubview(line(Rect(80, 115, 160, 20), Color::whiteColor(), kind.promiseFontSize, 1,
                              platform::TextAlignment::Center, kind.promise));
  bgImgView_->addSubview(picture(Rect(30, 315, 80, 29), "hongbao3.png"));
  bgImgView_->addSubview(line(Rect(35, 348, 250, 95), Color::whiteColor(), 12, 9,
                              platform::TextAlignment::Left, kind.rules));

  // The side picture flies in from the left, overshoots and settles.
  auto side = picture(Rect(195, 195, 155, 156), "left_imgShow.png");
  bgImgView_->addSubview(side);
  side->setCenter({-155, 273});
  platform::View::animate(
      kSlideDuration,
      [side] {
        side->setCenter({322.5, 273});
      },
      [side](bool) {
        platform::View::animate(kSettleDuration, [side] { side->setCenter({272.5, 273}); });
      });

  auto card =
      ScratchView::initWithFrame(Rect(80, 140, 160, 93), "", "hongbao4.png", kind.prizePicture);
  card->setCompletion(
      platform::weakCall(sharedAs<YearRedPacketVC>(), &YearRedPacketVC::sendToServerStatus));
  bgImgView_->addSubview(card);
  scratchView_ = card;
}

void YearRedPacketVC::sendToServerStatus() {
  const std::string type = platform::jsonText(tmpDic_, "type");
  auto self = sharedAs<YearRedPacketVC>();
  AFNetWorkTool::sharedClient().getHongBaoWithType(
      look().packetType,
      [self, type](const Json& content, bool ok) {
        if (!ok) {
          W::showToast(kFailedText, *self->view());
          return;
        }
        const auto code = W::integerField(content, "code");
        if (code == 1) {
          W::markClaimed(W::userIdText(), type);
          if (auto card = self->scratchView())
            self->writeAmounts(*card, platform::jsonText(content, "message"));
          W::showToast(kGrantedText, *self->view());
        } else if (code == -2) {
          W::markClaimed(W::userIdText(), type);
          W::showToast(kClaimedBeforeText, *self->view());
        } else if (code == -3) {
          W::showToast(kTooFewGamesText, *self->view());
        }
      },
      [self](const std::string&) { W::showToast(W::kRequestFailedText, *self->view()); }, true);
}

void YearRedPacketVC::rightBtnAction(platform::BarButtonItem&) {
  shareActionMethodWithImg(platform::Image::named(kShareImage));
}

void YearRedPacketVC::shareActionMethodWithImg(platform::ImagePtr image) {
  presentPageShare(Config::shared().string(kFirstAnalyticsAppKey), kShareText, std::move(image),
                   kShareTitle, shareLink(),
                   platform::weakCall(sharedAs<YearRedPacketVC>(),
                                      &YearRedPacketVC::didFinishGetUMSocialDataInViewController));
}

void YearRedPacketVC::didFinishGetUMSocialDataInViewController(const platform::ShareResponse&) {}

}  // namespace varsk
