/*
 * Lays out one item's detail in a vertical scroll view. It starts with a header holding the item's
 * picture, name, type and price, then a caption strip over the measured description. When the
 * record has them, two icon grids from "pItems" and "cItems" follow. The content size starts at
 * the view's own size, and growTo raises it as each section is added below the previous one.
 * Tapping an icon finds this view through tappedOwner, and skillImgClickTap passes the icon's tag
 * less kItemTagBase to the weakly held delegate as an item id.
 */
#include "encyclopedia/prop/PropDetail_view.h"

#include <cstddef>

#include "app/kit/Skin.h"
#include "app/toolbox/Tools.h"
#include "encyclopedia/hero/TapOwner.h"
#include "encyclopedia/soul/SoulDetailParts.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using platform::Json;
using platform::Rect;

constexpr const char* kHeaderPicture = "toolDetailBg.png";
constexpr double kBandAlpha = 0.6;
const platform::Color kNameColor = platform::Color::rgb(250, 248, 109);
const platform::Color kPriceColor = platform::Color::rgb(238, 238, 238);
constexpr double kStripHeight = 30;
constexpr std::size_t kPerRow = 4;
constexpr double kRowHeight = 65;
constexpr double kIconSide = 40;

// The list under `key`; a missing or malformed one counts as empty.
Json listOf(const Json& content, const char* key) {
  auto found = content.find(key);
  // A missing key and a value that is not an array both give an empty list, so the bottom section
  // can skip it.
  return found != content.end() && found->is_array() ? *found : Json::array();
}

// Rows of four rounded up: 5 items give 1 + 1 = 2, 4 give 1, none give 0.
double rows(std::size_t n) { return static_cast<double>(n / kPerRow + (n % kPerRow ? 1 : 0)); }

std::shared_ptr<platform::View> captionStrip(platform::View& into, double y, double width,
                                             const std::string& title) {
  // A 30-point strip with a 2 by 16 marker at x 15 and its title from x 20 to the right edge.
  return addCaptionBand(into, Rect(0, y, width, kStripHeight), Rect(15, 7, 2, 16),
                        Rect(20, 5, width - 20, 20), title);
}

}  // namespace

PropDetail_view::PropDetail_view(const Rect& frame, Json dataDic)
    : platform::View(frame), dataDic_(dataDic.is_object() ? std::move(dataDic) : Json::object()) {
  setBackgroundColor(platform::Color::whiteColor());
  setClipsToBounds(true);
  scrollView_ = platform::make<platform::ScrollView>(bounds());
  scrollView_->setBackgroundColor(platform::Color::clear());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(true);
  scrollView_->setClipsToBounds(true);
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(false);
  // Content starts no larger than the view, so a short page does not scroll; growTo only ever
  // enlarges it.
  scrollView_->setContentSize(bounds().size);
  addSubview(scrollView_);
  createTopView();
  createMiddleView();
}

void PropDetail_view::createTopView() {
  const double w = bounds().width();
  // Without "iteminfo" every header field reads from an empty object.
  const Json info = dataDic_.value("iteminfo", Json::object());

  auto header = platform::make<platform::View>(Rect(0, 0, w, kHeaderHeight));
  header->setBackgroundColor(platform::Color::whiteColor());
  header->setClipsToBounds(true);
  header->layer().setContents(platform::Image::named(kHeaderPicture));
  scrollView_->addSubview(header);

  auto band = platform::make<platform::View>(Rect(0, 66, 320, 40));
  band->setBackgroundColor(platform::Color::black().withAlpha(kBandAlpha));
  header->addSubview(band);

  // The 46-point icon is centred on a 320-point width: (320 - 46) / 2 = 137.
  auto icon = platform::make<platform::ImageView>(Rect(137, 10, 46, 46));
  icon->setBackgroundColor(platform::Color::whiteColor());
  icon->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(info, "iPic")));
  header->addSubview(icon);

  const std::string name = platform::jsonText(info, "iName");
  // The name label is exactly as wide as its text, so the type tag constrained to its right edge
  // sits 5 points after the name.
  auto nameLabel = makeDetailLabel(Rect(20, 2, calculationViewWidthWithStr(name), 25), kNameColor,
                                   17, 1, platform::TextAlignment::Left, name);
  nameLabel->setFont(platform::Font::boldSystem(17));
  band->addSubview(nameLabel);

  const std::string type = platform::jsonText(info, "iTypeStr");
  if (!type.empty()) {
    auto tag = makeDetailLabel({}, platform::Color::whiteColor(), 12, 1,
                               platform::TextAlignment::Center, type + "类");
    tag->setBackgroundColor(Skin::caption());
    band->addSubview(tag);
    tag->makeConstraints([&](platform::ConstraintMaker& make) {
      make.left().equalTo(nameLabel, platform::LayoutAttribute::Right).offset(5);
      make.top().equalTo(nameLabel, platform::LayoutAttribute::Top).offset(5);
      make.size().equalTo(platform::Size{50, 15});
    });
  }

  const long long price = platform::jsonInteger(info, "price").value_or(0);
  // The sell price is half the price in integer division: a price of 75 shows a sell price of 37,
  // and a missing price shows 0 for both.
  auto priceLabel =
      makeDetailLabel({}, kPriceColor, 12, 1, platform::TextAlignment::Left,
                      "价格：" + std::to_string(price) + "    售价：" + std::to_string(price / 2));
  band->addSubview(priceLabel);
  priceLabel->makeConstraints([&](platform::ConstraintMaker& make) {
    make.left().equalTo(nameLabel, platform::LayoutAttribute::Left);
    make.top().equalTo(nameLabel, platform::LayoutAttribute::Bottom).offset(-3);
    make.size().equalTo(platform::Size{200, 15});
  });
}

