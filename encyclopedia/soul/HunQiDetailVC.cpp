/*
 * Builds the detail page of one soul item. viewDidLoad loads the attribute rows for the record's
 * "itemid" from FMDBTool. fillSlots turns those rows into eight parallel slots, each with a
 * "1"/"0" flag in hasTypeAry_ and a text in valueTypeAry_. createMiddleView draws slots 0 to 3 as
 * the base block. Only when a kind-5 row was seen does createBottomView draw slots 4 to 7 below
 * it. A legend overlay, showView_, is toggled by taps on the band icon or on the overlay itself,
 * and rows in slots 1 and 2 carry buttons that open HunYuSuiJiVC. fillSlots must run before the
 * views are built, because the legend length and the bottom block both depend on hasType5_.
 */
#include "encyclopedia/soul/HunQiDetailVC.h"

#include <algorithm>

#include "app/database/FMDBTool.h"
#include "encyclopedia/soul/HunYuSuiJiVC.h"
#include "encyclopedia/soul/SoulDetailParts.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kShown = "1";
constexpr const char* kHidden = "0";
constexpr double kBlockTop = kSoulHeaderHeight + 40;
constexpr double kRowHeight = 20;
constexpr double kRowStep = 30;
constexpr double kTextFontSize = 15;
// Rows of this kind are the random attributes. They fill slots 1 and 2 by quality, and they are
// the rows the random table lists.
constexpr int kRandomKind = 2;

// The slot each kind of attribute row fills; kind 2 is placed by the item's quality.
int slotOfKind(long long kind) {
  switch (kind) {
    case 1:
      return 0;
    case 4:
      return 3;
    case 5:
      return 4;
    case 6:
      return 5;
    case 7:
      return 6;
    case 8:
      return 7;
    // Any other kind gets -1 and its row is skipped. This includes 3 and the 0 that a missing
    // "type" falls back to.
    default:
      return -1;
  }
}

bool containsAny(const std::string& text, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* word) { return platform::contains(text, word); });
}

struct LegendLine {
  const char* icon;
  const char* text;
};
// Seven lines in icon order. The four unlock lines share one icon and differ only in the
// strengthening level they name.
constexpr LegendLine kLegend[] = {
    {"img_top1", "可重铸，可随机改变属性/属性值"}, {"img_top2", "可成长，属性值随魂器等级提升"},
    {"img_top3", "可成长，属性值随强化等级提升"},  {"img_top4", "可解锁，强化+1解锁该条属性"},
    {"img_top4", "可解锁，强化+5解锁该条属性"},    {"img_top4", "可解锁，强化+10解锁该条属性"},
    {"img_top4", "可解锁，强化+15解锁该条属性"},
};
// Without strengthening rows only the first two lines apply.
constexpr int kShortLegend = 2;

std::shared_ptr<platform::ImageView> rowIcon(const platform::Rect& frame, const char* name) {
  auto icon = platform::make<platform::ImageView>(frame);
  icon->setBackgroundColor(platform::Color::clear());
  icon->setContentMode(platform::ContentMode::ScaleAspectFill);
  icon->setImage(platform::Image::named(name));
  return icon;
}

std::shared_ptr<platform::Label> rowLabel(const platform::Rect& frame, const std::string& text,
                                          int lines = 1) {
  return makeDetailLabel(frame, platform::Color::darkGray(), kTextFontSize, lines,
                         platform::TextAlignment::Left, text);
}

}  // namespace

void HunQiDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  scrollView_ = setUpSoulDetailPage(*this, tmpDic_);

  // A record without "itemid" queries item 0.
  dataAry_ = FMDBTool::instance().queryHunQiOrCaiLiaoDetailWithItemId(
      platform::jsonInteger(tmpDic_, "itemid").value_or(0));
  fillSlots();
  platform::log("hasTypeAry-->" + Json(hasTypeAry_).dump() + ", valueTypeAry-->" +
                Json(valueTypeAry_).dump());
  createTopView();
  createMiddleView();
}

void HunQiDetailVC::fillSlots() {
  // Every slot starts hidden with empty text, so each run of fillSlots starts from a clean state.
  hasTypeAry_.assign(kSlotCount, kHidden);
  valueTypeAry_.assign(kSlotCount, "");
  hasType5_ = false;
  const std::string qualname = platform::jsonText(tmpDic_, "qualname");
  auto show = [&](int slot, const std::string& text) {
    hasTypeAry_[static_cast<std::size_t>(slot)] = kShown;
    valueTypeAry_[static_cast<std::size_t>(slot)] = text;
  };
  for (const Json& row : dataAry_) {
    const long long kind = platform::jsonInteger(row, "type").value_or(0);
    // Each kind-2 row applies the same quality rule, so several such rows give the same result as
    // one.
    if (kind == kRandomKind) {
      // The quality decides how many random attributes an item has: none for the common ones,
      // a second from "珍稀" up.
      if (platform::contains(qualname, "普通")) {
        // A quality containing "普通" clears slot 1, even if an earlier row had set it.
        hasTypeAry_[1] = kHidden;
        valueTypeAry_[1] = "";
      } else {
        show(1, kRandomText);
      }
      // For example, "传说" shows the random text in both slots 1 and 2. A quality that has none of
      // these words and no "普通" shows slot 1 only.
      if (containsAny(qualname, {"珍稀", "优秀", "传世", "传说"})) show(2, kRandomText);
      continue;
    }
    const int slot = slotOfKind(kind);
    if (slot < 0) continue;
    // If two rows share a kind, the later row's text replaces the earlier one.
    show(slot, platform::jsonText(row, "explain"));
    if (kind == 5) hasType5_ = true;
  }
}

