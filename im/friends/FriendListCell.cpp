/*
 * Builds a friend-list row: a 36-point square head image at the left and a bold 17-point, one-line
 * name beside it. Both views are added straight to the cell, and the cell and its content view are
 * clear so the table's background shows through.
 */
#include "im/friends/FriendListCell.h"

#include <utility>

#include "app/toolbox/ToolForCoding.h"

namespace varsk {

FriendListCell::FriendListCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());

  // At y 10, the 36-point image fills a 56-point row with 10 points above and 10 below.
  imageView_friend_ = platform::make<platform::ImageView>(platform::Rect(15, 10, 36, 36));
  imageView_friend_->setBackgroundColor(platform::Color::clear());
  imageView_friend_->setClipsToBounds(true);
  imageView_friend_->setContentMode(platform::ContentMode::ScaleToFill);
  addSubview(imageView_friend_);

  // Starts at x 66, which is 15 points right of the image's right edge at 51.
  lab_name_ = platform::make<platform::Label>(platform::Rect(66, 10, 250, 36));
  ToolForCoding::initWihtLabel(*lab_name_, platform::Color::black(), 17, 1,
                               platform::TextAlignment::Left);
  lab_name_->setFont(platform::Font::boldSystem(17));
  addSubview(lab_name_);
}

}  // namespace varsk
