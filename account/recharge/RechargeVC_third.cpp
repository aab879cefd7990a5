/*
 * Builds the recharge result page and fills it from two service requests. viewDidLoad lays out a
 * green heading, five caption rows, a red note label and two buttons, and only then sends the
 * requests, because their reply handlers write into that view and into reslutLab_. alipayDetail
 * asks for the order named by orderId_ and fills the value column from the reply, the saved
 * credentials, and the recharge_ and money_voucher_ values, which must be set before the page
 * loads. chkluckyMethod writes kLuckyNote into reslutLab_ when the award reply lists a kLuckyType
 * entry. The two buttons leave the page by popping back to earlier pages on the stack.
 */
#include "account/recharge/RechargeVC_third.h"

#include "account/recharge/RechargeVC_first.h"
#include "app/kit/Navigation.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "home/HomeVC_first.h"
#include "home/HomeVC_fourth.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

// Row captions in display order. setValueWithAry's five values match them by index, and both
// columns sit at y = 70 + 30 * i.
constexpr const char* kCaptions[] = {
    "充值账户:", "获得通宝:", "获得积分:", "优惠金额:", "实际支付:"};
constexpr const char* kQueryFailed = "查询失败，请稍后重试!";
constexpr const char* kRequestFailed = "请求失败，请稍后重试!";
constexpr const char* kLuckyType = "100lucky";

Color green() { return Color::rgb(67, 190, 37); }

// The style shared by the caption and value columns: one line, left aligned, with the bold
// 15-point font set last so it is the font the label keeps.
std::shared_ptr<platform::Label> rowLabel(const Rect& frame) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, Color::white(1.0 / 3, 0.8), 15, 1,
                               platform::TextAlignment::Left);
  label->setFont(platform::Font::boldSystem(15));
  return label;
}

// A rounded, clipped button that sends touch-up-inside to `action`; callers add its colours.
std::shared_ptr<platform::Button> button(const Rect& frame, const std::string& title,
                                         platform::Control::Action action) {
  auto button = platform::make<platform::Button>(frame);
  button->layer().setCornerRadius(4);
  button->setClipsToBounds(true);
  button->setShowsTouchWhenHighlighted(true);
  button->setTitle(title);
  button->titleLabel()->setFont(platform::Font::boldSystem(17));
  button->addTarget(platform::kControlEventTouchUpInside, std::move(action));
  return button;
}

}  // namespace

void RechargeVC_third::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  navigationItem()->setHidesBackButton(true);
  view()->setBackgroundColor(Color::whiteColor());
  addSuccressView();
  addSubBtns();
  alipayDetail();
  chkluckyMethod();
}

void RechargeVC_third::addSuccressView() {
  heading_ = platform::make<platform::Label>(Rect(60, 20, 200, 40));
  heading_->setText(kSucceeded);
  heading_->setTextColor(green());
  heading_->setFont(platform::Font::boldSystem(22));
  heading_->setTextAlignment(platform::TextAlignment::Center);
  view()->addSubview(heading_);

  // Rows fall 30 points apart starting at y 70, so the fifth row (i = 4) ends at 70 + 120 + 30 =
  // 220, above reslutLab_ at 230.
  for (int i = 0; i < 5; ++i) {
    auto caption = rowLabel(Rect(50, 70 + 30 * i, 80, 30));
    caption->setText(kCaptions[i]);
    view()->addSubview(caption);
  }

  // Starts empty. Only chkluckyMethod writes it, on up to two centred lines.
  reslutLab_ = platform::make<platform::Label>(Rect(50, 230, 220, 40));
  ToolForCoding::initWihtLabel(*reslutLab_, Color::red(), 14, 2, platform::TextAlignment::Center);
  view()->addSubview(reslutLab_);
}

