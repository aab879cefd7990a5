/*
 * Shows the app gift page with a free button and, outside review mode, a one-yuan button. Each
 * button starts greyed when today's local row for it exists. The free button claims through the
 * service and then records the claim. The paid button first asks the service whether today's paid
 * gift is already bought, then places an order and hands its order string to the payment app. The
 * app's result is reposted as a notification that paymentResultArrived hears only while the page
 * is shown. typeStr_ and myIdStr_ must be set before the view loads, since the buttons' states are
 * read from them there.
 */
#include "activities/welfare/WelfareOneYuanVC.h"

#include "activities/welfare/WelfareRecords.h"
#include "app/kit/Analytics.h"
#include "app/kit/Notifications.h"
#include "app/kit/SecureDigits.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;
using W = WelfareRecords;

// kActive marks usable buttons, kGreyed used ones, and kPaper is both the scroll background and
// the gift counts' text colour.
const Color kActive = Color::rgb(255, 127, 2);
const Color kGreyed = Color::rgb(170, 170, 170);
const Color kPaper = Color::rgb(249, 241, 205);

// Display text for the rules label; its five lines fit the label's 100-point height.
constexpr const char* kRules =
    "1、Varsk盒子用户每日可免费领取APP专属礼\n     包（时间金币25个+达人虎符20个）一次\n"
    "2、同时仅需花1元钱即可3倍领取礼包\n3、每日00:00刷新礼包\n4、达人虎符每日06:00清空";

// One row per payment result status: the analytics event id and label sent for it, and the toast
// or HUD text shown.
struct PaymentOutcome {
  const char* status;
  const char* eventId;
  const char* label;
  const char* toast;
};

// Statuses not in this table are ignored by paymentResultArrived; only "9000" leads to recording
// the purchase.
constexpr PaymentOutcome kOutcomes[] = {
    {"9000", "OnedravOrderStatus1", "1元礼包支付宝支付成功", "支付成功"},
    {"8000", "OnedravOrderStatus2", "1元礼包支付宝支付处理中", "正在处理中"},
    {"4000", "OnedravOrderStatus3", "1元礼包支付宝支付失败", "支付失败"},
    {"6001", "OnedravOrderStatus4", "1元礼包支付宝支付取消", "支付取消"},
    {"6002", "OnedravOrderStatus5", "1元礼包支付宝支付网络出错", "网络连接出错"},
};

}  // namespace

// For example, TELK plus 14 time digits plus 16 random digits makes a 34-character order id.
std::string WelfareOneYuanVC::orderIdStr() {
  std::string id = kOrderPrefix;
  id += platform::DateFormatter("yyyyMMddHHmmss").format(platform::RunLoop::main().now());
  id += secureDigits(kOrderRandomDigits);
  return id;
}

void WelfareOneYuanVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  view()->setBackgroundColor(Color::rgb(238, 238, 238));
  setLeftBtnWithImgName("back.png");
  // Review mode leaves out the paid button and moves the free one from y 250 to 275.
  isShowApple_ = W::isReviewMode();
  thisViewAddSubViews();
}

void WelfareOneYuanVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // Subscribed on each appearance and dropped on disappearance, so a result posted while another
  // page covers this one goes unheard.
  paymentObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      notifications::kAlipay2,
      platform::weakCall(sharedAs<WelfareOneYuanVC>(), &WelfareOneYuanVC::paymentResultArrived));
}

void WelfareOneYuanVC::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  paymentObserver_.reset();
}

