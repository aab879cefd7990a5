/*
 * Builds the title cell's two views once, when the cell is made. The owner then sets the title
 * text and shows or hides the underline.
 */
#include "app/widgets/HomeCell_VideoCollectionView.h"

#include "app/kit/Skin.h"

namespace varsk {

namespace {
constexpr double kLineHeight = 3;
constexpr double kLineInset = 15;
constexpr double kTitleFontSize = 17;
}  // namespace

HomeCell_VideoCollectionView::HomeCell_VideoCollectionView(const platform::Rect& frame)
    : platform::CollectionViewCell(frame) {
  setBackgroundColor(platform::Color::clear());
  setClipsToBounds(true);
  const double width = frame.width(), height = frame.height();

  titleLab_ = platform::make<platform::Label>(platform::Rect(0, 0, width, height));
  titleLab_->setTextColor(platform::Color::darkGray());
  titleLab_->setNumberOfLines(1);
  titleLab_->setTextAlignment(platform::TextAlignment::Center);
  titleLab_->setFont(platform::Font::boldSystem(kTitleFontSize));
  contentView()->addSubview(titleLab_);

  // The underline is inset 15 points from each side and fills the bottom 3 points. An 80-point
  // cell gets a 50-point line starting 3 points above its foot.
  line_ = platform::make<platform::View>(
      platform::Rect(kLineInset, height - kLineHeight, width - 2 * kLineInset, kLineHeight));
  line_->setBackgroundColor(Skin::accent());
  contentView()->addSubview(line_);
}

}  // namespace varsk
