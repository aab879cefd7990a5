/*
 * Builds a notice bubble once, in the constructor: a white rounded image view holding a bold label
 * and a grey one-line label, sized for the cell's width at that moment. refreshCellWithString
 * later measures the notice with textHeight, grows the bubble to fit, and moves the lower label
 * beneath the text. Both use the same bold font, so the measured height matches what the top label
 * draws.
 */
#include "app/widgets/ChatCell_msg.h"

#include <utility>

#include "app/toolbox/ToolForCoding.h"
#include "platform/graphics/TextLayout.h"

namespace varsk {

ChatCell_msg::ChatCell_msg(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)), width_(frame().size.width) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());

  bgImageView_ = platform::make<platform::ImageView>(platform::Rect(20, 5, width_ - 40, 40));
  bgImageView_->setBackgroundColor(platform::Color::whiteColor());
  bgImageView_->layer().setCornerRadius(4);
  bgImageView_->setClipsToBounds(true);
  contentView()->addSubview(bgImageView_);

  lab_top_ = platform::make<platform::Label>(platform::Rect(20, 10, width_ - 80, 0));
  ToolForCoding::initWihtLabel(*lab_top_, platform::Color::black(), kFontSize, 0,
                               platform::TextAlignment::Left);
  lab_top_->setFont(platform::Font::boldSystem(kFontSize));
  bgImageView_->addSubview(lab_top_);

  lab_bottom_ = platform::make<platform::Label>(platform::Rect(20, 15, width_ - 80, 20));
  ToolForCoding::initWihtLabel(*lab_bottom_, platform::Color::lightGray(), 13, 1,
                               platform::TextAlignment::Left);
  bgImageView_->addSubview(lab_bottom_);
}

double ChatCell_msg::textHeight(const std::string& text, double width) {
  return platform::measureText(text, platform::Font::boldSystem(kFontSize), width).height;
}

void ChatCell_msg::refreshCellWithString(const std::string& text) {
  // The text is 80 points narrower than the cell: the bubble is inset 20 on each side, and the
  // label is inset another 20 within it. A 320-point cell gives a 280-point bubble and 240 points
  // for the text.
  const double h = textHeight(text, width_ - 80);
  bgImageView_->setFrame(platform::Rect(20, 5, width_ - 40, h + 40));
  lab_top_->setFrame(platform::Rect(20, 10, width_ - 80, h));
  const platform::Rect top = lab_top_->frame();
  // For a text 40 points high, the top label spans 10–50 and the bottom label 55–75. The bubble
  // spans 5–85, inside a row of 90 (40 plus kRowPadding).
  lab_bottom_->setFrame(platform::Rect(20, top.origin.y + top.size.height + 5, width_ - 80, 20));
}

}  // namespace varsk
