/*
 * Builds a voucher card cell with constraints: a white card inset from the transparent content
 * view, a 30-point square image at the card's top left, and three one-line labels stacked to the
 * right of the image. The cell and its content view are clear, so only the inset card shows white,
 * and the insets leave visible gaps between neighbouring cards. The labels are only created and
 * placed here; their text is set elsewhere.
 */
#include "account/recharge/VoucherCell.h"

#include "platform/ui/LayoutConstraint.h"

namespace varsk {

namespace {

using platform::Color;
using platform::LayoutAttribute;

// A black, one-line, left-aligned label; `bold` chooses between the bold and the regular system
// font.
std::shared_ptr<platform::Label> cardLabel(double size, bool bold) {
  auto label = platform::make<platform::Label>();
  label->setTextColor(Color::black());
  label->setNumberOfLines(1);
  label->setTextAlignment(platform::TextAlignment::Left);
  label->setFont(bold ? platform::Font::boldSystem(size) : platform::Font::system(size));
  return label;
}

}  // namespace

VoucherCell::VoucherCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(Color::clear());
  contentView()->setBackgroundColor(Color::clear());

  bgImageView_ = platform::make<platform::ImageView>();
  bgImageView_->setBackgroundColor(Color::whiteColor());
  bgImageView_->setClipsToBounds(true);
  contentView()->addSubview(bgImageView_);
  bgImageView_->makeConstraints([](platform::ConstraintMaker& make) {
    make.edges().equalToSuperview().insets({10, 10, 8, 10});
  });

  leftImgView_ = platform::make<platform::ImageView>();
  leftImgView_->setBackgroundColor(Color::whiteColor());
  leftImgView_->setClipsToBounds(true);
  bgImageView_->addSubview(leftImgView_);
  leftImgView_->makeConstraints([&](platform::ConstraintMaker& make) {
    make.left().equalTo(bgImageView_, LayoutAttribute::Left);
    make.top().equalTo(bgImageView_, LayoutAttribute::Top).offset(15);
    make.size().equalTo(platform::Size{30, 30});
  });

  // Each row names the member it fills, its top offset, height and font size. Each top equals the
  // previous top plus its height (0 + 25 = 25, 25 + 20 = 45), so the rows stack without overlap.
  // The left offset of 40 clears the 30-point image plus a 10-point gap.
  struct Row {
    std::shared_ptr<platform::Label>* label;
    double top, height, size;
    bool bold;
  };
  for (const Row& row : {Row{&lab1_, 0, 25, 16, true}, Row{&lab2_, 25, 20, 12, false},
                         Row{&lab3_, 45, 20, 12, false}}) {
    *row.label = cardLabel(row.size, row.bold);
    auto label = *row.label;
    bgImageView_->addSubview(label);
    label->makeConstraints([&](platform::ConstraintMaker& make) {
      make.left().equalTo(bgImageView_, LayoutAttribute::Left).offset(40);
      make.top().equalTo(bgImageView_, LayoutAttribute::Top).offset(row.top);
      make.right().equalTo(bgImageView_, LayoutAttribute::Right).offset(-10);
      make.height().equalTo(row.height);
    });
  }
}

}  // namespace varsk
