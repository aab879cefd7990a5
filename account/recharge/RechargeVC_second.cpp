/*
 * Order page of the recharge flow: shows the account, amount, voucher and amount to pay, and
 * starts payment. The amount and voucher pages pushed from here write back through setters and
 * pop, and viewWillAppear then redraws from these fields and queries the vouchers again. Each
 * discount is stored with money_require_, the amount it was computed for, and voucherIsStale
 * ignores it once the amount differs. The pay button asks the server for an order string and
 * launches the payment app. The result comes back as a notification, and a paid result pushes the
 * result page.
 */
#include "account/recharge/RechargeVC_second.h"

#include "account/recharge/RechargeVC_Vouchers.h"
#include "account/recharge/RechargeVC_money.h"
#include "account/recharge/RechargeVC_third.h"
#include "account/recharge/VoucherRecords.h"
#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/kit/SecureDigits.h"
#include "app/kit/Skin.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/services/payment/PaymentApp.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kNote =
    "1元可充值100Tolven通宝\n若使用代金券支付失败，请过段时间再使用代金券";
constexpr const char* kCaptions[] = {"充值账户", "充值金额", "代金券", "实付金额"};
constexpr const char* kVoucherQueryFailed = "代金券查询失败";
constexpr const char* kVoucherCalcFailed = "代金券选择失败，请重新选择";
constexpr const char* kVoucherNotMetBeforeOrder = "充值金额不符合代金券使用条件";
constexpr const char* kVoucherNotMet = "金额不符合代金券使用条件";
// A reply equal to this string is shown as the voucher not fitting the amount, whatever the ok
// flag.
constexpr const char* kVoucherNotMetCode = "2616";
constexpr const char* kOrderRefused = "支付失败，请稍后重试!";
constexpr const char* kRequestFailed = "请求失败，请稍后重试!";
constexpr int kOrderDigits = 16;

struct PaymentOutcome {
  const char* status;
  const char* eventId;
  const char* label;
  const char* toast;
};
// Each listed payment status maps to an analytics event, its label and the toast shown; a status
// not listed is ignored.
constexpr PaymentOutcome kOutcomes[] = {
    {"9000", "dravOrderStatus1", "支付宝支付成功", "支付成功"},
    {"8000", "dravOrderStatus2", "支付宝支付处理中", "正在处理中"},
    {"4000", "dravOrderStatus3", "支付宝支付失败", "支付失败"},
    {"6001", "dravOrderStatus4", "支付宝支付取消", "支付取消"},
    {"6002", "dravOrderStatus5", "支付宝支付网络出错", "网络连接出错"},
};
constexpr const char* kPaidStatus = "9000";

std::shared_ptr<platform::View> line(const Rect& frame) {
  auto view = platform::make<platform::View>(frame);
  view->setBackgroundColor(Color::lightGray());
  return view;
}

std::shared_ptr<platform::Label> rowLabel(const Rect& frame, double size) {
  auto label = platform::make<platform::Label>(frame);
  label->setTextColor(Color::black());
  label->setFont(platform::Font::boldSystem(size));
  label->setTextAlignment(platform::TextAlignment::Left);
  return label;
}

// Transparent button laid over a row so the whole row is tappable.
std::shared_ptr<platform::Button> clearButton(const Rect& frame, platform::Control::Action action) {
  auto button = platform::make<platform::Button>(frame);
  button->setBackgroundColor(Color::clear());
  button->addTarget(platform::kControlEventTouchUpInside, std::move(action));
  return button;
}

}  // namespace

void RechargeVC_second::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  daijinquanAry_.clear();
  // Fields start over when the view loads; recharge_ is left alone, so the value set through
  // setRecharge before the push is kept.
  moneyStr_ = kDefaultMoney;
  money_voucher_ = money_require_ = 0;
  typeId_ = itemId_ = 0;
  voucherStr_ = kNoVoucherChosen;
  select_jiquan_ = 0;
  addSubViews();
}

