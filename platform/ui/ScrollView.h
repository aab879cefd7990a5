#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class RefreshFooter;
class RefreshHeader;
class ScrollView;
class Timer;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool /*decelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

// A view that shows part of a larger content through its bounds: the bounds' origin is the
// content offset. A finger drags it with dragBy(); animated offset changes run on the run
// loop, telling the delegate of every step.
class ScrollView : public View {
 public:
  // Seconds an animated offset change takes, and how often it reports a step.
  static constexpr double kScrollAnimationDuration = 0.3;
  static constexpr double kScrollAnimationStep = 1.0 / 60;

  explicit ScrollView(const Rect& frame = {});
  ~ScrollView() override;

  virtual Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset, bool animated = false);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& inset);
  // The offsets the content can rest at.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // The offset brought into that range: where a view whose content shrank below its offset
  // comes back to at the player's next touch, as a phone's does.
  Point offsetInRange() const;

  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool paging) { paging_ = paging; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }

  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

  // A finger drags the content by (dx, dy) (down and right are positive, so the offset moves
  // the other way) and lets go; the content then settles within its bounds, on a page when
  // paging. Scroll and drag calls reach the delegate in a phone's order. Nothing happens when
  // scrolling is off.
  void dragBy(double dx, double dy);
  void scrollRectToVisible(const Rect& rect, bool animated);

  // A scroll view keeps the touches of its content to itself, like a phone's.
  void touchesBegan(const std::vector<Touch>&) override {}
  void touchesMoved(const std::vector<Touch>&) override {}
  void touchesEnded(const std::vector<Touch>&) override {}
  void touchesCancelled(const std::vector<Touch>&) override {}

  // Pull-to-refresh header and load-more footer.
  void setHeader(std::shared_ptr<RefreshHeader> header);
  const std::shared_ptr<RefreshHeader>& header() const { return header_; }
  void setFooter(std::shared_ptr<RefreshFooter> footer);
  const std::shared_ptr<RefreshFooter>& footer() const { return footer_; }

 protected:
  // The offset changed (by code, a drag or an animation step).
  virtual void contentOffsetDidChange() {}
  void setContentSizeFromLayout(Size size);

 private:
  void moveTo(Point offset);
  Point settledOffset() const;
  Point clampOffset(Point p, bool allowOverscroll) const;
  bool scrollsVertically() const;
  bool scrollsHorizontally() const;
  void stopAnimation();

  Size contentSize_;
  EdgeInsets contentInset_;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool paging_ = false;
  bool scrollEnabled_ = true;
  bool showsHorizontal_ = true;
  bool showsVertical_ = true;
  bool dragging_ = false;
  bool decelerating_ = false;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<RefreshHeader> header_;
  std::shared_ptr<RefreshFooter> footer_;
  std::shared_ptr<Timer> animation_;
};

}  // namespace platform
