/*
 * Builds one camp page of heroes and routes taps on its pictures. The constructor sorts the
 * records by "hType" into three groups (1, 2, anything else). It sizes a scroll view for three
 * blocks stacked top to bottom and fills each with a title picture and a grid of pictures and
 * names. A tap reaches the page through tappedOwner, and imgClickTap turns the picture's tag back
 * into a hero id and hands the matching record to the weakly held delegate.
 */
#include "encyclopedia/hero/HeroView.h"

#include <cstddef>

#include "app/kit/Skin.h"
#include "encyclopedia/hero/TapOwner.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using platform::Json;
using platform::Rect;

constexpr int kPerRow = 4;
// Block layout: a 30-point title area, then rows of a picture and its 23-point name with a
// 10-point gap; the pictures share the block's width less 70 points of margins and gaps.
constexpr float kBlockTitleHeight = 30;
constexpr float kRowExtra = 33;
constexpr float kSideMargins = 70;
constexpr double kNameHeight = 23;
constexpr double kBlockGap = 5;
constexpr double kContentTail = 15;

constexpr const char* kTitlePictures[] = {"hero_title1.png", "hero_title2.png", "hero_title3.png"};
constexpr const char* kPlaceholder = "default_hero@3x";

// A record without a readable integer under the key counts as 0, so a hero with no "hType" lands
// in the third block.
long long integerOf(const Json& record, const char* key) {
  return platform::jsonInteger(record, key).value_or(0);
}

// Side of one square picture for a given width: at 320 points, (320 - 70) / 4 = 62.5.
float pictureSide(double width) { return (static_cast<float>(width) - kSideMargins) / kPerRow; }

}  // namespace

// Anything but an array becomes an empty list, so every block is then just its title area.
HeroView::HeroView(const Rect& frame, Json dataAry)
    : platform::View(frame), countryAry_(dataAry.is_array() ? std::move(dataAry) : Json::array()) {
  setBackgroundColor(platform::Color::whiteColor());
  setClipsToBounds(true);
  for (const auto& hero : countryAry_) {
    switch (integerOf(hero, "hType")) {
      case 1:
        firstAry_.push_back(hero);
        break;
      case 2:
        secondAry_.push_back(hero);
        break;
      default:
        thirdAry_.push_back(hero);
        break;
    }
  }

  const double w = bounds().width();
  scrollView_ = platform::make<platform::ScrollView>(bounds());
  scrollView_->setBackgroundColor(platform::Color::clear());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(true);
  scrollView_->setClipsToBounds(true);
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(false);
  addSubview(scrollView_);

  const float h1 = calculationViewHeightWithAry(firstAry_);
  const float h2 = calculationViewHeightWithAry(secondAry_);
  const float h3 = calculationViewHeightWithAry(thirdAry_);
  // The content ends exactly at the third block's bottom: h1 + h2 + 2 * 5 + h3 + 5 = h1 + h2 + h3
  // + 15; each block is 5 points taller than its computed height and starts right below the one
  // before.
  scrollView_->setContentSize({w, h1 + h2 + h3 + kContentTail});
  countrySubViewWithAry(firstAry_, kTitlePictures[0], Rect(0, 0, w, h1 + kBlockGap));
  countrySubViewWithAry(secondAry_, kTitlePictures[1], Rect(0, h1 + kBlockGap, w, h2 + kBlockGap));
  countrySubViewWithAry(thirdAry_, kTitlePictures[2],
                        Rect(0, h1 + h2 + 2 * kBlockGap, w, h3 + kBlockGap));
}

float HeroView::calculationViewHeightWithAry(const Json& ary) const {
  const std::size_t count = ary.is_array() ? ary.size() : 0;
  // Rows are rounded up: 5 heroes make (5 + 3) / 4 = 2 rows, so at a width of 320 the block is 2 *
  // (62.5 + 33) + 30 = 221 points; no heroes give only the 30-point title.
  const auto rows = static_cast<float>((count + kPerRow - 1) / kPerRow);
  return rows * (pictureSide(bounds().width()) + kRowExtra) + kBlockTitleHeight;
}

void HeroView::countrySubViewWithAry(const Json& ary, const std::string& imgStr, const Rect& rect) {
  const double bw = rect.width(), bh = rect.height();
  auto block = platform::make<platform::View>(rect);
  block->setBackgroundColor(platform::Color::whiteColor());
  scrollView_->addSubview(block);

  // The panel is inset 10 points at the sides, 15 at the top and 5 at the bottom of the block; the
  // pictures are placed in its coordinates.
  auto panel = platform::make<platform::View>(Rect(10, 15, bw - 20, bh - 20));
  panel->setBackgroundColor(Skin::background());
  panel->layer().setBorderColor(platform::Color::lightGray());
  panel->layer().setBorderWidth(0.5);
  block->addSubview(panel);

  auto title = platform::make<platform::ImageView>(Rect((bw - 98) / 2, 4, 98, 22));
  title->setImage(platform::Image::named(imgStr));
  block->addSubview(title);

  const float side = pictureSide(bw);
  const auto placeholder = platform::Image::named(kPlaceholder);
  for (std::size_t i = 0; i < ary.size(); ++i) {
    const Json& hero = ary[i];
    // With a side of 62.5 the columns fall at 10, 82.5, 155 and 227.5, and the last ends at 290,
    // 10 points inside a 300-point panel.
    const double x = 10 + (side + 10) * static_cast<float>(i % kPerRow);
    const double y = 15 + (side + kRowExtra) * static_cast<float>(i / kPerRow);
    const long long hid = integerOf(hero, "hid");

    auto picture = platform::make<platform::ImageView>(Rect(x, y, side, side));
    picture->setBackgroundColor(platform::Color::clear());
    picture->setImageWithURL(platform::jsonText(hero, "hImage"), placeholder);
    picture->setUserInteractionEnabled(true);
    // The tag is the only link from a picture to its record: imgClickTap subtracts the same base
    // to get the hero id back.
    picture->setTag(static_cast<int>(hid + kPictureTagBase));
    // Lets the console and tests name a hero's picture: every picture shows the same file.
    picture->setAccessibilityIdentifier("hero" + std::to_string(hid));
    picture->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer& tap) {
          // The handler captures nothing and finds the page by walking up from the tapped picture,
          // so a picture that has left the page drops the tap.
          if (auto* page = tappedOwner<HeroView>(tap)) page->imgClickTap(tap);
        }));
    panel->addSubview(picture);

    auto name = platform::make<platform::Label>(Rect(x, y + side, side, kNameHeight));
    name->setTextColor(platform::Color::whiteColor());
    name->setFont(platform::Font::system(14));
    name->setNumberOfLines(1);
    name->setTextAlignment(platform::TextAlignment::Center);
    name->setText(platform::jsonText(hero, "hName"));
    name->setBackgroundColor(Skin::bar());
    panel->addSubview(name);
  }
}

void HeroView::imgClickTap(platform::TapGestureRecognizer& recognizer) {
  const auto* picture = recognizer.view();
  if (!picture) return;
  const long long hid = picture->tag() - kPictureTagBase;
  // The whole list is searched and the first record with that id wins; a tag that matches none
  // does nothing.
  for (const auto& hero : countryAry_) {
    if (integerOf(hero, "hid") != hid) continue;
    if (auto delegate = delegate_.lock()) delegate->imgTapWithDic(hero);
    return;
  }
}

}  // namespace varsk
