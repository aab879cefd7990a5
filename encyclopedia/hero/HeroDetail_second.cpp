/*
 * Builds the second page: the portrait band, a section of recommended items laid out four to a
 * row, then the strategy header and its text. The items section's height is computed from the item
 * count and handed to `createBottomViewWithY`, which places the strategy section right under it
 * and sets the scroll content to end at the text. Each item picture carries its id in its tag. A
 * tap turns the tag back into the id and passes it to the delegate, which is held weakly and may
 * be gone.
 */
#include "encyclopedia/hero/HeroDetail_second.h"

#include <cstddef>

#include "app/kit/Skin.h"
#include "app/toolbox/Tools.h"
#include "encyclopedia/hero/TapOwner.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using platform::Json;
using platform::Rect;

constexpr std::size_t kPerRow = 4;
constexpr double kItemsTop = 120;
constexpr double kHeaderHeight = 30;
constexpr double kRowHeight = 65;
constexpr double kItemSide = 40;
constexpr double kItemX = 32, kItemStepX = 72, kItemY = 35;

}  // namespace

HeroDetail_second::HeroDetail_second(const Rect& frame, Json dataDic)
    : HeroDetailPage(frame, std::move(dataDic)) {
  setBackgroundColor(platform::Color::clear());
  addPortraitBand();
  const float d = addRecommendedItems();
  createBottomViewWithY(static_cast<float>(kItemsTop) + d);
}

float HeroDetail_second::addRecommendedItems() {
  const double w = bounds().width();
  const auto found = dataDic().find("rItems");
  // A missing or non-array "rItems" counts as no items, which leaves just the 30-point header.
  const Json items = found != dataDic().end() && found->is_array() ? *found : Json::array();
  // Rows round up: 6 items give 2 rows, so the section is 2 * 65 + 30 = 160 high.
  const std::size_t rows = (items.size() + kPerRow - 1) / kPerRow;
  const auto d = static_cast<float>(rows * kRowHeight + kHeaderHeight);

  auto section = platform::make<platform::View>(Rect(0, kItemsTop, w, d));
  section->setBackgroundColor(platform::Color::whiteColor());
  scrollView()->addSubview(section);
  addSectionHeader(*section, "推荐装备");

  for (std::size_t i = 0; i < items.size(); ++i) {
    const Json& item = items[i];
    // Item 5 lands in column 1, row 1: x = 32 + 72 = 104 and y = 35 + 65 = 100.
    const double x = kItemX + kItemStepX * static_cast<double>(i % kPerRow);
    const double y = kItemY + kRowHeight * static_cast<double>(i / kPerRow);
    // An item without an integer "itemId" gets 0 and so the tag 8500.
    const long long itemId = platform::jsonInteger(item, "itemId").value_or(0);

    auto picture = platform::make<platform::ImageView>(Rect(x, y, kItemSide, kItemSide));
    picture->setBackgroundColor(platform::Color::whiteColor());
    picture->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(item, "iPic")));
    picture->setUserInteractionEnabled(true);
    // `propRecommendClickTap` subtracts the same base to recover the id.
    picture->setTag(static_cast<int>(itemId + kItemTagBase));
    picture->setAccessibilityIdentifier("item" + std::to_string(itemId));
    picture->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer& tap) {
          if (auto* page = tappedOwner<HeroDetail_second>(tap)) page->propRecommendClickTap(tap);
        }));
    section->addSubview(picture);

    // The 80-point name is centred under the 40-point picture by starting 20 points to its left.
    auto name = platform::make<platform::Label>(Rect(x - 20, y + kItemSide, 80, 20));
    name->setTextColor(Skin::caption());
    name->setFont(platform::Font::system(12));
    name->setNumberOfLines(1);
    name->setTextAlignment(platform::TextAlignment::Center);
    name->setText(platform::jsonText(item, "iName"));
    section->addSubview(name);
  }
  return d;
}

void HeroDetail_second::createBottomViewWithY(float y) {
  const double w = bounds().width();
  auto header = platform::make<platform::View>(Rect(0, y, w, kHeaderHeight));
  header->setBackgroundColor(platform::Color::whiteColor());
  scrollView()->addSubview(header);
  addSectionHeader(*header, "基本攻略");

  const std::string strategy = info("hInfo");
  const float v = calculationViewHeightWithStr(strategy);
  // The content ends at the bottom of the strategy text. With a 160-point items section y is 280,
  // and a text measuring 190 gives v = 200 and a content height of 510.
  scrollView()->setContentSize({w, y + kHeaderHeight + v});
  // The 600-point white panel continues the section's background below the text.
  auto below = platform::make<platform::View>(Rect(0, y + kHeaderHeight, w, 600));
  below->setBackgroundColor(platform::Color::whiteColor());
  scrollView()->addSubview(below);
  auto label = bodyLabel(Rect(10, y + kHeaderHeight, w - 20, v));
  label->setText(strategy);
  scrollView()->addSubview(label);
}

float HeroDetail_second::calculationViewHeightWithStr(const std::string& text) const {
  return textHeight(text) + 10;
}

void HeroDetail_second::propRecommendClickTap(platform::TapGestureRecognizer& recognizer) {
  const auto* picture = recognizer.view();
  if (!picture) return;
  // Nothing happens once the delegate is gone.
  if (auto delegate = delegate_.lock())
    delegate->propRecommendTap(static_cast<std::int32_t>(picture->tag() - kItemTagBase));
}

}  // namespace varsk
