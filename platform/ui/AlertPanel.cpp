#include "platform/ui/AlertPanel.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"

namespace platform {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kPanelPadding = 16;
}  // namespace

AlertPanel::AlertPanel(Layout layout, std::optional<std::string> title,
                       std::optional<std::string> message, std::vector<ButtonSpec> buttons,
                       std::function<void(int)> onTap)
    : layout_(layout),
      title_(std::move(title)),
      message_(std::move(message)),
      buttons_(std::move(buttons)),
      onTap_(std::move(onTap)) {
  setBackgroundColor(Color::black().withAlpha(0.4));
  titleLabel_ = make<Label>();
  titleLabel_->setFont(layout_ == Layout::Alert ? Font::boldSystem(17) : Font::system(13));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setText(title_.value_or(""));
  titleLabel_->setHidden(!title_ || title_->empty());
  messageLabel_ = make<Label>();
  messageLabel_->setFont(Font::system(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setText(message_.value_or(""));
  messageLabel_->setHidden(!message_ || message_->empty());
  addSubview(titleLabel_);
  addSubview(messageLabel_);
  for (const auto& entry : buttons_) {
    auto button = make<Button>(Rect(), ButtonType::System);
    button->setTitle(entry.title);
    if (entry.role == ButtonRole::Destructive) button->setTitleColor(Color::rgb(255, 59, 48));
    button->titleLabel()->setFont(entry.role == ButtonRole::Cancel ? Font::boldSystem(17)
                                                                   : Font::system(17));
    button->setEnabled(entry.enabled);
    const int index = entry.index;
    button->addTarget(kControlEventTouchUpInside, [this, index](Control&) {
      auto keep = weak_from_this().lock();
      if (onTap_) {
        auto tap = onTap_;
        tap(index);
      }
    });
    buttonViews_.push_back(button);
    addSubview(button);
  }
}

Rect AlertPanel::boxFrame() const {
  const Rect b = bounds();
  const double width = layout_ == Layout::Alert ? kAlertWidth : b.width() - 16;
  const double textWidth = width - 2 * kPanelPadding;
  double h = kPanelPadding;
  if (!titleLabel_->isHidden()) h += titleLabel_->sizeThatFits({textWidth, 0}).height + 4;
  if (!messageLabel_->isHidden()) h += messageLabel_->sizeThatFits({textWidth, 0}).height;
  h += kPanelPadding;
  const bool sideBySide = layout_ == Layout::Alert && buttons_.size() == 2;
  h += kButtonHeight * (sideBySide ? 1.0 : static_cast<double>(buttons_.size()));
  if (layout_ == Layout::Alert) return {(b.width() - width) / 2, (b.height() - h) / 2, width, h};
  return {8, b.height() - h - 8, width, h};
}

void AlertPanel::layoutSubviews() {
  const Rect box = boxFrame();
  const double textWidth = box.width() - 2 * kPanelPadding;
  double y = box.y() + kPanelPadding;
  if (!titleLabel_->isHidden()) {
    double h = titleLabel_->sizeThatFits({textWidth, 0}).height;
    titleLabel_->setFrame(Rect(box.x() + kPanelPadding, y, textWidth, h));
    y += h + 4;
  }
  if (!messageLabel_->isHidden()) {
    double h = messageLabel_->sizeThatFits({textWidth, 0}).height;
    messageLabel_->setFrame(Rect(box.x() + kPanelPadding, y, textWidth, h));
    y += h;
  }
  y += kPanelPadding;
  const bool sideBySide = layout_ == Layout::Alert && buttons_.size() == 2;
  for (std::size_t i = 0; i < buttonViews_.size(); ++i) {
    if (sideBySide) {
      double w = box.width() / 2;
      buttonViews_[i]->setFrame(Rect(box.x() + w * static_cast<double>(i), y, w, kButtonHeight));
    } else {
      buttonViews_[i]->setFrame(Rect(box.x(), y, box.width(), kButtonHeight));
      y += kButtonHeight;
    }
  }
}

void AlertPanel::draw(BitmapContext& context) const {
  context.fillRoundedRect(boxFrame(), layout_ == Layout::Alert ? 7 : 4, Color::white(0.97));
}

}  // namespace platform
