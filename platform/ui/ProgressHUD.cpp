#include "platform/ui/ProgressHUD.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/Timer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
constexpr double kSpinnerSize = 37;
constexpr double kLineGap = 4;
}  // namespace

ProgressHUD::ProgressHUD(const Rect& frame) : View(frame) {
  setOpaque(false);
  setAlpha(0);
  label_ = make<Label>();
  label_->setFont(Font::boldSystem(16));
  label_->setTextColor(Color::whiteColor());
  label_->setTextAlignment(TextAlignment::Center);
  detailsLabel_ = make<Label>();
  detailsLabel_->setFont(Font::boldSystem(12));
  detailsLabel_->setTextColor(Color::whiteColor());
  detailsLabel_->setTextAlignment(TextAlignment::Center);
  detailsLabel_->setNumberOfLines(0);
  addSubview(label_);
  addSubview(detailsLabel_);
}

std::shared_ptr<ProgressHUD> ProgressHUD::forView(const View& view) {
  return make<ProgressHUD>(view.bounds());
}

std::shared_ptr<ProgressHUD> ProgressHUD::showAddedTo(View& view, bool animated) {
  auto hud = forView(view);
  hud->setRemoveFromSuperViewOnHide(true);
  view.addSubview(hud);
  hud->show(animated);
  return hud;
}

void ProgressHUD::setMode(ProgressHUDMode mode) {
  mode_ = mode;
  setNeedsLayout();
}

void ProgressHUD::setLabelText(std::string text) {
  labelText_ = std::move(text);
  label_->setText(labelText_);
  setNeedsLayout();
}

void ProgressHUD::setDetailsLabelText(std::string text) {
  detailsText_ = std::move(text);
  detailsLabel_->setText(detailsText_);
  setNeedsLayout();
}

void ProgressHUD::setSquare(bool square) {
  square_ = square;
  setNeedsLayout();
}

void ProgressHUD::setMargin(double margin) {
  margin_ = margin;
  setNeedsLayout();
}

void ProgressHUD::cancelTimers() {
  if (auto timer = delayTimer_.lock()) timer->invalidate();
  if (doneTimer_) doneTimer_->invalidate();
  delayTimer_.reset();
  doneTimer_.reset();
}

void ProgressHUD::show(bool animated) {
  cancelTimers();
  showing_ = true;
  setHidden(false);
  setAlpha(1);
  if (animated) View::animate(kAnimationDuration, nullptr);
  if (Window* w = window()) w->recordOverlay(Window::OverlayKind::ProgressHUD, sharedAs<View>());
  setNeedsLayout();
}

void ProgressHUD::didMoveToWindow() {
  if (Window* w = window(); w && showing_)
    w->recordOverlay(Window::OverlayKind::ProgressHUD, sharedAs<View>());
}

void ProgressHUD::hide(bool animated) {
  cancelTimers();
  showing_ = false;
  setAlpha(0);
  if (!animated) {
    done();
    return;
  }
  View::animate(kAnimationDuration, nullptr);
  std::weak_ptr<View> weak = weak_from_this();
  doneTimer_ = Timer::scheduled(kAnimationDuration, false, [weak](Timer&) {
    if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock())) self->done();
  });
}

void ProgressHUD::hide(bool animated, double delay) {
  if (auto timer = delayTimer_.lock()) timer->invalidate();
  // The timer keeps the HUD alive until it hides, as a phone's delayed call does.
  auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
  delayTimer_ = Timer::scheduled(delay, false, [self, animated](Timer&) { self->hide(animated); });
}

void ProgressHUD::done() {
  auto keep = weak_from_this().lock();
  doneTimer_.reset();
  if (removeOnHide_) removeFromSuperview();
  auto completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion();
}

Rect ProgressHUD::boxFrame() const {
  const Rect b = bounds();
  const double maxWidth = b.width() - 4 * margin_;
  double w = 0, h = 0;
  if (mode_ == ProgressHUDMode::Indeterminate) {
    w = kSpinnerSize;
    h = kSpinnerSize;
  }
  if (!labelText_.empty()) {
    Size s = measureText(labelText_, label_->font());
    w = std::max(w, std::min(s.width, maxWidth));
    h += (h > 0 ? kLineGap : 0) + s.height;
  }
  if (!detailsText_.empty()) {
    Size s = measureText(detailsText_, detailsLabel_->font(), maxWidth);
    w = std::max(w, std::min(s.width, maxWidth));
    h += (h > 0 ? kLineGap : 0) + s.height;
  }
  w += 2 * margin_;
  h += 2 * margin_;
  if (square_) w = h = std::max(w, h);
  w = std::max(w, minSize_.width);
  h = std::max(h, minSize_.height);
  return {(b.width() - w) / 2, (b.height() - h) / 2, w, h};
}

void ProgressHUD::layoutSubviews() {
  const Rect box = boxFrame();
  double y = box.y() + margin_;
  if (square_) {
    double content = (mode_ == ProgressHUDMode::Indeterminate ? kSpinnerSize : 0);
    if (!labelText_.empty())
      content += (content > 0 ? kLineGap : 0) + measureText(labelText_, label_->font()).height;
    y = box.y() + (box.height() - content) / 2;
  }
  if (mode_ == ProgressHUDMode::Indeterminate) y += kSpinnerSize + kLineGap;
  const double textWidth = box.width() - 2 * margin_;
  label_->setHidden(labelText_.empty());
  if (!labelText_.empty()) {
    double h = measureText(labelText_, label_->font()).height;
    label_->setFrame(Rect(box.x() + margin_, y, textWidth, h));
    y += h + kLineGap;
  }
  detailsLabel_->setHidden(detailsText_.empty());
  if (!detailsText_.empty()) {
    double h = measureText(detailsText_, detailsLabel_->font(), textWidth).height;
    detailsLabel_->setFrame(Rect(box.x() + margin_, y, textWidth, h));
  }
}

void ProgressHUD::draw(BitmapContext& context) const {
  if (dimBackground_) context.fillRect(bounds(), Color::black().withAlpha(0.4));
  const Rect box = boxFrame();
  context.fillRoundedRect(box, 10, Color::black().withAlpha(0.8));
  if (mode_ != ProgressHUDMode::Indeterminate) return;
  double top = square_
                   ? box.y() + (box.height() - kSpinnerSize -
                                (labelText_.empty()
                                     ? 0
                                     : kLineGap + measureText(labelText_, label_->font()).height)) /
                                   2
                   : box.y() + margin_;
  Point c{box.midX(), top + kSpinnerSize / 2};
  context.beginPath();
  context.addArc(c, kSpinnerSize / 2 - 4, 0, 1.5 * std::numbers::pi, true);
  context.strokePath(Color::whiteColor(), 3);
}

}  // namespace platform
