/*
 * Lays out the title cell once, in its constructor, from the frame it is built with. The category
 * strips reach its label and underline through the accessors.
 */
#include "home/news/HomeCell_CollectionView.h"

#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"

namespace varsk {

namespace {
constexpr double kTitleFontSize = 16;
constexpr double kLineHeight = 3;
constexpr double kLineInset = 15;
constexpr double kRuleHeight = 0.5;
}  // namespace

HomeCell_CollectionView::HomeCell_CollectionView(const platform::Rect& frame)
    : platform::CollectionViewCell(frame) {
  setBackgroundColor(platform::Color::clear());
  // Clipping keeps the label and both bars inside the cell's bounds.
  setClipsToBounds(true);
  const double width = frame.width(), height = frame.height();

  titleLab_ = platform::make<platform::Label>(platform::Rect(0, 0, width, height));
  ToolForCoding::initWihtLabel(*titleLab_, platform::Color::darkGray(), kTitleFontSize, 1,
                               platform::TextAlignment::Center);
  titleLab_->setFont(platform::Font::boldSystem(kTitleFontSize));
  contentView()->addSubview(titleLab_);

  // For a 64-wide, 40-tall cell, the underline spans x 15 to 49 (34 points) at y 37.
  line_ = platform::make<platform::View>(
      platform::Rect(kLineInset, height - kLineHeight, width - 2 * kLineInset, kLineHeight));
  line_->setBackgroundColor(Skin::accent());
  contentView()->addSubview(line_);

  // No member keeps the rule, since nothing changes it after construction.
  auto rule =
      platform::make<platform::View>(platform::Rect(0, height - kRuleHeight, width, kRuleHeight));
  rule->setBackgroundColor(platform::Color::lightGray());
  contentView()->addSubview(rule);
}

}  // namespace varsk
