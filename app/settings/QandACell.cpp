/*
 * Builds a question-and-answer card, which is a grey image view with rounded corners inset 20
 * points on each side. It holds a question label at the top and an answer label 27 points down.
 * refreshCellWithString measures a text at bold 14 within the answer width and then resizes the
 * card and the answer label to fit it.
 */
#include "app/settings/QandACell.h"

#include <algorithm>
#include <utility>

#include "app/toolbox/ToolForCoding.h"
#include "platform/graphics/TextLayout.h"

namespace varsk {

namespace {
constexpr double kMinAnswerHeight = 20;
}  // namespace

QandACell::QandACell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());
  // Every width here comes from the cell frame's width at the moment of the call, less the insets.
  const double width = frame().size.width;
  bgImageView_ = platform::make<platform::ImageView>(platform::Rect(20, 5, width - 40, 50));
  bgImageView_->setBackgroundColor(platform::Color::rgb(237, 238, 239));
  bgImageView_->layer().setCornerRadius(10);
  bgImageView_->setClipsToBounds(true);
  contentView()->addSubview(bgImageView_);
  addSubviews();
}

void QandACell::addSubviews() {
  const double width = frame().size.width;
  lab_top_ = platform::make<platform::Label>(platform::Rect(10, 0, width - 60, 30));
  ToolForCoding::initWihtLabel(*lab_top_, platform::Color::rgb(166, 8, 2), 14, 1,
                               platform::TextAlignment::Left);
  bgImageView_->addSubview(lab_top_);

  lab_bottom_ = platform::make<platform::Label>(platform::Rect(10, 27, width - 60, 20));
  ToolForCoding::initWihtLabel(*lab_bottom_, platform::Color::darkGray(), 14, 0,
                               platform::TextAlignment::Left);
  bgImageView_->addSubview(lab_bottom_);
}

void QandACell::refreshCellWithString(const std::string& text) {
  const double width = frame().size.width;
  const platform::Size measured =
      platform::measureText(text, platform::Font::boldSystem(14), width - 60);
  // Example: a 15-tall answer gives max(20, 20) = 20 and a card 50 tall, while a 60-tall answer
  // gives 65 and a card 95 tall. The extra 30 leaves room for the question above.
  const double h = std::max(measured.height + 5, kMinAnswerHeight);
  bgImageView_->setFrame(platform::Rect(20, 5, width - 40, h + 30));
  lab_bottom_->setFrame(platform::Rect(10, 27, width - 60, h));
}

}  // namespace varsk
