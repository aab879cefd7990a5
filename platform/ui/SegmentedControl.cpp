#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"

namespace platform {

SegmentedControl::SegmentedControl(std::vector<std::string> items, const Rect& frame)
    : Control(frame), items_(std::move(items)), enabled_(items_.size(), true) {
  setOpaque(false);
}

std::string SegmentedControl::titleForSegment(int index) const {
  if (index < 0 || index >= numberOfSegments()) return {};
  return items_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setTitle(std::string title, int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  items_[static_cast<std::size_t>(index)] = std::move(title);
  setNeedsLayout();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  selected_ = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
  setNeedsLayout();
}

bool SegmentedControl::isSegmentEnabled(int index) const {
  return index >= 0 && index < numberOfSegments() && enabled_[static_cast<std::size_t>(index)];
}

void SegmentedControl::setSegmentEnabled(bool enabled, int index) {
  if (index >= 0 && index < numberOfSegments()) enabled_[static_cast<std::size_t>(index)] = enabled;
}

int SegmentedControl::segmentAt(Point p) const {
  if (items_.empty() || !bounds().contains(p)) return kNoSegment;
  double w = bounds().width() / static_cast<double>(items_.size());
  return std::clamp(static_cast<int>((p.x - bounds().x()) / w), 0, numberOfSegments() - 1);
}

void SegmentedControl::endTracking(Point location, bool inside) {
  if (!inside) return;
  int index = segmentAt(location);
  if (!isSegmentEnabled(index)) return;
  if (!momentary_ && index == selected_) return;
  selected_ = momentary_ ? kNoSegment : index;
  sendActions(kControlEventValueChanged);
}

void SegmentedControl::draw(BitmapContext& context) const {
  const Rect b = bounds();
  Color tint = tintColor();
  context.strokeRoundedRect(b, 4, tint, 1);
  if (items_.empty()) return;
  double w = b.width() / static_cast<double>(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Rect seg(b.x() + w * static_cast<double>(i), b.y(), w, b.height());
    bool selected = static_cast<int>(i) == selected_;
    if (selected) context.fillRect(seg, tint);
    double h = measureText(items_[i], Font::system(13)).height;
    context.drawText(items_[i], Rect(seg.x(), seg.y() + (seg.height() - h) / 2, seg.width(), h),
                     Font::system(13), selected ? Color::whiteColor() : tint, TextAlignment::Center,
                     1);
  }
}

}  // namespace platform