bool HunQiDetailVC::slotShown(int slot) const {
  // Throws for a slot outside 0 to 7, or if fillSlots has not filled the vectors yet.
  return hasTypeAry_.at(static_cast<std::size_t>(slot)) == kShown;
}

void HunQiDetailVC::createTopView() { addSoulHeader(*scrollView_, tmpDic_, true); }

std::shared_ptr<platform::TapGestureRecognizer> HunQiDetailVC::legendTap() {
  // A new recognizer is built on each call, because the band icon and the overlay each need their
  // own.
  auto tap = std::make_shared<platform::TapGestureRecognizer>(
      platform::weakCall(sharedAs<HunQiDetailVC>(), &HunQiDetailVC::handleSingleFingerTapEvent));
  tap->setNumberOfTouchesRequired(1);
  tap->setNumberOfTapsRequired(1);
  return tap;
}

void HunQiDetailVC::createMiddleView() {
  const double w = platform::Device::screenWidth();
  auto band =
      addCaptionBand(*scrollView_, platform::Rect(-5, kSoulHeaderHeight, w + 10, 40),
                     platform::Rect(15, 10, 2, 20), platform::Rect(20, 5, w - 20, 30), "基础属性");

  auto legendButton = rowIcon(platform::Rect(w - 37, 9, 22, 22), "img_top.png");
  legendButton->setUserInteractionEnabled(true);
  legendButton->addGestureRecognizer(legendTap());
  band->addSubview(legendButton);

  // The overlay goes on the controller's view, not the scroll view, so it does not scroll with the
  // content. It starts just below the base band and begins hidden.
  showView_ = platform::make<platform::View>(
      platform::Rect(0, kBlockTop, w, platform::Device::screenHeight() + 200));
  showView_->setBackgroundColor(platform::Color::black().withAlpha(0.6));
  showView_->setHidden(true);
  showView_->setUserInteractionEnabled(true);
  showView_->addGestureRecognizer(legendTap());
  view()->addSubview(showView_);
  // Relies on hasType5_ being set already, since that flag picks between the full legend and the
  // short one.
  showViewCreateSubViews();

  // The block is a fixed 500 points tall and clips its subviews, so rows past that height are cut
  // off.
  auto content = platform::make<platform::View>(platform::Rect(0, kBlockTop, w, 500));
  content->setBackgroundColor(platform::Color::whiteColor());
  content->setClipsToBounds(true);
  scrollView_->addSubview(content);

  double offset = 5;
  // Slots 0 to 2 are single-line rows 30 points apart, and hidden slots take no space. For
  // example, with slots 0 and 1 shown, rows sit at y 10 and 40 and the offset ends at 65.
  for (int slot = 0; slot < 3; ++slot) {
    if (!slotShown(slot)) continue;
    const double y = offset + 5;
    const platform::Rect frame(15, y, w - 70, kRowHeight);
    content->addSubview(rowLabel(frame, valueTypeAry_[static_cast<std::size_t>(slot)]));
    content->addSubview(rowIcon(platform::Rect(w - 55, y, 20, 20), "img_top1"));
    content->addSubview(rowIcon(platform::Rect(w - 30, y, 20, 20), "img_top2"));
    // Only the random-attribute slots 1 and 2 get a clear button over their label, and each button
    // opens the random table.
    if (slot > 0) {
      auto button = platform::make<platform::Button>(frame);
      button->setBackgroundColor(platform::Color::clear());
      button->addTarget(
          platform::kControlEventTouchUpInside,
          platform::weakCall(sharedAs<HunQiDetailVC>(),
                             slot == 1 ? &HunQiDetailVC::bt1Action : &HunQiDetailVC::bt2Action));
      content->addSubview(button);
    }
    offset += kRowStep;
  }
  // Slot 3 may wrap, so it gets a measured height and only the reroll icon.
  if (slotShown(3)) {
    const std::string& text = valueTypeAry_[3];
    const double height = calculationViewHeightWithStr(text);
    const double y = offset + 5;
    content->addSubview(rowLabel(platform::Rect(15, y, w - 70, height), text, 0));
    content->addSubview(rowIcon(platform::Rect(w - 55, y, 20, 20), "img_top1"));
    offset += height + 5;
  }

  // For example, an offset of 65 gives an end of kBlockTop + 70. The strengthening block then
  // starts there.
  const float end = static_cast<float>(offset + 5 + kBlockTop);
  if (end > platform::Device::screenHeight() - 64) scrollView_->setContentSize({w, end});
  if (hasType5_) createBottomView(end);
}

