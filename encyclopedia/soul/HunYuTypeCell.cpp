/*
 * Builds the row cell of the random-attribute table. The cell is clear, and its background image
 * view fills the content view. That view holds two grey bordered labels, one pinned to each side,
 * each about half the width. Text and the row colour are set from outside through lab1 and lab2.
 */
#include "encyclopedia/soul/HunYuTypeCell.h"

#include "app/toolbox/ToolForCoding.h"

namespace varsk {

namespace {

// The table is this much narrower than the screen the cell is first made for.
constexpr double kTableInset = 60;

std::shared_ptr<platform::Label> halfLabel() {
  auto label = platform::make<platform::Label>();
  ToolForCoding::initWihtLabel(*label, platform::Color::lightGray(), 14, 1,
                               platform::TextAlignment::Left);
  label->layer().setBorderWidth(1);
  label->layer().setBorderColor(platform::Color::lightGray());
  return label;
}

}  // namespace

HunYuTypeCell::HunYuTypeCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());
  // The widths come from the cell's frame at construction, less the inset, and the constraints
  // keep those fixed numbers.
  const double width = frame().width() - kTableInset;

  bgImageView_ = platform::make<platform::ImageView>();
  bgImageView_->setBackgroundColor(platform::Color::clear());
  bgImageView_->setClipsToBounds(true);
  contentView()->addSubview(bgImageView_);
  bgImageView_->makeConstraints(
      [](platform::ConstraintMaker& make) { make.edges().equalToSuperview(); });

  lab1_ = halfLabel();
  bgImageView_->addSubview(lab1_);
  lab1_->makeConstraints([&](platform::ConstraintMaker& make) {
    make.left().equalTo(bgImageView_, platform::LayoutAttribute::Left);
    // The label starts one point above the top, and the background clips it, so the top border is
    // cut off and stacked rows show one line between them.
    make.top().equalTo(bgImageView_, platform::LayoutAttribute::Top).offset(-1);
    make.bottom().equalTo(bgImageView_, platform::LayoutAttribute::Bottom);
    make.width().equalTo(width / 2);
  });

  lab2_ = halfLabel();
  bgImageView_->addSubview(lab2_);
  lab2_->makeConstraints([&](platform::ConstraintMaker& make) {
    make.right().equalTo(bgImageView_, platform::LayoutAttribute::Right);
    make.top().equalTo(bgImageView_, platform::LayoutAttribute::Top).offset(-1);
    make.bottom().equalTo(bgImageView_, platform::LayoutAttribute::Bottom);
    // This label is one point wider than half. With width 260 the left label covers 0–130 and the
    // right 129–260 when the background is that wide, so their borders meet in one line.
    make.width().equalTo(width / 2 + 1);
  });
}

}  // namespace varsk
