/*
 * Lays out one row of the my-skins list and fills it from one hero's skin records. The constructor
 * builds a white background that fills the cell, and createSubviews adds the framed hero head, the
 * name and count labels, and a horizontal scroll view to the right of the head.
 * updateCellWithImageAry rebuilds every thumbnail on each fill, so a reused cell shows only its
 * new row. Each thumbnail has a tap whose handler turns the view's tag back into the skin's index
 * and reports it to the weakly held delegate.
 */
#include "encyclopedia/skin/SkinTableCell.h"

#include <cstddef>

#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "encyclopedia/hero/TapOwner.h"
#include "platform/foundation/Json.h"

namespace varsk {

namespace {

using platform::Json;
using platform::LayoutAttribute;

constexpr double kThumbPitch = 98;
constexpr double kThumbWidth = 88;
constexpr double kThumbHeight = 120;
constexpr double kThumbInset = 3;

// Owned means a "disabletime" of at least 1; a missing value reads as 0, which means not owned.
bool owned(const Json& skin) { return platform::jsonInteger(skin, "disabletime").value_or(0) >= 1; }

// A null image stays null, so a missing frame or a download that brought nothing ends up empty.
platform::ImagePtr greyed(const platform::ImagePtr& image) {
  return image ? ToolForCoding::getGrayImage(*image) : nullptr;
}

}  // namespace

SkinTableCell::SkinTableCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());
  bgImageView_ = platform::make<platform::ImageView>();
  bgImageView_->setBackgroundColor(platform::Color::whiteColor());
  bgImageView_->setClipsToBounds(true);
  // Interaction stays on here and on each thumbnail's frame and picture, along the whole path from
  // the cell down to the tap recognisers.
  bgImageView_->setUserInteractionEnabled(true);
  addSubview(bgImageView_);
  bgImageView_->makeConstraints(
      [](platform::ConstraintMaker& make) { make.edges().equalToSuperview(); });
  createSubviews();
}

void SkinTableCell::createSubviews() {
  img_hero_ = platform::make<platform::ImageView>();
  img_hero_->setImage(platform::Image::named(kHeroFrame));
  img_hero_->setClipsToBounds(true);
  bgImageView_->addSubview(img_hero_);
  img_hero_->makeConstraints([&](platform::ConstraintMaker& make) {
    make.left().equalToSuperview(LayoutAttribute::Left).offset(5);
    make.top().equalToSuperview(LayoutAttribute::Top).offset(10);
    make.size().equalTo(platform::Size{50, 50});
  });

  heroHead_ = platform::make<platform::ImageView>();
  heroHead_->setClipsToBounds(true);
  img_hero_->addSubview(heroHead_);
  heroHead_->makeConstraints([](platform::ConstraintMaker& make) {
    make.edges().equalToSuperview().insets({6, 6, 6, 6});
  });

  heroName_ = platform::make<platform::Label>();
  ToolForCoding::initWihtLabel(*heroName_, platform::Color::black(), 14, 1,
                               platform::TextAlignment::Center);
  bgImageView_->addSubview(heroName_);
  heroName_->makeConstraints([&](platform::ConstraintMaker& make) {
    make.left().equalTo(img_hero_, LayoutAttribute::Left);
    make.top().equalTo(img_hero_, LayoutAttribute::Bottom);
    make.size().equalTo(platform::Size{50, 16});
  });

  skinNumLab_ = platform::make<platform::Label>();
  ToolForCoding::initWihtLabel(*skinNumLab_, platform::Color::darkGray(), 12, 1,
                               platform::TextAlignment::Center);
  bgImageView_->addSubview(skinNumLab_);
  skinNumLab_->makeConstraints([&](platform::ConstraintMaker& make) {
    make.left().equalTo(img_hero_, LayoutAttribute::Left);
    make.top().equalTo(heroName_, LayoutAttribute::Bottom);
    make.size().equalTo(platform::Size{50, 15});
  });

  scrollView_ = platform::make<platform::ScrollView>();
  scrollView_->setBackgroundColor(platform::Color::clear());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(false);
  scrollView_->setClipsToBounds(true);
  bgImageView_->addSubview(scrollView_);
  scrollView_->makeConstraints([&](platform::ConstraintMaker& make) {
    make.left().equalTo(img_hero_, LayoutAttribute::Right).offset(5);
    make.top().equalTo(img_hero_, LayoutAttribute::Top);
    make.right().equalToSuperview(LayoutAttribute::Right);
    make.bottom().equalToSuperview(LayoutAttribute::Bottom);
  });
}

