/*
 * Builds the welfare list row: a bold black name at the left and a smaller, light-grey,
 * right-aligned state at the right, with the cell and its content view cleared so the table's
 * background shows through.
 */
#include "activities/welfare/WelfareCell.h"

#include "app/toolbox/ToolForCoding.h"

namespace varsk {

WelfareCell::WelfareCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());

  lab_left_ = platform::make<platform::Label>(platform::Rect(20, 10, 130, 30));
  ToolForCoding::initWihtLabel(*lab_left_, platform::Color::black(), 17, 1,
                               platform::TextAlignment::Left);
  lab_left_->setFont(platform::Font::boldSystem(17));
  // Both labels are added to the cell itself rather than its content view, at fixed frames that
  // span x 20 to 285.
  addSubview(lab_left_);

  lab_right_ = platform::make<platform::Label>(platform::Rect(150, 10, 135, 30));
  ToolForCoding::initWihtLabel(*lab_right_, platform::Color::lightGray(), 14, 1,
                               platform::TextAlignment::Right);
  addSubview(lab_right_);
}

}  // namespace varsk