float PropDetail_view::calculationViewHeightWithStr(const std::string& text) const {
  const double m =
      platform::measureText(text, platform::Font::system(14), bounds().width() - 40).height;
  // The description is measured at the label's width of the view less 40. Below 30 points it gets
  // 30, otherwise 10 points of padding: 20 stays 30, 50 becomes 60.
  return static_cast<float>(m < 30 ? 30 : m + 10);
}

float PropDetail_view::calculationViewWidthWithStr(const std::string& text) const {
  return static_cast<float>(platform::measureText(text, platform::Font::system(17), 0, 1).width);
}

void PropDetail_view::growTo(double height) {
  // Content only grows; since sections are added in order, each call covers up to the bottom of
  // the newest section.
  if (bounds().height() < height) scrollView_->setContentSize({bounds().width(), height});
}

void PropDetail_view::createMiddleView() {
  const double w = bounds().width();
  const std::string intro = platform::jsonText(dataDic_.value("iteminfo", Json::object()), "intro");
  const float h = calculationViewHeightWithStr(intro);
  const double sectionHeight = h + kStripHeight;
  growTo(kHeaderHeight + sectionHeight);

  auto section = platform::make<platform::View>(Rect(0, kHeaderHeight, w, sectionHeight));
  section->setBackgroundColor(platform::Color::whiteColor());
  section->setClipsToBounds(true);
  scrollView_->addSubview(section);
  captionStrip(*section, 0, w, "道具属性");
  section->addSubview(makeDetailLabel(Rect(20, kStripHeight, w - 40, h),
                                      platform::Color::darkGray(), 14, 0,
                                      platform::TextAlignment::Left, intro));
  createBottomViewWithY(static_cast<float>(kHeaderHeight + sectionHeight));
}

void PropDetail_view::createBottomViewWithY(float y) {
  const double w = bounds().width();
  const Json into = listOf(dataDic_, "pItems"), from = listOf(dataDic_, "cItems");
  // With neither list there is no bottom section and the content keeps the height set so far.
  if (into.empty() && from.empty()) return;
  // p is the height of the first grid with its strip, and the second strip starts at p: with 5 and
  // 2 items, p = 2 * 65 + 30 = 160 and the total is 160 + 30 + 65 = 255.
  const double p = into.empty() ? 0 : rows(into.size()) * kRowHeight + kStripHeight;
  const double total = p + (from.empty() ? 0 : kStripHeight + rows(from.size()) * kRowHeight);
  growTo(y + total);

  auto section = platform::make<platform::View>(Rect(0, y, w, total));
  section->setBackgroundColor(platform::Color::whiteColor());
  section->setClipsToBounds(true);
  scrollView_->addSubview(section);
  if (!into.empty()) {
    captionStrip(*section, 0, w, "可合成道具");
    // Icons begin 35 points below the top of their strip, 5 points under its 30-point height.
    addIcons(*section, into, 35);
  }
  if (!from.empty()) {
    captionStrip(*section, p, w, "合成所需");
    addIcons(*section, from, p + 35);
  }
}

void PropDetail_view::addIcons(platform::View& section, const Json& items, double top) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Json& item = items[i];
    // Columns fall at 32, 104, 176 and 248, and the fourth icon ends at 288.
    const double x = 32 + 72 * static_cast<double>(i % kPerRow);
    const double y = top + kRowHeight * static_cast<double>(i / kPerRow);
    const long long itemId = platform::jsonInteger(item, "itemId").value_or(0);

    auto icon = platform::make<platform::ImageView>(Rect(x, y, kIconSide, kIconSide));
    icon->setBackgroundColor(platform::Color::whiteColor());
    icon->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(item, "iPic")));
    icon->setUserInteractionEnabled(true);
    // The tag carries the item id for skillImgClickTap, which subtracts the same base.
    icon->setTag(static_cast<int>(itemId + kItemTagBase));
    icon->setAccessibilityIdentifier("item" + std::to_string(itemId));
    auto tap =
        std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer& t) {
          // The handler captures nothing; a tap on an icon that has left this view is dropped.
          if (auto* view = tappedOwner<PropDetail_view>(t)) view->skillImgClickTap(t);
        });
    tap->setNumberOfTapsRequired(1);
    icon->addGestureRecognizer(tap);
    section.addSubview(icon);

    auto name = makeDetailLabel({}, Skin::caption(), 12, 1, platform::TextAlignment::Center,
                                platform::jsonText(item, "iName"));
    section.addSubview(name);
    name->makeConstraints([&](platform::ConstraintMaker& make) {
      // The 80-point name starts 20 points left of the 40-point icon, so it is centred under it.
      make.left().equalTo(icon, platform::LayoutAttribute::Left).offset(-20);
      make.top().equalTo(icon, platform::LayoutAttribute::Bottom);
      make.size().equalTo(platform::Size{80, 20});
    });
  }
}

void PropDetail_view::skillImgClickTap(platform::TapGestureRecognizer& recognizer) {
  const auto* icon = recognizer.view();
  if (!icon) return;
  // With the delegate gone the tap does nothing.
  if (auto delegate = delegate_.lock())
    delegate->propImgTapWithItemId(static_cast<std::int32_t>(icon->tag() - kItemTagBase));
}

}  // namespace varsk