void WelfareOneYuanVC::thisViewAddSubViews() {
  const double height = platform::Device::screenHeight();
  auto scroll = platform::make<platform::ScrollView>(Rect(0, 0, 320, height - 64));
  scroll->setBackgroundColor(kPaper);
  scroll->setScrollEnabled(true);
  scroll->setBounces(true);
  scroll->setPagingEnabled(false);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setClipsToBounds(true);
  // The content height of 504 covers the rules label, which ends at 390 + 100 = 490.
  scroll->setContentSize({320, 504});
  view()->addSubview(scroll);

  auto background = platform::make<platform::ImageView>(Rect(0, 0, 320, 249));
  background->setImage(platform::Image::named("imgBg"));
  background->setUserInteractionEnabled(true);
  scroll->addSubview(background);

  auto gift = platform::make<platform::ImageView>(Rect(100, 95, 120, 69));
  gift->setImage(platform::Image::named("appGift"));
  gift->setUserInteractionEnabled(true);
  auto counts = platform::make<platform::Label>(Rect(0, 49, 120, 20));
  ToolForCoding::initWihtLabel(*counts, kPaper, 12, 1, platform::TextAlignment::Center);
  counts->setFont(platform::Font::boldSystem(12));
  counts->setText("25个             20个");
  gift->addSubview(counts);
  scroll->addSubview(gift);

  auto self = sharedAs<WelfareOneYuanVC>();
  btn_first_ = platform::make<platform::Button>(isShowApple_ ? Rect(35, 275, 250, 40)
                                                             : Rect(35, 250, 250, 40));
  btn_first_->setBackgroundColor(Color::clear());
  btn_first_->layer().setBorderWidth(2);
  btn_first_->layer().setCornerRadius(10);
  btn_first_->setClipsToBounds(true);
  btn_first_->setTitle(std::string(kFreeTitle));
  btn_first_->titleLabel()->setFont(platform::Font::boldSystem(17));
  // A claimed free button is greyed and gets no tap handler; only an unclaimed one is wired to
  // getAppGiftForFree.
  if (W::isClaimed(myIdStr_, typeStr_)) {
    greyFirst();
  } else {
    btn_first_->setShowsTouchWhenHighlighted(true);
    btn_first_->layer().setBorderColor(kActive);
    btn_first_->setTitleColor(kActive);
    btn_first_->addTarget(platform::kControlEventTouchUpInside,
                          platform::weakCall(self, &WelfareOneYuanVC::getAppGiftForFree));
  }
  scroll->addSubview(btn_first_);

  if (!isShowApple_) {
    btn_second_ = platform::make<platform::Button>(Rect(35, 305, 250, 40));
    btn_second_->layer().setCornerRadius(10);
    btn_second_->setClipsToBounds(true);
    btn_second_->setTitle(std::string(kPaidTitle));
    btn_second_->setTitleColor(Color::whiteColor());
    btn_second_->titleLabel()->setFont(platform::Font::boldSystem(17));
    // The paid button's state comes from the W::kOneYuanApp row, not from typeStr_.
    if (W::isClaimed(myIdStr_, W::kOneYuanApp)) {
      greySecond();
    } else {
      btn_second_->setShowsTouchWhenHighlighted(true);
      btn_second_->setBackgroundColor(kActive);
      btn_second_->addTarget(platform::kControlEventTouchUpInside,
                             platform::weakCall(self, &WelfareOneYuanVC::getAppGiftForOneYuan));
    }
    scroll->addSubview(btn_second_);
  }

  auto heading = platform::make<platform::Label>(Rect(45, 370, 200, 25));
  ToolForCoding::initWihtLabel(*heading, Color::rgb(102, 102, 102), 17, 1,
                               platform::TextAlignment::Left);
  heading->setFont(platform::Font::boldSystem(17));
  heading->setText("礼包说明：");
  scroll->addSubview(heading);

  auto rules = platform::make<platform::Label>(Rect(45, 390, 230, 100));
  ToolForCoding::initWihtLabel(*rules, Color::darkGray(), 17, 5, platform::TextAlignment::Left);
  rules->setText(kRules);
  scroll->addSubview(rules);
}

void WelfareOneYuanVC::showToast(const std::string& text) { W::showToast(text, *view()); }

void WelfareOneYuanVC::greyFirst() {
  btn_first_->setShowsTouchWhenHighlighted(false);
  btn_first_->setEnabled(false);
  btn_first_->layer().setBorderColor(kGreyed);
  btn_first_->setTitleColor(kGreyed);
  btn_first_->setTitleColor(kGreyed, platform::kControlStateDisabled);
}

void WelfareOneYuanVC::greySecond() {
  // btn_second_ is null in review mode, yet markBought can still reach here, so the check is
  // needed.
  if (!btn_second_) return;
  btn_second_->setShowsTouchWhenHighlighted(false);
  btn_second_->setEnabled(false);
  btn_second_->setBackgroundColor(kGreyed);
}

// Records today's paid gift under W::kOneYuanApp and greys its button, whichever path reported the
// purchase.
void WelfareOneYuanVC::markBought() {
  W::markClaimed(myIdStr_, W::kOneYuanApp);
  greySecond();
}

void WelfareOneYuanVC::getAppGiftForFree(platform::Control&) {
  trackEvent("event_GetAppWelfare", "领取app专属礼包");
  auto self = sharedAs<WelfareOneYuanVC>();
  AFNetWorkTool::sharedClient().getAppHBSuccess(
      [self](const Json& content, bool ok) {
        if (!ok) {
          self->showToast(kFreeFailedText);
          return;
        }
        // Only a code above 0 counts as granted. Any ok reply still records today's claim and
        // greys the button, and a code of 0, a negative code or a missing one shows the
        // already-claimed toast.
        const bool granted = W::integerField(content, "code").value_or(0) > 0;
        if (granted) trackEvent("event_GetAppWelfareSuccess", "领取app专属礼包成功");
        W::markClaimed(self->myIdStr_, self->typeStr_);
        self->greyFirst();
        if (granted)
          W::showSuccess(kFreeSuccessText);
        else
          self->showToast(kClaimedBeforeText);
      },
      [self](const std::string&) { self->showToast(W::kRequestFailedText); }, true);
}

