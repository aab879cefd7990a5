/*
 * Builds the anniversary gift page and claims the gift. viewDidLoad puts the gift picture, the
 * claim button and the rules into one pictured container, each placed below the one before by
 * constraints. The button starts greyed when WelfareRecords already holds a claim for myIdStr_ and
 * typeStr_; otherwise a tap calls getAppGiftForTen. A reply with code 0, -2 or -3 records the
 * claim and greys the button, and any other code only shows the server's message.
 */
#include "activities/welfare/Welfare10Gifts.h"

#include "activities/welfare/WelfareRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using W = WelfareRecords;

constexpr const char* kRules =
    "活动规则：\n1、活动时间：7月21日至7月30日\n2、活动期间，每日可通过网页或APP领取1次，\n"
    "      "
    "不可重复领取，每天06:00刷新（APP领取双倍数量礼包）\n3、领取的礼包需要在平台活动背包中开启，\n"
    "      礼包内随机开出武魂盒、周年庆头像、虎符、金币、\n      魂玉碎片、代金券等神秘好礼\n"
    "4、礼包有效期为7月21-8月21日（时限性30天），\n"
    "      请尽快在背包中开启，超过时效道具将会自动清除，请知晓。";

}  // namespace

void Welfare10Gifts::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  view()->setBackgroundColor(Color::rgb(238, 238, 238));
  setLeftBtnWithImgName("back.png");

  // The container has a fixed height of 505 at full screen width, and everything below is laid
  // inside it with no scrolling.
  auto container =
      platform::make<platform::View>(platform::Rect(0, 0, platform::Device::screenWidth(), 505));
  container->layer().setContents(platform::Image::named("tenGiftimg.png"));
  view()->addSubview(container);

  auto picture = platform::make<platform::ImageView>();
  picture->setBackgroundColor(Color::clear());
  picture->setImage(platform::Image::named("tenGiftimg2.png"));
  container->addSubview(picture);
  picture->makeConstraints([&](platform::ConstraintMaker& m) {
    m.top().equalTo(container).offset(42);
    m.centerX().equalTo(container);
    m.size().equalTo(platform::Size{200, 210});
  });

  pressBtn_ = platform::make<platform::Button>();
  // myIdStr_ and typeStr_ must be set before the view loads, because the claimed check reads them
  // here.
  if (W::isClaimed(myIdStr_, typeStr_)) {
    showClaimed();
  } else {
    pressBtn_->setBackgroundImage(platform::Image::named(kActiveImage));
    pressBtn_->addTarget(
        platform::kControlEventTouchUpInside,
        platform::weakCall(sharedAs<Welfare10Gifts>(), &Welfare10Gifts::getAppGiftForTen));
  }
  container->addSubview(pressBtn_);
  pressBtn_->makeConstraints([&](platform::ConstraintMaker& m) {
    // The offset of -5 pulls the button 5 points up over the picture's bottom edge.
    m.top().equalTo(picture, platform::LayoutAttribute::Bottom).offset(-5);
    m.centerX().equalTo(container);
    m.size().equalTo(platform::Size{138, 44});
  });

  auto rules = platform::make<platform::Label>();
  ToolForCoding::initWihtLabel(*rules, Color::whiteColor(), 15, 9, platform::TextAlignment::Left);
  rules->setFont(platform::Font::boldSystem(15));
  rules->setText(kRules);
  container->addSubview(rules);
  rules->makeConstraints([&](platform::ConstraintMaker& m) {
    m.top().equalTo(pressBtn_, platform::LayoutAttribute::Bottom).offset(5);
    m.centerX().equalTo(container);
    m.size().equalTo(platform::Size{290, 120});
  });
}

void Welfare10Gifts::showClaimed() {
  pressBtn_->setEnabled(false);
  pressBtn_->setBackgroundImage(platform::Image::named(kClaimedImage));
  // The image is also set for the disabled state, so the claimed picture shows once
  // setEnabled(false) has taken effect.
  pressBtn_->setBackgroundImage(platform::Image::named(kClaimedImage),
                                platform::kControlStateDisabled);
}

void Welfare10Gifts::getAppGiftForTen(platform::Control&) {
  // The callbacks hold the page by shared pointer, so it stays alive until the request answers.
  auto self = sharedAs<Welfare10Gifts>();
  AFNetWorkTool::sharedClient().getTenYearsGiftWithSuccess(
      [self](const Json& content, bool ok) {
        // When ok is false, the gift's own failure text is shown; an error reaching the second
        // callback shows the shared request-failed text instead.
        if (!ok) {
          W::showToast(kFailedText, *self->view());
          return;
        }
        const auto code = W::integerField(content, "ResponseCode");
        // Codes 0, -2 and -3 all record the claim and grey the button; only 0 shows the success
        // text, while the other two show the claimed-before toast.
        if (code == 0 || code == -2 || code == -3) {
          W::markClaimed(self->myIdStr_, self->typeStr_);
          self->showClaimed();
          if (code == 0)
            W::showSuccess(kSuccessText);
          else
            W::showToast(kClaimedBeforeText, *self->view());
          return;
        }
        // Any other code leaves the button active so the player can tap again, and shows the text
        // of ResponseMessage.
        W::showToast(platform::jsonText(content, "ResponseMessage"), *self->view());
      },
      [self](const std::string&) { W::showToast(W::kRequestFailedText, *self->view()); }, true);
}

}  // namespace varsk