void RechargeVC_second::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // Labels are redrawn from the fields first, so values written back by a popped page show at
  // once; the voucher query may change them again when it replies.
  refreshData();
  chkvoucherMethod();
  // Payment results reach AlipayNotification only while this registration is held;
  // viewWillDisappear drops it.
  alipayObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      notifications::kAlipay,
      platform::weakCall(sharedAs<RechargeVC_second>(), &RechargeVC_second::AlipayNotification));
}

void RechargeVC_second::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  alipayObserver_.reset();
}

void RechargeVC_second::addSubViews() {
  auto self = sharedAs<RechargeVC_second>();
  auto firstView = platform::make<platform::View>(Rect(0, 20, 320, 200));
  firstView->setBackgroundColor(Color::whiteColor());
  firstView->addSubview(line(Rect(0, 0, 320, 0.5)));
  // Inner rules start at x 15 and separate the four 50-high rows.
  for (double y : {50.0, 100.0, 150.0}) firstView->addSubview(line(Rect(15, y, 320, 0.5)));
  firstView->addSubview(line(Rect(0, 199.5, 320, 0.5)));

  // Pointers let the loop fill lab1_ to lab4_ in row order.
  std::shared_ptr<platform::Label>* values[] = {&lab1_, &lab2_, &lab3_, &lab4_};
  for (int i = 0; i < 4; ++i) {
    // Rows sit at y 5, 55, 105 and 155 inside firstView, which itself starts at y 20.
    const double y = 5 + 50 * i;
    auto caption = rowLabel(Rect(15, y, 200, 40), 17);
    caption->setText(kCaptions[i]);
    firstView->addSubview(caption);
    *values[i] = rowLabel(Rect(130, y, 170, 40), 16);
    firstView->addSubview(*values[i]);
  }

  auto moneyArrow = platform::make<platform::ImageView>(Rect(295, 68, 8, 14));
  moneyArrow->setImage(platform::Image::named("btn_next.png"));
  firstView->addSubview(moneyArrow);
  nextImg_jiquan_ = platform::make<platform::ImageView>(Rect(295, 118, 8, 14));
  nextImg_jiquan_->setImage(platform::Image::named("btn_next.png"));
  firstView->addSubview(nextImg_jiquan_);

  // Badge with the count of usable vouchers, hidden until the voucher query returns a count.
  lab_right_vouch_ = platform::make<platform::Label>(Rect(235, 115, 55, 20));
  ToolForCoding::initWihtLabel(*lab_right_vouch_, Color::whiteColor(), 13, 1,
                               platform::TextAlignment::Center);
  lab_right_vouch_->setBackgroundColor(Color::red());
  lab_right_vouch_->setText("0张可用");
  lab_right_vouch_->setHidden(true);
  firstView->addSubview(lab_right_vouch_);
  view()->addSubview(firstView);

  auto note = platform::make<platform::Label>(Rect(10, 220, 300, 60));
  ToolForCoding::initWihtLabel(*note, Color::lightGray(), 14, 2, platform::TextAlignment::Center);
  note->setText(kNote);
  view()->addSubview(note);

  // firstView starts at y 20, so y 70 and y 120 cover its second and third rows, the amount and
  // the voucher.
  view()->addSubview(clearButton(
      Rect(0, 70, 320, 50), platform::weakCall(self, &RechargeVC_second::moneyBtnClickAction)));
  moneyBtn_jinquan_ =
      clearButton(Rect(0, 120, 320, 50),
                  platform::weakCall(self, &RechargeVC_second::selectVouchersBtnClickAction));
  view()->addSubview(moneyBtn_jinquan_);

  auto pay = platform::make<platform::Button>(Rect(30, 280, 260, 38));
  pay->setShowsTouchWhenHighlighted(true);
  pay->layer().setCornerRadius(2);
  pay->setClipsToBounds(true);
  pay->setTitle(kPayTitle);
  pay->setTitleColor(Color::whiteColor());
  pay->titleLabel()->setFont(platform::Font::boldSystem(17));
  pay->setBackgroundColor(Skin::accent());
  pay->addTarget(platform::kControlEventTouchUpInside,
                 platform::weakCall(self, &RechargeVC_second::buyBtnClickAction));
  view()->addSubview(pay);
}