void SkinTableCell::updateCellWithImageAry(const Json& skins) {
  // Anything that is not an array counts as an empty row: no thumbnails and a count of 0/0.
  const Json list = skins.is_array() ? skins : Json::array();
  skinNumLab_->setText("");
  // The subview list is copied first, because removing a view changes the list being walked.
  for (const auto& view : std::vector(scrollView_->subviews())) view->removeFromSuperview();
  // The content is 98 points wide per skin, so three skins give 294 by 120.
  scrollView_->setContentSize({kThumbPitch * static_cast<double>(list.size()), kThumbHeight});

  int ownedCount = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& skin = list[i];
    const bool isOwned = owned(skin);
    if (isOwned) ++ownedCount;

    // Thumbnail i starts at 5 + 98 * i and is 88 wide, which leaves 10 points between frames; the
    // third one starts at 201.
    auto frame = platform::make<platform::ImageView>(
        platform::Rect(5 + kThumbPitch * static_cast<double>(i), 0, kThumbWidth, kThumbHeight));
    frame->setClipsToBounds(true);
    frame->setUserInteractionEnabled(true);
    const auto box = platform::Image::named(kSkinFrame);
    frame->setImage(isOwned ? box : greyed(box));
    scrollView_->addSubview(frame);

    auto picture = platform::make<platform::ImageView>();
    picture->setClipsToBounds(true);
    picture->setUserInteractionEnabled(true);
    // The tag is kSkinTagBase plus the skin's position in this array; imgskinClickTap subtracts
    // the base again, so the reported index is that position.
    picture->setTag(kSkinTagBase + static_cast<int>(i));
    picture->setAccessibilityIdentifier("skin" + platform::jsonText(skin, "sid"));
    auto tap =
        std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer& t) {
          // The lambda captures nothing; tappedOwner finds the owning cell from the tapped view at
          // the moment of the tap.
          if (auto* cell = tappedOwner<SkinTableCell>(t)) cell->imgskinClickTap(t);
        });
    tap->setNumberOfTapsRequired(1);
    picture->addGestureRecognizer(tap);
    frame->addSubview(picture);
    picture->makeConstraints([](platform::ConstraintMaker& make) {
      make.edges().equalToSuperview().insets({kThumbInset, kThumbInset, kThumbInset, kThumbInset});
    });

    const std::string url = Tools::UTF8EncodedString(platform::jsonText(skin, "simg"));
    const auto placeholder = platform::Image::named(kPlaceholder);
    if (isOwned) {
      picture->setImageWithURL(url, placeholder);
    } else {
      // A skin not owned ends grey once its picture is in: also when none came.
      std::weak_ptr<platform::ImageView> weakPicture = picture;
      picture->setImageWithURL(url, placeholder,
                               [weakPicture](platform::ImagePtr image, const std::string&,
                                             platform::ImageCacheType, const std::string&) {
                                 if (auto view = weakPicture.lock()) view->setImage(greyed(image));
                               });
    }
  }
  // The hero frame is dropped only when the row is not empty and every skin is owned: 4 of 4 hides
  // it, while 3 of 4 or 0 of 0 keeps it.
  img_hero_->setImage(!list.empty() && ownedCount == static_cast<int>(list.size())
                          ? nullptr
                          : platform::Image::named(kHeroFrame));
  // Shows owned over total, for example 3/5.
  skinNumLab_->setText(std::to_string(ownedCount) + "/" + std::to_string(list.size()));
}

void SkinTableCell::imgskinClickTap(platform::TapGestureRecognizer& recognizer) {
  const auto* picture = recognizer.view();
  // If the recogniser has no view, or the delegate is gone, the tap is dropped.
  if (!picture) return;
  if (auto delegate = delegate_.lock())
    delegate->SkinTableCellDelegateMethodWithCell(
        *this, static_cast<std::int32_t>(picture->tag() - kSkinTagBase));
}

}  // namespace varsk