void WelfareOneYuanVC::getAppGiftForOneYuan(platform::Control&) {
  auto self = sharedAs<WelfareOneYuanVC>();
  AFNetWorkTool::sharedClient().queryGiftForOneSuccess(
      [self](const Json& content, bool ok) {
        // A string reply is handled before ok. kBoughtTodayCode records the purchase and toasts,
        // and any other string is dropped silently. Any other ok reply goes on to the order.
        if (content.is_string()) {
          if (content.get<std::string>() == kBoughtTodayCode) {
            self->markBought();
            self->showToast(kClaimedBeforeText);
          }
          return;
        }
        if (ok)
          self->payForGift();
        else
          self->showToast(W::kRequestFailedText);
      },
      [self](const std::string&) { self->showToast(W::kRequestFailedText); }, true);
}

void WelfareOneYuanVC::payForGift() {
  trackEvent("OnedravAddOrder", "1元礼包支付宝订单");
  // Each attempt makes a new order id and keeps it in orderId_.
  orderId_ = orderIdStr();
  auto self = sharedAs<WelfareOneYuanVC>();
  AFNetWorkTool::sharedClient().alipayForGiftWithMoney(
      1.0f, orderId_,
      [self](const Json& content, bool ok) {
        // kGrantedCode, checked before ok, means the gift was given without payment. Otherwise an
        // ok string reply is taken as the order string.
        if (content.is_string() && content.get<std::string>() == kGrantedCode) {
          W::showSuccess(kGrantedWithoutPaymentText);
          self->markBought();
          return;
        }
        if (ok && content.is_string()) {
          // The payment app starts once this handler has returned.
          platform::RunLoop::main().post(
              [self, order = content.get<std::string>()] { self->payWithOrderString(order); });
          return;
        }
        self->showToast(kOrderFailedText);
      },
      [self](const std::string&) { self->showToast(W::kRequestFailedText); }, true);
}

void WelfareOneYuanVC::payWithOrderString(const std::string& orderString) {
  trackEvent("OnedravOrderStart", "1元礼包支付宝支付启动");
  // The payment app's result is reposted as notifications::kAlipay2, the same name the page
  // subscribes to while shown.
  platform::PaymentApp::shared().payOrder(orderString, kReturnScheme, [](const Json& result) {
    platform::NotificationCenter::defaultCenter().post(notifications::kAlipay2, result);
  });
}

void WelfareOneYuanVC::paymentResultArrived(const platform::Notification& notification) {
  const Json& result = notification.object;
  // Results that are not objects or lack resultStatus are ignored.
  if (!result.is_object() || !result.contains("resultStatus")) return;
  const std::string status = platform::jsonText(result, "resultStatus");
  for (const auto& outcome : kOutcomes) {
    if (status != outcome.status) continue;
    trackEvent(outcome.eventId, outcome.label);
    if (status == "9000") {
      // A weak pointer means the HUD's completion does nothing if the page has gone by then.
      // Otherwise the purchase is recorded and chkluckyMethod runs.
      std::weak_ptr<WelfareOneYuanVC> weak = sharedAs<WelfareOneYuanVC>();
      ToolForCoding::showHUD(outcome.toast, *view(), [weak] {
        if (auto self = weak.lock()) {
          self->markBought();
          self->chkluckyMethod();
        }
      });
    } else {
      showToast(outcome.toast);
    }
    return;
  }
}

// Fetches the award list again only to choose the closing message: a list holding W::k100Lucky
// shows kLotteryText, and anything else shows kPaidGiftText.
void WelfareOneYuanVC::chkluckyMethod() {
  auto hint = [](const Json& content, bool ok) {
    bool lucky = false;
    if (ok && content.is_object() && content.contains("types") && content["types"].is_array())
      for (const auto& type : content["types"])
        lucky = lucky || platform::jsonText(type, "type") == W::k100Lucky;
    W::showSuccess(lucky ? kLotteryText : kPaidGiftText);
  };
  // A failed request calls hint with null and false, so kPaidGiftText still shows.
  AFNetWorkTool::sharedClient().getAwardSuccess(
      hint, [hint](const std::string&) { hint(nullptr, false); }, true);
}

}  // namespace varsk