void RechargeVC_third::addSubBtns() {
  // Both actions are bound with weakCall on the page's shared pointer instead of being captured
  // directly.
  auto self = sharedAs<RechargeVC_third>();
  auto again = button(Rect(20, 280, 280, 40), kAgainTitle,
                      platform::weakCall(self, &RechargeVC_third::topBtnClickAction));
  again->setBackgroundColor(green());
  again->setTitleColor(Color::whiteColor());
  view()->addSubview(again);

  auto home = button(Rect(20, 335, 280, 40), kHomeTitle,
                     platform::weakCall(self, &RechargeVC_third::bottomBtnClickAction));
  home->setBackgroundColor(Color::whiteColor());
  home->layer().setBorderColor(green());
  home->layer().setBorderWidth(1);
  home->setTitleColor(green());
  view()->addSubview(home);
}

void RechargeVC_third::alipayDetail() {
  auto self = sharedAs<RechargeVC_third>();
  // The reply lambdas capture the shared self, so the page stays alive as long as the request
  // keeps them. chkluckyMethod holds a weak pointer instead.
  AFNetWorkTool::sharedClient().alipayDetailWithOrderId(
      orderId_,
      [self](const Json& content, bool ok) {
        // When the query fails, only the HUD shows. setValueWithAry never runs, so the value
        // column stays empty.
        if (!ok) {
          ToolForCoding::showHUD(kQueryFailed, *self->view());
          return;
        }
        // The amount paid is read from Total_fee as a double. It is 0 when the reply is not an
        // object or the field cannot be read as a number.
        const float paid = static_cast<float>(
            platform::jsonDouble(content.is_object() ? content.value("Total_fee", Json()) : Json())
                .value_or(0));
        const Json saved =
            platform::UserDefaults::standard().dictionary(SessionRecords::kAppCredentials);
        // Points are paid × recharge_ printed with no decimals: paid 100 and recharge_ 1.5 give
        // "150积分". The discount row shows money_voucher_ as given to this page, not a value from
        // the reply.
        self->setValueWithAry({
            platform::jsonText(saved, "account"),
            platform::jsonText(content, "DepositQty") + "通宝",
            platform::formatString("%0.0f积分", static_cast<double>(paid * self->recharge_)),
            platform::formatString("%0.2f元（人民币）", static_cast<double>(self->money_voucher_)),
            platform::formatString("%0.2f元（人民币）", static_cast<double>(paid)),
        });
      },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailed, *self->view()); }, true);
}

// Each call makes five new labels at x 135, beside the captions, instead of reusing earlier ones.
void RechargeVC_third::setValueWithAry(const std::array<std::string, 5>& values) {
  for (int i = 0; i < 5; ++i) {
    auto value = rowLabel(Rect(135, 70 + 30 * i, 180, 30));
    value->setText(values[static_cast<std::size_t>(i)]);
    view()->addSubview(value);
  }
}

void RechargeVC_third::chkluckyMethod() {
  // Held weakly, so this request does not keep the page alive. A reply that arrives after the page
  // is gone is dropped.
  std::weak_ptr<RechargeVC_third> weak = sharedAs<RechargeVC_third>();
  AFNetWorkTool::sharedClient().getAwardSuccess(
      [weak](const Json& content, bool ok) {
        auto self = weak.lock();
        // A failed request or a non-object reply leaves the note empty. Request errors go to the
        // empty handler below.
        if (!self || !ok || !content.is_object()) return;
        const Json types = content.value("types", Json());
        if (!types.is_array()) return;
        // Non-object entries are skipped. The first entry whose type is kLuckyType sets the note
        // and ends the search.
        for (const auto& type : types) {
          if (type.is_object() && platform::jsonText(type, "type") == kLuckyType) {
            self->reslutLab_->setText(kLuckyNote);
            return;
          }
        }
      },
      [](const std::string&) {}, true);
}

// "Continue recharging" goes back to the RechargeVC_first page on the stack.
void RechargeVC_third::topBtnClickAction(platform::Control&) { popBackTo<RechargeVC_first>(*this); }

// Returns to whichever of the two home page types popBackTo finds.
void RechargeVC_third::bottomBtnClickAction(platform::Control&) {
  popBackTo<HomeVC_first, HomeVC_fourth>(*this);
}

}  // namespace varsk
