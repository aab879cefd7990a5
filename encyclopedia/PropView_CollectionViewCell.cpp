/*
 * Lays out a picture with a centred one-line name under it; showItem fills both and turns the cell
 * white.
 */
#include "encyclopedia/PropView_CollectionViewCell.h"

#include "app/kit/Skin.h"
#include "app/toolbox/Tools.h"

namespace varsk {

namespace {
constexpr double kNameFontSize = 12;
// The name is wider than the picture and hangs out on both sides.
constexpr double kNameOverhang = 15;
// The name label is 75 wide and the picture 45, so the 15-point overhang on the left centres one
// over the other.
const platform::Size kNameSize{75, 20};
}  // namespace

PropView_CollectionViewCell::PropView_CollectionViewCell(const platform::Rect& frame)
    : platform::CollectionViewCell(frame) {
  setBackgroundColor(platform::Color::clear());
  setClipsToBounds(true);

  img_top_ = platform::make<platform::ImageView>(platform::Rect(17.5, 5, 45, 45));
  img_top_->setBackgroundColor(platform::Color::whiteColor());
  contentView()->addSubview(img_top_);

  lab_bottom_ = platform::make<platform::Label>();
  lab_bottom_->setTextColor(Skin::caption());
  lab_bottom_->setFont(platform::Font::system(kNameFontSize));
  lab_bottom_->setNumberOfLines(1);
  lab_bottom_->setTextAlignment(platform::TextAlignment::Center);
  contentView()->addSubview(lab_bottom_);
  lab_bottom_->makeConstraints([&](platform::ConstraintMaker& make) {
    // The picture spans x 17.5 to 62.5, so the label spans 2.5 to 77.5. Both are centred on x 40.
    make.left().equalTo(img_top_, platform::LayoutAttribute::Left).offset(-kNameOverhang);
    // The name sits directly under the picture, at y 50.
    make.top().equalTo(img_top_, platform::LayoutAttribute::Bottom);
    make.size().equalTo(kNameSize);
  });
}

void PropView_CollectionViewCell::showItem(const std::string& pictureUrl, const std::string& name) {
  img_top_->setImageWithURL(Tools::UTF8EncodedString(pictureUrl),
                            platform::Image::named(kPlaceholder));
  lab_bottom_->setText(name);
  // The cell is clear until it first shows an item.
  setBackgroundColor(platform::Color::whiteColor());
}

}  // namespace varsk
