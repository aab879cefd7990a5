/*
 * Builds a two-video row from two halves made by the same addHalf step, which differ only in
 * picture x, content mode and button frame. Each button's handler captures nothing and finds its
 * cell at tap time by walking up the superview chain. The cell then reports 1 or 2 to its weakly
 * held delegate, and drops the tap if that delegate is gone. refreshCellWithArry always fills the
 * left half and hides the whole right half when both right entries are empty.
 */
#include "home/news/HomeCell_video.h"

#include "app/toolbox/ToolForCoding.h"

namespace varsk {

namespace {
constexpr double kTitleFontSize = 14;
constexpr double kPictureWidth = 145;
constexpr double kPictureHeight = 85;
constexpr double kLeftX = 10;
constexpr double kRightX = 165;
constexpr double kRightButtonX = 160;

// The cell a half's button belongs to.
HomeCell_video* owningCell(platform::Control& button) {
  // Starts at the button's superview, climbs upwards and returns the first HomeCell_video found,
  // or null if the button is not inside one.
  for (platform::View* v = button.superview(); v; v = v->superview())
    if (auto* cell = dynamic_cast<HomeCell_video*>(v)) return cell;
  return nullptr;
}

std::string entry(const std::vector<std::string>& arry, std::size_t index) {
  return index < arry.size() ? arry[index] : std::string();
}
}  // namespace

HomeCell_video::HomeCell_video(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = frame().width();
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());

  bgImageView_ = platform::make<platform::ImageView>(platform::Rect(0, 0, width, kHeight));
  bgImageView_->setBackgroundColor(platform::Color::whiteColor());
  contentView()->addSubview(bgImageView_);

  Half left = addHalf(kLeftX, platform::ContentMode::ScaleAspectFill,
                      platform::Rect(0, 0, width / 2, kHeight));
  imgView_left_ = left.picture;
  lab_left_ = left.title;
  btn_left_ = left.button;
  // The lambda holds no reference to the cell, so the button does not keep the cell alive.
  btn_left_->addTarget(platform::kControlEventTouchUpInside, [](platform::Control& sender) {
    if (auto* cell = owningCell(sender))
      cell->leftBtnClickAction(static_cast<platform::Button&>(sender));
  });

  Half right = addHalf(kRightX, platform::ContentMode::ScaleAspectFit,
                       platform::Rect(kRightButtonX, 0, width / 2, kHeight));
  imgView_right_ = right.picture;
  lab_right_ = right.title;
  btn_right_ = right.button;
  btn_right_->addTarget(platform::kControlEventTouchUpInside, [](platform::Control& sender) {
    if (auto* cell = owningCell(sender))
      cell->rightBtnClickAction(static_cast<platform::Button&>(sender));
  });
}

HomeCell_video::Half HomeCell_video::addHalf(double x, platform::ContentMode mode,
                                             const platform::Rect& buttonFrame) {
  Half half;
  // The picture is 145 by 85 at y 10, so the title at y 95 starts directly under it (10 + 85).
  half.picture =
      platform::make<platform::ImageView>(platform::Rect(x, 10, kPictureWidth, kPictureHeight));
  half.picture->setBackgroundColor(platform::Color::clear());
  half.picture->setContentMode(mode);
  half.picture->setClipsToBounds(true);
  contentView()->addSubview(half.picture);

  // The play mark covers the picture exactly and uses Center mode, so it sits in the middle of the
  // picture unscaled.
  auto play =
      platform::make<platform::ImageView>(platform::Rect(0, 0, kPictureWidth, kPictureHeight));
  play->setImage(platform::Image::named(kPlayMark));
  play->setContentMode(platform::ContentMode::Center);
  play->setBackgroundColor(platform::Color::clear());
  half.picture->addSubview(play);

  half.title = platform::make<platform::Label>(platform::Rect(x, 95, kPictureWidth, 40));
  ToolForCoding::initWihtLabel(*half.title, platform::Color::black(), kTitleFontSize, 2,
                               platform::TextAlignment::Left);
  half.title->setFont(platform::Font::boldSystem(kTitleFontSize));
  contentView()->addSubview(half.title);

  // The button is added last, so it lies above its half's picture and title and receives the taps.
  half.button = platform::make<platform::Button>(buttonFrame);
  half.button->setBackgroundColor(platform::Color::clear());
  contentView()->addSubview(half.button);
  return half;
}

void HomeCell_video::refreshCellWithArry(const std::vector<std::string>& arry) {
  const auto placeholder = platform::Image::named(kPlaceholder);
  imgView_left_->setImageWithURL(entry(arry, 0), placeholder);
  lab_left_->setText(entry(arry, 1));
  // For example, ["a", "t"] leaves entries 2 and 3 empty and hides the right half, while ["a",
  // "t", "", "x"] shows it with title x.
  const bool single = entry(arry, 2).empty() && entry(arry, 3).empty();
  imgView_right_->setHidden(single);
  lab_right_->setHidden(single);
  btn_right_->setHidden(single);
  // Returning early leaves the hidden half's previous picture and title in place until a later
  // call shows and sets them.
  if (single) return;
  imgView_right_->setImageWithURL(entry(arry, 2), placeholder);
  lab_right_->setText(entry(arry, 3));
}

void HomeCell_video::leftBtnClickAction(platform::Button&) { tell(1); }

void HomeCell_video::rightBtnClickAction(platform::Button&) { tell(2); }

void HomeCell_video::tell(int btn) {
  // The weak delegate is locked only for the call.
  if (auto delegate = videoCellDelegate_.lock()) delegate->videoCellClickWithCell(*this, btn);
}

}  // namespace varsk
