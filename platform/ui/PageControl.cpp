#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"

namespace platform {

namespace {
constexpr double kDot = 7;
constexpr double kDotGap = 9;
}  // namespace

PageControl::PageControl(const Rect& frame) : Control(frame) { setOpaque(false); }

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  setNeedsLayout();
}

void PageControl::setCurrentPage(int page) {
  current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
  setNeedsLayout();
}

void PageControl::endTracking(Point location, bool inside) {
  if (!inside || pages_ < 2) return;
  int next = location.x < bounds().midX() ? current_ - 1 : current_ + 1;
  next = std::clamp(next, 0, pages_ - 1);
  if (next == current_) return;
  current_ = next;
  sendActions(kControlEventValueChanged);
}

Size PageControl::sizeThatFits(Size) const {
  return {pages_ * kDot + std::max(0, pages_ - 1) * kDotGap, 37};
}

void PageControl::draw(BitmapContext& context) const {
  if (!showsDots()) return;
  const Rect b = bounds();
  double width = pages_ * kDot + (pages_ - 1) * kDotGap;
  double x = (b.width() - width) / 2, y = (b.height() - kDot) / 2;
  for (int i = 0; i < pages_; ++i) {
    Color c = i == current_ ? currentTint_.value_or(Color::whiteColor())
                            : dotTint_.value_or(Color::white(1, 0.2));
    context.fillRoundedRect(Rect(x + i * (kDot + kDotGap), y, kDot, kDot), kDot / 2, c);
  }
}

}  // namespace platform