void HunQiDetailVC::createBottomView(float top) {
  const double w = platform::Device::screenWidth();
  addCaptionBand(*scrollView_, platform::Rect(-5, top, w + 10, 40), platform::Rect(15, 10, 2, 20),
                 platform::Rect(20, 5, w - 20, 30), "强化属性（LV15即可强化）");
  auto content = platform::make<platform::View>(platform::Rect(0, top + 40, w, 500));
  content->setBackgroundColor(platform::Color::whiteColor());
  content->setClipsToBounds(true);
  scrollView_->addSubview(content);

  // After every slot, y becomes running + 5, whether the slot was shown or not. For example, with
  // slots 4 and 6 shown, rows sit at y 10 and 40 and y ends at 70, so the content ends at top +
  // 110.
  double y = 10, running = 5;
  for (int slot = 4; slot < kSlotCount; ++slot) {
    if (slotShown(slot)) {
      content->addSubview(rowLabel(platform::Rect(15, y, w - 70, kRowHeight),
                                   valueTypeAry_[static_cast<std::size_t>(slot)]));
      content->addSubview(rowIcon(platform::Rect(w - 55, y, 20, 20), "img_top4"));
      // Only slot 4 (kind 5) also gets the icon for growing with the strengthening level.
      if (slot == 4) content->addSubview(rowIcon(platform::Rect(w - 30, y, 20, 20), "img_top3"));
      running += kRowStep;
    }
    y = running + 5;
  }
  if (top + 40 + y > platform::Device::screenHeight() - 64)
    scrollView_->setContentSize({w, top + 40 + y});
}

void HunQiDetailVC::showViewCreateSubViews() {
  // Shows seven lines when strengthening rows exist, otherwise only the first two.
  const int lines = hasType5_ ? static_cast<int>(std::size(kLegend)) : kShortLegend;
  for (int n = 1; n <= lines; ++n) {
    // Lines sit 30 points apart, starting at y 30.
    const double y = 30.0 * n;
    const LegendLine& line = kLegend[n - 1];
    showView_->addSubview(rowIcon(platform::Rect(30, y, 20, 20), line.icon));
    auto label = makeDetailLabel(platform::Rect(60, y, platform::Device::screenWidth(), 20),
                                 platform::Color::whiteColor(), 15, 1,
                                 platform::TextAlignment::Left, line.text);
    label->setFont(platform::Font::boldSystem(15));
    showView_->addSubview(label);
  }
}

void HunQiDetailVC::handleSingleFingerTapEvent(platform::TapGestureRecognizer& gesture) {
  // Ignores any recognizer that is not set up for a single tap.
  if (gesture.numberOfTapsRequired() != 1) return;
  if (showView_->isHidden()) {
    showView_->setHidden(false);
    // The overlay is brought to the front when shown and sent to the back when hidden, so it
    // neither stays under the scroll view nor covers it while invisible.
    view()->bringSubviewToFront(showView_.get());
  } else {
    showView_->setHidden(true);
    view()->sendSubviewToBack(showView_.get());
  }
}

void HunQiDetailVC::bt1Action(platform::Control&) { openRandomTable(); }

// Both random rows open the same table, because it lists every kind-2 row of the item.
void HunQiDetailVC::bt2Action(platform::Control&) { openRandomTable(); }

void HunQiDetailVC::openRandomTable() {
  Json rows = Json::array();
  for (const Json& row : dataAry_)
    if (platform::jsonInteger(row, "type").value_or(0) == kRandomKind) rows.push_back(row);
  auto table = platform::make<HunYuSuiJiVC>();
  table->setTmpAry(std::move(rows));
  // The table is pushed only when this page sits in a navigation controller, otherwise nothing
  // happens.
  if (auto* navigation = navigationController()) navigation->pushViewController(table, true);
}

float HunQiDetailVC::calculationViewHeightWithStr(const std::string& text) const {
  const double height = platform::measureText(text, platform::Font::system(kTextFontSize),
                                              platform::Device::screenWidth() - 70)
                            .height;
  // Never returns less than one row height (20 points). The text is measured at the label width,
  // which is the screen width minus 70.
  return static_cast<float>(std::max(height, kRowHeight));
}

void HunQiDetailVC::rightBtnAction(platform::BarButtonItem&) { changeNav(); }

}  // namespace varsk
