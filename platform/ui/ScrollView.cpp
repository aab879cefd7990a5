#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Timer.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"

namespace platform {

namespace {
constexpr int kDragSteps = 8;
constexpr int kSettleSteps = 6;
}  // namespace

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() { stopAnimation(); }

void ScrollView::setContentSize(Size size) {
  if (contentSize_ == size) return;
  contentSize_ = size;
  if (footer_) footer_->scrollViewContentSizeDidChange(*this);
  setNeedsLayout();
}

void ScrollView::setContentSizeFromLayout(Size size) {
  if (contentSize_ == size) return;
  contentSize_ = size;
  if (footer_) footer_->scrollViewContentSizeDidChange(*this);
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
  contentInset_ = inset;
  setNeedsLayout();
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  Size content = contentSize();
  Point min = minimumContentOffset();
  return {std::max(min.x, content.width + contentInset_.right - bounds().width()),
          std::max(min.y, content.height + contentInset_.bottom - bounds().height())};
}

Point ScrollView::offsetInRange() const {
  const Point p = contentOffset(), min = minimumContentOffset(), max = maximumContentOffset();
  return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y)};
}

bool ScrollView::scrollsVertically() const {
  return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

bool ScrollView::scrollsHorizontally() const {
  return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

Point ScrollView::clampOffset(Point p, bool allowOverscroll) const {
  Point min = minimumContentOffset(), max = maximumContentOffset();
  const bool free = allowOverscroll && bounces_;
  if (!scrollsHorizontally())
    p.x = std::clamp(contentOffset().x, min.x, max.x);
  else if (!free)
    p.x = std::clamp(p.x, min.x, max.x);
  if (!scrollsVertically())
    p.y = std::clamp(contentOffset().y, min.y, max.y);
  else if (!free)
    p.y = std::clamp(p.y, min.y, max.y);
  return p;
}

Point ScrollView::settledOffset() const {
  if (!paging_) return offsetInRange();
  Point p = contentOffset();
  Point min = minimumContentOffset(), max = maximumContentOffset();
  double w = bounds().width(), h = bounds().height();
  if (w > 0) p.x = std::round(p.x / w) * w;
  if (h > 0) p.y = std::round(p.y / h) * h;
  return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y)};
}

void ScrollView::moveTo(Point offset) {
  Rect b = bounds();
  if (b.origin == offset) return;
  b.origin = offset;
  setBounds(b);
  contentOffsetDidChange();
  auto keep = weak_from_this().lock();
  if (header_) header_->scrollViewDidScroll(*this);
  if (footer_) footer_->scrollViewDidScroll(*this);
  if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

void ScrollView::stopAnimation() {
  if (animation_) animation_->invalidate();
  animation_.reset();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  stopAnimation();
  if (!animated) {
    moveTo(offset);
    return;
  }
  const Point from = contentOffset();
  if (from == offset) return;
  const int steps = static_cast<int>(std::round(kScrollAnimationDuration / kScrollAnimationStep));
  auto step = std::make_shared<int>(0);
  std::weak_ptr<View> weak = weak_from_this();
  animation_ =
      Timer::scheduled(kScrollAnimationStep, true, [weak, from, offset, steps, step](Timer& t) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) {
          t.invalidate();
          return;
        }
        ++*step;
        double k = std::min(1.0, static_cast<double>(*step) / steps);
        self->moveTo({from.x + (offset.x - from.x) * k, from.y + (offset.y - from.y) * k});
        if (k >= 1) {
          t.invalidate();
          self->animation_.reset();
          if (auto d = self->delegate_.lock()) d->scrollViewDidEndScrollingAnimation(*self);
        }
      });
}

void ScrollView::dragBy(double dx, double dy) {
  if (!scrollEnabled_) return;
  stopAnimation();
  auto keep = weak_from_this().lock();
  dragging_ = true;
  if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(*this);
  const Point start = contentOffset();
  for (int i = 1; i <= kDragSteps; ++i) {
    double k = static_cast<double>(i) / kDragSteps;
    moveTo(clampOffset({start.x - dx * k, start.y - dy * k}, true));
  }
  dragging_ = false;
  // A finger leaves a paged view with some speed: it always glides onto its page.
  bool decelerate = paging_ || settledOffset() != contentOffset();
  if (header_) header_->scrollViewDidEndDragging(*this);
  if (footer_) footer_->scrollViewDidEndDragging(*this);
  if (auto d = delegate_.lock()) d->scrollViewDidEndDragging(*this, decelerate);
  const Point from = contentOffset(), to = settledOffset();
  if (!decelerate && from == to) return;
  decelerating_ = true;
  if (auto d = delegate_.lock()) d->scrollViewWillBeginDecelerating(*this);
  for (int i = 1; i <= kSettleSteps; ++i) {
    double k = static_cast<double>(i) / kSettleSteps;
    moveTo({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
  }
  decelerating_ = false;
  if (auto d = delegate_.lock()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  Rect b = bounds();
  Point p = b.origin;
  if (rect.minY() < b.minY())
    p.y = rect.minY();
  else if (rect.maxY() > b.maxY())
    p.y = rect.maxY() - b.height();
  if (rect.minX() < b.minX())
    p.x = rect.minX();
  else if (rect.maxX() > b.maxX())
    p.x = rect.maxX() - b.width();
  Point min = minimumContentOffset(), max = maximumContentOffset();
  p = {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y)};
  setContentOffset(p, animated);
}

void ScrollView::setHeader(std::shared_ptr<RefreshHeader> header) {
  if (header_) header_->detach(*this);
  header_ = std::move(header);
  if (header_) header_->attach(*this);
}

void ScrollView::setFooter(std::shared_ptr<RefreshFooter> footer) {
  if (footer_) footer_->detach(*this);
  footer_ = std::move(footer);
  if (footer_) footer_->attach(*this);
}

}  // namespace platform
