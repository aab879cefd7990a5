/*
 * Builds a messages-screen row whose labels share one column: either a single bold title, or a
 * name above a gray line, plus a round red badge at the right. Every label starts hidden, so the
 * code filling the row chooses which to show. refreshCellWithArry only sets the picture and the
 * title, and showUnread is what shows or hides the badge.
 */
#include "im/messages/ChatShowListCell.h"

#include <utility>

#include "app/toolbox/ToolForCoding.h"

namespace varsk {

namespace {

std::shared_ptr<platform::Label> makeLabel(platform::TableViewCell& cell,
                                           const platform::Rect& frame,
                                           const platform::Color& color, double fontSize,
                                           platform::TextAlignment alignment) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, color, fontSize, 1, alignment);
  // Keeps the font size fixed, with a scale factor of 1 and no fitting to width, so long text is
  // not shrunk.
  label->setMinimumScaleFactor(1);
  label->setAdjustsFontSizeToFitWidth(false);
  // Hidden until the code filling the row shows it.
  label->setHidden(true);
  cell.contentView()->addSubview(label);
  return label;
}

}  // namespace

ChatShowListCell::ChatShowListCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());

  imgView_left_ = platform::make<platform::ImageView>(platform::Rect(15, 10, 30, 30));
  imgView_left_->setBackgroundColor(platform::Color::clear());
  imgView_left_->setContentMode(platform::ContentMode::Center);
  contentView()->addSubview(imgView_left_);

  lab_mid_ = makeLabel(*this, {60, 10, 225, 30}, platform::Color::black(), 17,
                       platform::TextAlignment::Left);
  lab_mid_->setFont(platform::Font::boldSystem(17));
  lab_up_ = makeLabel(*this, {60, 5, 225, 25}, platform::Color::black(), 14,
                      platform::TextAlignment::Left);
  lab_down_ = makeLabel(*this, {60, 25, 225, 20}, platform::Color::darkGray(), 12,
                        platform::TextAlignment::Left);
  lab_right_red_ = makeLabel(*this, {290, 17, 16, 16}, platform::Color::whiteColor(), 10,
                             platform::TextAlignment::Center);
  lab_right_red_->setBackgroundColor(platform::Color::red());
  // A radius of 8 on the 16-point square makes the badge a circle.
  lab_right_red_->layer().setCornerRadius(8);
  lab_right_red_->setClipsToBounds(true);
}

void ChatShowListCell::refreshCellWithArry(const std::vector<std::string>& arry) {
  // Missing entries leave the earlier picture or title of a reused cell in place. Neither call
  // changes which labels are hidden.
  if (arry.size() > 0) imgView_left_->setImage(platform::Image::named(arry[0]));
  if (arry.size() > 1) lab_mid_->setText(arry[1]);
}

std::string ChatShowListCell::unreadText(int count) {
  // Example: 99 gives "99", and 100 gives "99+".
  return count > 99 ? "99+" : std::to_string(count);
}

void ChatShowListCell::showUnread(int count) {
  // Only zero hides the badge; any other count, negative ones too, shows it.
  if (count == 0) {
    lab_right_red_->setHidden(true);
    lab_right_red_->setText("");
    return;
  }
  lab_right_red_->setHidden(false);
  lab_right_red_->setText(unreadText(count));
}

}  // namespace varsk
