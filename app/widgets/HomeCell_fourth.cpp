/*
 * Makes menu rows from fixed-position subviews created once per cell. menuCell is the usual entry
 * point: it dequeues a cell or makes a new one, clears the parts a reused row might still show,
 * and fills the picture and title through refreshCellWithArry. styleMenuRow sets the row's look
 * separately and works on any table cell, not only this type.
 */
#include "app/widgets/HomeCell_fourth.h"

#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Json.h"

namespace varsk {

HomeCell_fourth::HomeCell_fourth(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());
  addSubviews();
}

void HomeCell_fourth::addSubviews() {
  imgView_left_ = platform::make<platform::ImageView>(platform::Rect(15, 8, 29, 29));
  imgView_left_->setBackgroundColor(platform::Color::clear());
  // Center mode draws the picture at its own size within the 29-point square, without scaling it.
  imgView_left_->setContentMode(platform::ContentMode::Center);
  addSubview(imgView_left_);

  lab_mid_ = platform::make<platform::Label>(platform::Rect(60, 12, 100, 21));
  ToolForCoding::initWihtLabel(*lab_mid_, platform::Color::black(), 17, 1,
                               platform::TextAlignment::Left);
  addSubview(lab_mid_);

  lab_right_ = platform::make<platform::Label>(platform::Rect(150, 12, 135, 21));
  ToolForCoding::initWihtLabel(*lab_right_, platform::Color::darkGray(), 11, 1,
                               platform::TextAlignment::Right);
  addSubview(lab_right_);

  lab_right_red_ = platform::make<platform::Label>(platform::Rect(270, 15, 15, 15));
  ToolForCoding::initWihtLabel(*lab_right_red_, platform::Color::whiteColor(), 10, 1,
                               platform::TextAlignment::Center);
  lab_right_red_->setBackgroundColor(platform::Color::red());
  // A corner radius of 8 on a 15-point square makes the badge nearly round. Clipping is needed for
  // the red background to follow that shape.
  lab_right_red_->layer().setCornerRadius(8);
  lab_right_red_->setClipsToBounds(true);
  lab_right_red_->setHidden(true);
  addSubview(lab_right_red_);
}

void HomeCell_fourth::refreshCellWithArry(const std::vector<std::string>& arry) {
  // Each slot is optional. A one-element list sets only the picture and leaves the previous title
  // in place.
  if (arry.size() > 0) imgView_left_->setImage(platform::Image::named(arry[0]));
  if (arry.size() > 1) lab_mid_->setText(arry[1]);
}

std::shared_ptr<HomeCell_fourth> HomeCell_fourth::menuCell(platform::TableView& table,
                                                           const platform::Json& entry) {
  // The cast yields null when nothing is queued or the queued cell is of another type. In either
  // case a new cell is made.
  auto cell =
      std::dynamic_pointer_cast<HomeCell_fourth>(table.dequeueReusableCell(kReuseIdentifier));
  if (!cell)
    cell = platform::make<HomeCell_fourth>(platform::TableViewCellStyle::Default, kReuseIdentifier);
  // Reused cells may come from a row that showed a badge or a detail.
  cell->lab_right_red()->setHidden(true);
  cell->lab_right_red()->setText("");
  cell->lab_right()->setHidden(true);
  cell->lab_right()->setText("");
  cell->refreshCellWithArry({platform::jsonText(entry, "img"), platform::jsonText(entry, "txt")});
  return cell;
}

void HomeCell_fourth::styleMenuRow(platform::TableViewCell& cell, bool disclosure) {
  // Without the disclosure flag, the row has no accessory but stays selectable with the default
  // highlight.
  cell.setAccessoryType(disclosure ? platform::TableViewCellAccessoryType::DisclosureIndicator
                                   : platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
  cell.setBackgroundColor(platform::Color::whiteColor());
  cell.setClipsToBounds(true);
}

}  // namespace varsk
