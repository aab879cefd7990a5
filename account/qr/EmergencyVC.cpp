/*
 * Builds the operation-confirmation sheet from the message set before loading. viewDidLoad
 * flattens the message into dataAry_ as the scene, the display time, then the options split at
 * '|', and createEmergencyView lays out the bar, the avatar and name, the scene and time panel,
 * and up to two option buttons from it. A button tap raises a confirming alert tagged with its
 * option. A confirmed alert sends the option's value with the message's optid and optsign. Only a
 * successful reply records the operation locally and dismisses the sheet after a toast.
 */
#include "account/qr/EmergencyVC.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/database/FMDBTool.h"
#include "app/kit/AppState.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kOptionsSeparator = "|";
constexpr const char* kValueSeparator = ":";
constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm";
constexpr const char* kSceneFormat = "场景：";
constexpr const char* kTimeLabelFormat = "时间：";

constexpr std::size_t kSceneSlot = 0;
constexpr std::size_t kTimeSlot = 1;
constexpr std::size_t kFirstOptionSlot = 2;
constexpr std::size_t kShownOptions = 2;

constexpr double kBarHeight = 64;
constexpr double kPanelTop = 140;
constexpr double kPanelHeight = 100.5;
constexpr double kLineHeight = 0.5;

const platform::Color kBarColor = platform::Color::rgb(53, 58, 64);
const platform::Color kBackground = platform::Color::rgb(238, 238, 238);
const platform::Color kFirstOptionColor = platform::Color::rgb(67, 191, 40);
const platform::Color kSecondOptionColor = platform::Color::rgb(25, 40, 61);

// A text read as a 32-bit integer, as a phone reads one: leading digits after blanks and a
// sign, 0 when there are none, held at the limits when too large.
int intValue(const std::string& text) {
  // strtoll stops at the first non-digit, so '12abc' gives 12, and '' or 'abc' give 0; the two
  // tests below narrow anything past 32 bits to INT_MAX or INT_MIN.
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// A missing key or a non-object dictionary gives 0; a JSON integer is taken as it is, and anything
// jsonInteger does not take is read from its text with intValue.
long long integerOf(const Json& dict, const char* key) {
  if (!dict.is_object() || !dict.contains(key)) return 0;
  if (auto n = platform::jsonInteger(dict[key])) return *n;
  return intValue(platform::jsonText(dict[key]));
}

// Narrows integerOf to 32 bits, so a JSON integer such as 3000000000 becomes INT_MAX instead of
// wrapping.
int int32Of(const Json& dict, const char* key) {
  long long value = integerOf(dict, key);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// With bold set, the font is replaced by the bold system font of the same size; with bold false,
// the font stays as initWihtLabel left it.
std::shared_ptr<platform::Label> makeLabel(const platform::Rect& frame,
                                           const platform::Color& color, double fontSize,
                                           platform::TextAlignment alignment,
                                           const std::string& text, bool bold = true) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, color, fontSize, 1, alignment);
  if (bold) label->setFont(platform::Font::boldSystem(fontSize));
  label->setText(text);
  return label;
}

}  // namespace

void EmergencyVC::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  view()->setBackgroundColor(kBackground);
  // Raised here and lowered only in viewDidDisappear, so the flag spans the whole time the sheet
  // is shown.
  AppState::shared().isOpenNotification = true;
  // Rebuilt on each load so the slot constants hold; options 'Agree:1|Refuse:2' give four entries,
  // ending 'Agree:1', 'Refuse:2'.
  dataAry_.clear();
  dataAry_.push_back(platform::jsonText(msgDic_, "opttitle"));
  // The moment the sheet comes up, not the moment of the operation.
  dataAry_.push_back(
      platform::DateFormatter(kTimeFormat, kTimeZone).format(platform::RunLoop::main().now()));
  // An absent or null options key leaves only the scene and time, so no option buttons are built.
  if (msgDic_.is_object() && msgDic_.contains("options") && !msgDic_["options"].is_null()) {
    for (auto& option : platform::split(platform::jsonText(msgDic_, "options"), kOptionsSeparator))
      dataAry_.push_back(std::move(option));
  }
  createEmergencyView();
}