bool RechargeVC_second::voucherIsStale() const {
  // Stale only when a voucher is held and its amount differs. For example, money_require_ 50 with
  // moneyStr_ "100" is stale; with no voucher (both ids 0), nothing is stale.
  return (typeId_ != 0 || itemId_ != 0) && money_require_ != VoucherRecords::floatValue(moneyStr_);
}

void RechargeVC_second::refreshData() {
  const Json saved = platform::UserDefaults::standard().dictionary(SessionRecords::kAppCredentials);
  lab1_->setText(platform::jsonText(saved, "account"));
  lab2_->setText(moneyStr_ + "元");
  lab3_->setText(voucherStr_);
  // buyBtnClickAction charges firstMoney_, so it must be refreshed before paying; viewWillAppear
  // does this.
  firstMoney_ = VoucherRecords::floatValue(moneyStr_);
  // A discount computed for another amount is not this amount's: the full amount shows.
  if (!voucherIsStale() && firstMoney_ >= money_require_) {
    // For example, "100" with a discount of 5 computed for 100 shows "95.00元"; with no voucher
    // both values are 0 and it shows "100.00元".
    firstMoney_ = firstMoney_ - money_voucher_;
    lab4_->setText(platform::formatString("%0.2f元", static_cast<double>(firstMoney_)));
  } else {
    lab4_->setText(lab2_->text());
  }
}

void RechargeVC_second::chkvoucherMethod() {
  auto self = sharedAs<RechargeVC_second>();
  AFNetWorkTool::sharedClient().chkvoucherSuccess(
      [self](const Json& content, bool ok) {
        if (!ok || !VoucherRecords::answered(content)) {
          ToolForCoding::showHUD(kVoucherQueryFailed, *self->view());
          return;
        }
        // Owning no vouchers clears every voucher field, disables the voucher row and hides its
        // arrow and badge.
        if (VoucherRecords::noVouchers(content)) {
          self->money_voucher_ = self->money_require_ = 0;
          self->typeId_ = self->itemId_ = 0;
          self->select_jiquan_ = 0;
          self->voucherChosen_ = false;
          self->voucherStr_ = kNoVoucherOwned;
          self->refreshData();
          self->lab_right_vouch_->setHidden(true);
          self->moneyBtn_jinquan_->setUserInteractionEnabled(false);
          self->nextImg_jiquan_->setHidden(true);
          return;
        }
        const long long count = VoucherRecords::rowCount(content);
        // Zero rows without the no-vouchers answer leaves the previous voucher state and badge
        // untouched.
        if (count == 0) return;
        self->daijinquanAry_ = VoucherRecords::build(content);
        self->lab_right_vouch_->setHidden(false);
        // The count is padded to width 2, so 3 shows as " 3张可用".
        self->lab_right_vouch_->setText(
            platform::formatString("%2.0d张可用", static_cast<int>(count)));
        if (self->daijinquanAry_.empty()) return;
        // A voucher picked on the voucher page is kept if both its ids are still in the list; if
        // it is gone, the choice is dropped and the first voucher is calculated instead.
        if (self->voucherChosen_) {
          for (std::size_t i = 0; i < self->daijinquanAry_.size(); ++i) {
            const Json& record = self->daijinquanAry_[i];
            if (VoucherRecords::integer(record, "ItemTypeId") == self->typeId_ &&
                VoucherRecords::integer(record, "ItemId") == self->itemId_) {
              self->recalcChosenVoucher(record, static_cast<int>(i));
              return;
            }
          }
          self->voucherChosen_ = false;
        }
        // Without a chosen voucher, the first record is tried automatically on every appearance.
        self->findCalcvoucherWithDic(self->daijinquanAry_.front());
      },
      [self](const std::string&) { ToolForCoding::showHUD(kVoucherQueryFailed, *self->view()); },
      true);
}

