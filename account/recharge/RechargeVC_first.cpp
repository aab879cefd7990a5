/*
 * Entry page of the recharge flow. It asks the server for the recharge types, and only on success
 * builds the tappable payment row and keeps the first type's rebate in recharge_. Tapping the row
 * pushes the order page with that rebate. For the configured review account, a note appears below
 * the row.
 */
#include "account/recharge/RechargeVC_first.h"

#include "account/recharge/RechargeVC_second.h"
#include "app/kit/Navigation.h"
#include "app/kit/ReviewAccount.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";

// Thin grey rule used for the row's top and bottom borders.
std::shared_ptr<platform::View> line(const Rect& frame) {
  auto view = platform::make<platform::View>(frame);
  view->setBackgroundColor(Color::lightGray());
  return view;
}

// `data`.`info`[0].`Rebate`, 0 when the reply has none.
float rebateOf(const Json& content) {
  // Each missing or wrongly typed level returns 0, so a malformed reply gives a rebate of 0 rather
  // than an error.
  if (!content.is_object() || !content.contains("data") || !content["data"].is_object()) return 0;
  const Json& info = content["data"].value("info", Json());
  if (!info.is_array() || info.empty() || !info[0].is_object()) return 0;
  return static_cast<float>(platform::jsonDouble(info[0].value("Rebate", Json())).value_or(0));
}

}  // namespace

void RechargeVC_first::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  recharge_ = 0;
  rechargeFromServer();
  const Json baseInfo = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
  // The note is shown only when the stored UserName equals the review account from Config; other
  // users see the page without it.
  if (platform::jsonText(baseInfo, "UserName") == Config::shared().string(kReviewAccount))
    showAppleView();
}

void RechargeVC_first::rechargeFromServer() {
  auto self = sharedAs<RechargeVC_first>();
  AFNetWorkTool::sharedClient().getRechargeWithSuccess(
      [self](const Json& content, bool ok) {
        if (!ok) {
          ToolForCoding::showHUD(kRequestFailedText, *self->view());
          return;
        }
        // The row must be built before lab_right_'s text is set, since addSubViews creates that
        // label.
        self->addSubViews();
        // For example, {"data":{"info":[{"Rebate":100}]}} gives 100; any other shape gives 0.
        self->recharge_ = rebateOf(content);
        self->lab_right_->setText(kPaymentRowNote);
      },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailedText, *self->view()); },
      true);
}

void RechargeVC_first::addSubViews() {
  // The row spans y 20 to 70; the 0.5-high rules sit at its top and at 49.5, so the lower one ends
  // on the row's bottom edge.
  auto row = platform::make<platform::View>(Rect(0, 20, 320, 50));
  row->setBackgroundColor(Color::whiteColor());
  row->addSubview(line(Rect(0, 0, 320, 0.5)));
  row->addSubview(line(Rect(0, 49.5, 320, 0.5)));

  auto caption = platform::make<platform::Label>(Rect(15, 5, 200, 40));
  caption->setText(kPaymentRowTitle);
  caption->setTextColor(Color::black());
  caption->setFont(platform::Font::boldSystem(17));
  caption->setTextAlignment(platform::TextAlignment::Left);
  row->addSubview(caption);

  lab_right_ = platform::make<platform::Label>(Rect(80, 5, 200, 40));
  lab_right_->setTextColor(Color::rgb(248, 67, 134));
  lab_right_->setFont(platform::Font::boldSystem(15));
  lab_right_->setTextAlignment(platform::TextAlignment::Right);
  row->addSubview(lab_right_);

  auto arrow = platform::make<platform::ImageView>(Rect(295, 18, 8, 14));
  arrow->setImage(platform::Image::named("btn_next.png"));
  row->addSubview(arrow);

  // Added last, the clear button lies over the caption, the note label and the arrow and takes
  // every tap on the row.
  auto button = platform::make<platform::Button>(Rect(0, 0, 320, 50));
  button->setBackgroundColor(Color::clear());
  button->addTarget(
      platform::kControlEventTouchUpInside,
      platform::weakCall(sharedAs<RechargeVC_first>(), &RechargeVC_first::nextAction));
  row->addSubview(button);
  view()->addSubview(row);
}

void RechargeVC_first::showAppleView() {
  // Placed at y 70, right under the payment row, which ends there.
  auto note = platform::make<platform::View>(Rect(0, 70, 320, 30));
  auto label = platform::make<platform::Label>(Rect(0, 10, 320, 20));
  ToolForCoding::initWihtLabel(*label, Color::lightGray(), 13, 1, platform::TextAlignment::Center);
  label->setText(kReviewNote);
  note->addSubview(label);
  view()->addSubview(note);
}

void RechargeVC_first::nextAction(platform::Control&) {
  auto page = platform::make<RechargeVC_second>();
  // Hands over the rebate read at load time; the row only exists after the reply, so recharge_ is
  // already set when it is tapped.
  page->setRecharge(recharge_);
  pushPage(*this, page);
}

}  // namespace varsk