void EmergencyVC::viewDidDisappear(bool animated) {
  platform::ViewController::viewDidDisappear(animated);
  AppState::shared().isOpenNotification = false;
}

void EmergencyVC::createEmergencyView() {
  using platform::Rect;
  using platform::TextAlignment;
  const double width = platform::Device::screenWidth();
  const double height = platform::Device::screenHeight();
  const auto& root = view();
  auto self = sharedAs<EmergencyVC>();

  auto bar = platform::make<platform::View>(Rect(0, 0, width, kBarHeight));
  bar->setBackgroundColor(kBarColor);
  root->addSubview(bar);
  // 42 points, so the 44-point title spans 20 to 64 and the 40-point close button spans 22 to 62.
  const double barMiddle = kBarHeight / 2 + 10;
  bar->addSubview(makeLabel(Rect(width / 2 - 50, barMiddle - 22, 100, 44),
                            platform::Color::whiteColor(), 17, TextAlignment::Center, kTitleText));
  auto close = platform::make<platform::Button>(Rect(width - 60, barMiddle - 20, 60, 40));
  close->setBackgroundColor(platform::Color::clear());
  close->setTitle(std::string(kCloseTitle));
  close->setTitleColor(platform::Color::whiteColor());
  close->titleLabel()->setFont(platform::Font::boldSystem(15));
  close->addTarget(platform::kControlEventTouchUpInside,
                   platform::weakCall(self, &EmergencyVC::closeUpThisVC));
  bar->addSubview(close);

  auto content = platform::make<platform::View>(Rect(0, kBarHeight, width, height - kBarHeight));
  content->setBackgroundColor(platform::Color::clear());
  root->addSubview(content);

  avatar_ = platform::make<platform::ImageView>(Rect(width / 2 - 35, 25, 70, 70));
  content->addSubview(avatar_);
  // The avatar and name come from the stored session info, not from the message; an empty image
  // address leaves the avatar without an image.
  Json baseInfo = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
  if (std::string url = platform::jsonText(baseInfo, "UserImage"); !url.empty())
    avatar_->setImageWithURL(url);
  content->addSubview(makeLabel(Rect(width / 2 - 100, avatar_->frame().maxY() + 5, 200, 25),
                                platform::Color::black(), 15, TextAlignment::Center,
                                platform::jsonText(baseInfo, "UserName")));

  auto panel = platform::make<platform::View>(Rect(0, kPanelTop, width, kPanelHeight));
  panel->setBackgroundColor(platform::Color::whiteColor());
  content->addSubview(panel);
  // Separator lines sit at the panel's top, middle and bottom; the panel is 100.5 high, so the
  // half-point line at 100 stays inside it.
  for (double y : {0.0, 50.0, 100.0}) {
    auto line = platform::make<platform::View>(Rect(0, y, width, kLineHeight));
    line->setBackgroundColor(platform::Color::lightGray());
    panel->addSubview(line);
  }
  panel->addSubview(makeLabel(Rect(50, 10, 220, 30), platform::Color::darkGray(), 16,
                              TextAlignment::Left, kSceneFormat + dataAry_[kSceneSlot]));
  panel->addSubview(makeLabel(Rect(50, 60, 220, 30), platform::Color::darkGray(), 16,
                              TextAlignment::Left, kTimeLabelFormat + dataAry_[kTimeSlot]));
  content->addSubview(makeLabel(Rect(0, panel->frame().maxY(), width, 30),
                                platform::Color::darkGray(), 14, TextAlignment::Center, kHintText,
                                false));

  // Only the first two options are offered.
  optionButtons_.clear();
  // Stops early when the message has fewer options: one option gives one button at y 280, two give
  // buttons at 280 and 330 within the content view.
  for (std::size_t k = 0; k < kShownOptions && kFirstOptionSlot + k < dataAry_.size(); ++k) {
    auto button = platform::make<platform::Button>(Rect(20, 280 + 50.0 * k, 280, 40));
    button->setShowsTouchWhenHighlighted(true);
    button->layer().setCornerRadius(2);
    button->layer().setMasksToBounds(true);
    // The title is the part before the first ':', so 'Agree:1' shows 'Agree'.
    button->setTitle(platform::split(dataAry_[kFirstOptionSlot + k], kValueSeparator).front());
    button->setTitleColor(platform::Color::whiteColor());
    button->titleLabel()->setFont(platform::Font::boldSystem(16));
    button->setBackgroundColor(k == 0 ? kFirstOptionColor : kSecondOptionColor);
    button->addTarget(platform::kControlEventTouchUpInside,
                      k == 0 ? platform::weakCall(self, &EmergencyVC::firstBtnAction)
                             : platform::weakCall(self, &EmergencyVC::secondBtnAction));
    content->addSubview(button);
    optionButtons_.push_back(std::move(button));
  }
}