// Sets every voucher field together so money_require_, the ids, the title and the highlight stay
// consistent, then redraws.
void RechargeVC_second::applyVoucher(const Json& record, float money, float discount, int index) {
  money_require_ = money;
  money_voucher_ = discount;
  typeId_ = VoucherRecords::integer(record, "ItemTypeId");
  itemId_ = VoucherRecords::integer(record, "ItemId");
  voucherStr_ = platform::jsonText(record, "Title");
  select_jiquan_ = index;
  refreshData();
}

void RechargeVC_second::clearVoucher(int index) {
  money_voucher_ = money_require_ = 0;
  typeId_ = itemId_ = 0;
  voucherStr_ = kNoVoucherChosen;
  // -1 highlights no row on the voucher page, which compares each row to this index.
  select_jiquan_ = index;
  refreshData();
}

void RechargeVC_second::findCalcvoucherWithDic(const Json& record) {
  auto self = sharedAs<RechargeVC_second>();
  const float money = VoucherRecords::floatValue(moneyStr_);
  AFNetWorkTool::sharedClient().calcvoucherWithMoney(
      money, VoucherRecords::integer(record, "ItemTypeId"),
      [self, record, money](const Json& content, bool ok) {
        if (!ok) return;
        const float discount = static_cast<float>(
            platform::jsonDouble(content.is_object() ? content.value("Discount", Json()) : Json())
                .value_or(0));
        // For the automatic pick, only a nonzero discount is applied, at row 0 because front() is
        // row 0; a zero discount clears the voucher.
        if (discount != 0)
          self->applyVoucher(record, money, discount, 0);
        else
          self->clearVoucher(-1);
      },
      [self](const std::string&) { ToolForCoding::showHUD(kVoucherCalcFailed, *self->view()); },
      true);
}

void RechargeVC_second::recalcChosenVoucher(const Json& record, int index) {
  const float money = VoucherRecords::floatValue(moneyStr_);
  // The discount was already computed for this amount, for example by the voucher page, so only
  // the highlighted row changes and no request is made.
  if (money_require_ == money) {
    select_jiquan_ = index;
    return;
  }
  auto self = sharedAs<RechargeVC_second>();
  AFNetWorkTool::sharedClient().calcvoucherWithMoney(
      money, VoucherRecords::integer(record, "ItemTypeId"),
      [self, record, money, index](const Json& content, bool ok) {
        if (!ok) return;
        // As on the voucher page: a chosen voucher stays, also with a discount of 0, and the pay
        // button then refuses it.
        const float discount = static_cast<float>(
            platform::jsonDouble(content.is_object() ? content.value("Discount", Json()) : Json())
                .value_or(0));
        self->applyVoucher(record, money, discount, index);
      },
      [self](const std::string&) { ToolForCoding::showHUD(kVoucherCalcFailed, *self->view()); },
      true);
}

void RechargeVC_second::moneyBtnClickAction(platform::Control&) {
  pushPage(*this, platform::make<RechargeVC_money>());
}

void RechargeVC_second::selectVouchersBtnClickAction(platform::Control&) {
  auto page = platform::make<RechargeVC_Vouchers>();
  // The voucher page gets the current highlight and amount, and writes its pick back through this
  // page's setters.
  page->setSelect_jiquan(select_jiquan_);
  page->setMoneyStr(moneyStr_);
  pushPage(*this, page);
}

