/*
 * Lays out the news row once, in its constructor, and fills it per row through
 * refreshCellWithArry. That method takes positional strings, so the list view passes picture
 * address, title and date text without the cell reading an item itself. The anonymous entry helper
 * reads any index past the end of the vector as an empty string.
 */
#include "home/news/HomeCell_news.h"

#include "app/toolbox/ToolForCoding.h"

namespace varsk {

namespace {
constexpr double kTitleFontSize = 15.5;
constexpr double kDateFontSize = 14;
constexpr double kGroundHeight = 100;

// An out-of-range index gives an empty string, so a short or empty vector blanks the remaining
// fields instead of failing.
std::string entry(const std::vector<std::string>& arry, std::size_t index) {
  return index < arry.size() ? arry[index] : std::string();
}
}  // namespace

HomeCell_news::HomeCell_news(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  // The width is taken from the cell's frame at construction, and the white ground keeps that
  // width.
  const double width = frame().width();
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());

  // Taller than the row, so that the whole row is white.
  bgImageView_ = platform::make<platform::ImageView>(platform::Rect(0, 0, width, kGroundHeight));
  bgImageView_->setBackgroundColor(platform::Color::whiteColor());
  contentView()->addSubview(bgImageView_);

  // These are fixed positions: the picture covers x 10 to 100, and both labels start at 110, ten
  // points to its right.
  imgView_left_ = platform::make<platform::ImageView>(platform::Rect(10, 5, 90, 60));
  imgView_left_->setBackgroundColor(platform::Color::clear());
  imgView_left_->setContentMode(platform::ContentMode::ScaleAspectFill);
  imgView_left_->setClipsToBounds(true);
  contentView()->addSubview(imgView_left_);

  lab_top_ = platform::make<platform::Label>(platform::Rect(110, 10, 200, 40));
  ToolForCoding::initWihtLabel(*lab_top_, platform::Color::darkGray(), kTitleFontSize, 2,
                               platform::TextAlignment::Left);
  lab_top_->setFont(platform::Font::boldSystem(kTitleFontSize));
  contentView()->addSubview(lab_top_);

  lab_bottom_ = platform::make<platform::Label>(platform::Rect(110, 47, 200, 20));
  ToolForCoding::initWihtLabel(*lab_bottom_, platform::Color::lightGray(), kDateFontSize, 1,
                               platform::TextAlignment::Right);
  contentView()->addSubview(lab_bottom_);
}

void HomeCell_news::refreshCellWithArry(const std::vector<std::string>& arry) {
  imgView_left_->setImageWithURL(entry(arry, 0), platform::Image::named(kPlaceholder));
  // Both labels are set on every call, so a reused cell keeps neither the previous row's title nor
  // its date.
  lab_top_->setText(entry(arry, 1));
  lab_bottom_->setText(entry(arry, 2));
}

}  // namespace varsk