void EmergencyVC::firstBtnAction(platform::Control&) { confirmOption(kFirstOptionTag); }

void EmergencyVC::secondBtnAction(platform::Control&) { confirmOption(kSecondOptionTag); }

void EmergencyVC::confirmOption(int tag) {
  auto alert = std::make_shared<platform::AlertView>("提示", kConfirmText, sharedAs<EmergencyVC>(),
                                                     "取消", std::vector<std::string>{"确定"});
  alert->setTag(tag);
  alert->show();
}

void EmergencyVC::alertViewClickedButton(platform::AlertView& alert, int index) {
  // Only button index 1 goes on. The tag picks slot 2 or 3, and an unknown tag or a slot beyond
  // dataAry_ ends here without a request.
  if (index != 1) return;
  std::size_t slot = kFirstOptionSlot;
  if (alert.tag() == kSecondOptionTag)
    slot = kFirstOptionSlot + 1;
  else if (alert.tag() != kFirstOptionTag)
    return;
  if (slot >= dataAry_.size()) return;
  // The value is the part after the last ':', read with intValue, so 'Refuse:2' sends 2. An option
  // without ':' sends its whole text read as a number, which is 0 for 'Refuse'.
  operationActionWithOptrst(intValue(platform::split(dataAry_[slot], kValueSeparator).back()));
}

void EmergencyVC::operationActionWithOptrst(int optrst) {
  // optid is clamped to 32 bits; optsign is passed only when the message holds a non-null value,
  // otherwise as an empty optional.
  const int optid = int32Of(msgDic_, "optid");
  std::optional<std::string> optsign;
  if (msgDic_.is_object() && msgDic_.contains("optsign") && !msgDic_["optsign"].is_null())
    optsign = platform::jsonText(msgDic_, "optsign");
  auto self = sharedAs<EmergencyVC>();
  // Both callbacks hold a strong pointer, so the sheet is not freed while they are pending; the
  // dismissal after the toast goes through a weak pointer.
  AFNetWorkTool::sharedClient().appchkretWithOPtId(
      optid, optrst, std::move(optsign),
      [self, optid](const Json&, bool ok) {
        if (!ok) return;
        // Only an answer the service took keeps the poll from announcing the operation again.
        Json baseInfo = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
        // The record is keyed by the stored session's UserId and the operation's optid; a missing
        // UserId records under 0.
        FMDBTool::instance().addNotification(integerOf(baseInfo, "UserId"), optid);
        std::weak_ptr<EmergencyVC> weak = self;
        ToolForCoding::showHUD(kDoneText, *self->view(), [weak] {
          if (auto sheet = weak.lock()) sheet->dismissViewController(true);
        });
      },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailedText, *self->view()); },
      true);
}

// The close button dismisses without answering, so nothing is sent or recorded.
void EmergencyVC::closeUpThisVC(platform::Control&) { dismissViewController(true); }

}  // namespace varsk
