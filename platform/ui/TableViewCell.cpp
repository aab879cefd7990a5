#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/graphics/BitmapContext.h"

namespace platform {

namespace {
constexpr double kCellPadding = 15;
constexpr double kDeleteButtonWidth = 82;
}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, Device::screenWidth(), 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::whiteColor());
  contentView_ = make<View>(bounds());
  addSubview(contentView_);
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = make<Label>();
    textLabel_->setFont(Font::system(style_ == TableViewCellStyle::Subtitle ? 17 : 18));
    contentView_->addSubview(textLabel_);
  }
  return textLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = make<ImageView>();
    contentView_->addSubview(imageView_);
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  accessoryType_ = type;
  setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!selected_ && !highlighted_);
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!selected_ && !highlighted_);
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_) {
    insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    selectedBackgroundView_->setHidden(!selected_ && !highlighted_);
  }
  setNeedsLayout();
}

double TableViewCell::accessoryWidth() const {
  if (accessoryView_) return accessoryView_->frame().width() + kCellPadding;
  switch (accessoryType_) {
    case TableViewCellAccessoryType::None:
      return 0;
    case TableViewCellAccessoryType::DisclosureIndicator:
      return 33;
    case TableViewCellAccessoryType::Checkmark:
      return 39;
    case TableViewCellAccessoryType::DetailButton:
      return 48;
    case TableViewCellAccessoryType::DetailDisclosureButton:
      return 67;
  }
  return 0;
}

void TableViewCell::showDeleteButton(const std::string& title, std::function<void()> action) {
  hideDeleteButton();
  deleteButton_ = make<Button>();
  deleteButton_->setTitle(title);
  deleteButton_->setBackgroundColor(Color::rgb(255, 59, 48));
  deleteButton_->addTarget(kControlEventTouchUpInside,
                           [action = std::move(action)](Control&) { action(); });
  addSubview(deleteButton_);
  setNeedsLayout();
}

void TableViewCell::hideDeleteButton() {
  if (deleteButton_) deleteButton_->removeFromSuperview();
  deleteButton_.reset();
  setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
  const Rect b = bounds();
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  double accessory = accessoryWidth();
  double shift = deleteButton_ ? kDeleteButtonWidth : 0;
  contentView_->setFrame(Rect(-shift, 0, std::max(0.0, b.width() - accessory), b.height()));
  if (accessoryView_) {
    Rect f = accessoryView_->frame();
    accessoryView_->setFrame(Rect(b.width() - kCellPadding - f.width() - shift,
                                  (b.height() - f.height()) / 2, f.width(), f.height()));
  }
  if (deleteButton_)
    deleteButton_->setFrame(
        Rect(b.width() - kDeleteButtonWidth, 0, kDeleteButtonWidth, b.height()));

  const Rect c = contentView_->bounds();
  double x = kCellPadding;
  if (imageView_ && imageView_->image()) {
    Size s = imageView_->image()->size();
    imageView_->setFrame(Rect(kCellPadding, (c.height() - s.height) / 2, s.width, s.height));
    x = kCellPadding + s.width + kCellPadding;
  }
  const double right = c.width() - kCellPadding;
  if (style_ == TableViewCellStyle::Value2) {
    if (textLabel_) textLabel_->setFrame(Rect(x, 0, 67, c.height()));
    return;
  }
  if (textLabel_) textLabel_->setFrame(Rect(x, 0, std::max(0.0, right - x), c.height()));
}

void TableViewCell::draw(BitmapContext& context) const {
  const Rect b = bounds();
  if (showsSeparator_)
    context.fillRect(
        Rect(separatorInset_.left, b.height() - 0.5,
             std::max(0.0, b.width() - separatorInset_.left - separatorInset_.right), 0.5),
        separatorColor_);
  if (selected_ && selectionStyle_ != TableViewCellSelectionStyle::None && !selectedBackgroundView_)
    context.fillRect(b, Color::rgb(217, 217, 217));
  if (accessoryView_) return;
  const double mid = b.height() / 2, right = b.width() - kCellPadding;
  if (accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator) {
    context.beginPath();
    context.moveTo({right - 8, mid - 6.5});
    context.lineTo({right - 1.5, mid});
    context.lineTo({right - 8, mid + 6.5});
    context.strokePath(Color::rgb(199, 199, 204), 2);
  } else if (accessoryType_ == TableViewCellAccessoryType::Checkmark) {
    context.beginPath();
    context.moveTo({right - 14, mid});
    context.lineTo({right - 9, mid + 5});
    context.lineTo({right, mid - 6});
    context.strokePath(tintColor(), 2);
  }
}

}  // namespace platform
