#include "platform/ui/Control.h"

#include <algorithm>

namespace platform {

std::uint64_t Control::addTarget(unsigned events, Action action) {
  std::uint64_t token = nextToken_++;
  targets_.push_back({token, events, std::move(action)});
  return token;
}

void Control::removeTarget(std::uint64_t token) {
  std::erase_if(targets_, [&](const Target& t) { return t.token == token; });
}

void Control::sendActions(unsigned events) {
  auto keep = weak_from_this().lock();
  auto targets = targets_;
  for (auto& t : targets)
    if ((t.events & events) && t.action) t.action(*this);
}

void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) highlighted_ = false;
  setNeedsLayout();
}

void Control::setSelected(bool selected) {
  selected_ = selected;
  setNeedsLayout();
}

void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsLayout();
}

unsigned Control::state() const {
  unsigned s = kControlStateNormal;
  if (highlighted_) s |= kControlStateHighlighted;
  if (!enabled_) s |= kControlStateDisabled;
  if (selected_) s |= kControlStateSelected;
  return s;
}

void Control::touchesBegan(const std::vector<Touch>& touches) {
  if (!enabled_) {
    View::touchesBegan(touches);
    return;
  }
  tracking_ = true;
  setHighlighted(true);
  sendActions(kControlEventTouchDown);
}

void Control::touchesMoved(const std::vector<Touch>& touches) {
  if (!tracking_) {
    View::touchesMoved(touches);
    return;
  }
  bool inside = !touches.empty() && pointInside(touches.front().locationIn(this));
  setHighlighted(inside);
  sendActions(inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside);
}

void Control::touchesEnded(const std::vector<Touch>& touches) {
  if (!tracking_) {
    View::touchesEnded(touches);
    return;
  }
  tracking_ = false;
  auto keep = weak_from_this().lock();
  Point p = touches.empty() ? Point{} : touches.front().locationIn(this);
  bool inside = !touches.empty() && pointInside(p);
  setHighlighted(false);
  endTracking(p, inside);
  sendActions(inside ? kControlEventTouchUpInside : kControlEventTouchUpOutside);
}

void Control::touchesCancelled(const std::vector<Touch>& touches) {
  if (!tracking_) {
    View::touchesCancelled(touches);
    return;
  }
  tracking_ = false;
  setHighlighted(false);
  sendActions(kControlEventTouchCancel);
}

void Control::endTracking(Point, bool) {}

}  // namespace platform
