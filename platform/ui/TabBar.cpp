#include "platform/ui/TabBar.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"

namespace platform {

namespace {
constexpr double kTabImageSize = 30;
constexpr double kTitleHeight = 12;
constexpr double kBadgeHeight = 18;
const Color kUnselectedTitle = Color::white(146 / 255.0);
}  // namespace

TabBarButton::TabBarButton(std::shared_ptr<TabBarItem> item, TabBar* bar)
    : item_(std::move(item)), bar_(bar) {
  imageView_ = make<ImageView>();
  imageView_->setContentMode(ContentMode::Center);
  titleLabel_ = make<Label>();
  titleLabel_->setFont(Font::system(10));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  badgeLabel_ = make<Label>();
  badgeLabel_->setFont(Font::system(13));
  badgeLabel_->setTextColor(Color::whiteColor());
  badgeLabel_->setTextAlignment(TextAlignment::Center);
  badgeLabel_->setBackgroundColor(Color::red());
  badgeLabel_->layer().setCornerRadius(kBadgeHeight / 2);
  badgeLabel_->setClipsToBounds(true);
  badgeLabel_->setHidden(true);
  addSubview(imageView_);
  addSubview(titleLabel_);
  addSubview(badgeLabel_);
}

Color TabBarButton::titleColor(bool selected) const {
  unsigned state = selected ? kControlStateSelected : kControlStateNormal;
  if (auto attrs = item_->titleTextAttributes(state); attrs && attrs->foregroundColor)
    return *attrs->foregroundColor;
  return selected ? tintColor() : kUnselectedTitle;
}

void TabBarButton::setSelected(bool selected) {
  Control::setSelected(selected);
  setNeedsLayout();
}

void TabBarButton::layoutSubviews() {
  const bool selected = isSelected();
  const Rect b = bounds();
  ImagePtr image = selected && item_->selectedImage() ? item_->selectedImage() : item_->image();
  imageView_->setImage(image);
  if (item_->imageRendering() == ImageRendering::AlwaysOriginal)
    imageView_->setImageTint(std::nullopt);
  else
    imageView_->setImageTint(selected ? tintColor() : kUnselectedTitle);
  imageView_->setFrame(Rect((b.width() - kTabImageSize) / 2, 4, kTabImageSize, kTabImageSize));

  titleLabel_->setText(item_->title());
  unsigned state = selected ? kControlStateSelected : kControlStateNormal;
  auto attrs = item_->titleTextAttributes(state);
  titleLabel_->setFont(attrs && attrs->font ? *attrs->font : Font::system(10));
  titleLabel_->setTextColor(titleColor(selected));
  Offset off = item_->titlePositionAdjustment();
  titleLabel_->setFrame(
      Rect(off.horizontal, b.height() - kTitleHeight - 3 + off.vertical, b.width(), kTitleHeight));

  const auto& badge = item_->badgeValue();
  badgeLabel_->setHidden(!badge);
  if (badge) {
    badgeLabel_->setText(*badge);
    double w = std::max(kBadgeHeight, badgeLabel_->sizeThatFits({}).width + 10);
    badgeLabel_->setFrame(Rect(b.width() / 2 + 6, 2, w, kBadgeHeight));
  }
}

BarAppearance& TabBar::appearance() {
  static BarAppearance shared;
  return shared;
}

TabBar::TabBar(const Rect& frame) : View(frame) {
  setOpaque(false);
  const auto& a = appearance();
  barTint_ = a.barTintColor;
  if (a.tintColor) setTintColor(a.tintColor);
  if (a.backgroundColor) setBackgroundColor(*a.backgroundColor);
  if (a.alpha) setAlpha(*a.alpha);
  backgroundImage_ = a.backgroundImage;
  shadowImage_ = a.shadowImage;
  selectionIndicator_ = a.selectionIndicatorImage;
  if (a.barStyle) barStyle_ = *a.barStyle;
  if (a.translucent) translucent_ = *a.translucent;
}

void TabBar::setTranslucent(bool translucent) {
  translucent_ = translucent;
  if (superview()) superview()->setNeedsLayout();
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
  for (auto& i : items_) i->setChangeHandler(nullptr);
  items_ = std::move(items);
  std::weak_ptr<View> weak = weak_from_this();
  for (auto& i : items_)
    i->setChangeHandler([weak] {
      if (auto bar = weak.lock()) bar->setNeedsLayout();
    });
  itemsChanged();
}

void TabBar::itemsChanged() {
  dirty_ = true;
  setNeedsLayout();
}

void TabBar::setSelectedIndex(int index) {
  selected_ = index;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setSelected(static_cast<int>(i) == selected_);
  setNeedsLayout();
}

void TabBar::layoutSubviews() {
  if (dirty_) {
    dirty_ = false;
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
      auto button = make<TabBarButton>(items_[i], this);
      std::weak_ptr<View> weak = weak_from_this();
      const int index = static_cast<int>(i);
      button->addTarget(kControlEventTouchUpInside, [weak, index](Control&) {
        auto bar = std::static_pointer_cast<TabBar>(weak.lock());
        if (bar && bar->selectAction_) {
          auto action = bar->selectAction_;
          action(index);
        }
      });
      buttons_.push_back(button);
      addSubview(button);
    }
  }
  const Rect b = bounds();
  const double w = items_.empty() ? 0 : b.width() / static_cast<double>(items_.size());
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setSelected(static_cast<int>(i) == selected_);
    buttons_[i]->setEnabled(items_[i]->isEnabled());
    buttons_[i]->setFrame(Rect(w * static_cast<double>(i), 0, w, b.height()));
    buttons_[i]->setNeedsLayout();
  }
}

void TabBar::draw(BitmapContext& context) const {
  const Rect b = bounds();
  if (backgroundImage_ && !backgroundImage_->isEmpty()) {
    context.drawImage(*backgroundImage_, b);
  } else if (barTint_) {
    context.fillRect(b, *barTint_);
  } else {
    context.fillRect(b, barStyle_ == BarStyle::Black ? Color::white(0.1, 0.9)
                                                     : Color::white(0.97, translucent_ ? 0.9 : 1));
  }
}

}  // namespace platform