void RechargeVC_second::buyBtnClickAction(platform::Control&) {
  const bool stale = voucherIsStale();
  // A voucher computed for this amount but giving no discount is refused before any order is made.
  if (!stale && money_voucher_ == 0 && typeId_ != 0 && itemId_ != 0) {
    ToolForCoding::showHUD(kVoucherNotMetBeforeOrder, *view());
    return;
  }
  trackEvent("dravAddOrder", "支付宝订单");
  // Rounds the amount to pay to two decimals, as lab4_ shows it; for example, 94.999 becomes
  // 95.00.
  const float money =
      VoucherRecords::floatValue(platform::formatString("%0.2f", static_cast<double>(firstMoney_)));
  // Only a discount computed for this amount goes with the order.
  const int typeId = stale ? 0 : typeId_;
  const int itemId = stale ? 0 : itemId_;
  // Kept for the result page, so a later voucher change cannot alter the discount shown for this
  // order.
  orderDiscount_ = stale ? 0 : money_voucher_;
  auto self = sharedAs<RechargeVC_second>();
  AFNetWorkTool::sharedClient().alipayWithMoney(
      money, typeId, itemId, 1,
      [self](const Json& content, bool ok) {
        if (content.is_string() && content.get<std::string>() == kVoucherNotMetCode) {
          ToolForCoding::showHUD(kVoucherNotMet, *self->view());
        } else if (ok && content.is_string()) {
          // The payment app is launched on the main thread with the order string from the reply.
          platform::dispatchMain(
              [self, order = content.get<std::string>()] { self->alipayWithOrderString(order); });
        } else {
          ToolForCoding::showHUD(kOrderRefused, *self->view());
        }
      },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailed, *self->view()); }, false);
}

std::string RechargeVC_second::orderIdOf(const std::string& orderString) {
  // Empty when the order string has no out_trade_no field.
  auto value = platform::PaymentApp::orderField(orderString, "out_trade_no");
  return value.value_or("");
}

void RechargeVC_second::alipayWithOrderString(const std::string& orderString) {
  trackEvent("dravOrderStart", "支付宝支付启动");
  // Stored before launching so the notification handler can pass it to the result page.
  orderId_ = orderIdOf(orderString);
  platform::PaymentApp::shared().payOrder(orderString, kAppScheme, [](const Json& result) {
    // The result is posted rather than handled here, so it reaches AlipayNotification through the
    // observer registered in viewWillAppear.
    platform::NotificationCenter::defaultCenter().post(notifications::kAlipay, result);
  });
}

void RechargeVC_second::AlipayNotification(const platform::Notification& notification) {
  const Json& result = notification.object;
  const std::string status =
      result.is_object() ? platform::jsonString(result, "resultStatus").value_or("") : "";
  for (const auto& outcome : kOutcomes) {
    if (status != outcome.status) continue;
    trackEvent(outcome.eventId, outcome.label);
    // Every listed status except kPaidStatus only shows its toast.
    if (status != kPaidStatus) {
      ToolForCoding::showHUD(outcome.toast, *view());
      return;
    }
    auto self = sharedAs<RechargeVC_second>();
    // The result page is pushed only once the toast's completion runs, with the order id and
    // discount stored at order time and the rebate.
    ToolForCoding::showHUD(outcome.toast, *view(), [self] {
      auto page = platform::make<RechargeVC_third>();
      page->setOrderId(self->orderId_);
      page->setRecharge(self->recharge_);
      page->setMoney_voucher(self->orderDiscount_);
      pushPage(*self, page);
    });
    return;
  }
}

std::string RechargeVC_second::orderIdStr() {
  const std::string now =
      platform::DateFormatter("yyyyMMddHHmmss").format(platform::RunLoop::main().now());
  // The id is the fixed prefix, then a 14-digit timestamp from the yyyyMMddHHmmss pattern, then
  // the digits secureDigits returns for kOrderDigits.
  return platform::formatString("TELK%s%s", now.c_str(), secureDigits(kOrderDigits).c_str());
}

}  // namespace varsk
