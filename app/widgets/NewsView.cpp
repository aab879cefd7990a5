/*
 * Shows a paging carousel of pictures from a JSON array, each entry's "PicUrl" loaded into its own
 * page. A repeating timer advances timeNum_ and animates the scroll offset to that page. When the
 * player swipes, the scroll delegate adapter sets timeNum_ to the page shown, so the timer carries
 * on from there. The destructor stops the timer, whose callback refers to the carousel directly.
 */
#include "app/widgets/NewsView.h"

#include <cmath>

#include "app/toolbox/Tools.h"
#include "platform/ui/ImageView.h"

namespace varsk {

// Forwards the scroll view's events to the carousel's own methods, so NewsView need not derive
// from the delegate type itself.
class NewsView::ScrollEvents : public platform::ScrollViewDelegate {
 public:
  explicit ScrollEvents(NewsView& owner) : owner_(owner) {}
  void scrollViewDidScroll(platform::ScrollView& view) override {
    owner_.scrollViewDidScroll(view);
  }
  void scrollViewDidEndDecelerating(platform::ScrollView& view) override {
    owner_.scrollViewDidEndDecelerating(view);
  }

 private:
  // The carousel owns this object and outlives every call the scroll view makes on it.
  NewsView& owner_;
};

NewsView::NewsView(const platform::Rect& frame, platform::Json imageAry)
    : platform::View(frame),
      width_(static_cast<float>(frame.width())),
      height_(static_cast<float>(frame.height())),
      imageAry_(std::move(imageAry)) {
  setBackgroundColor(platform::Color::clear());
  addNewsBody();
  timeNum_ = 0;
  // Not keeping the carousel alive: a page that lets it go ends its timer with it.
  timer_ = platform::Timer::scheduled(kInterval, true,
                                      [this](platform::Timer& timer) { newsHandleTimer(timer); });
}

NewsView::~NewsView() {
  // Invalidating the timer ensures its callback, which holds a raw this, cannot run after
  // destruction.
  if (timer_) timer_->invalidate();
}

std::int64_t NewsView::count() const {
  // Anything but an array counts as zero pages, giving an empty scroll view.
  return imageAry_.is_array() ? static_cast<std::int64_t>(imageAry_.size()) : 0;
}

void NewsView::addNewsBody() {
  scrollView_ = platform::make<platform::ScrollView>(platform::Rect(0, 0, width_, height_));
  scrollView_->setBackgroundColor(platform::Color::whiteColor());
  scrollEvents_ = std::make_shared<ScrollEvents>(*this);
  scrollView_->setDelegate(scrollEvents_);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setPagingEnabled(true);
  scrollView_->setScrollEnabled(true);
  scrollView_->setBounces(false);
  scrollView_->setClipsToBounds(true);
  // Pages lie side by side: three pictures at 320 points make content 960 wide, and page i starts
  // at i × 320.
  scrollView_->setContentSize({static_cast<double>(count()) * width_, height_});
  for (std::int64_t i = 0; i < count(); ++i) {
    auto picture = platform::make<platform::ImageView>(
        platform::Rect(static_cast<double>(i) * width_, 0, width_, height_));
    picture->setContentMode(platform::ContentMode::ScaleToFill);
    picture->setClipsToBounds(true);
    const platform::Json& entry = imageAry_[static_cast<std::size_t>(i)];
    const std::string url = platform::jsonText(entry, "PicUrl");
    // The address is percent-encoded for URL queries, so spaces or non-ASCII characters in it
    // still form a loadable URL.
    picture->setImageWithURL(Tools::UTF8EncodedString(url));
    scrollView_->addSubview(picture);
  }
  addSubview(scrollView_);
}

void NewsView::newsHandleTimer(platform::Timer& /*timer*/) {
  // From the last page back to the first; with no pages there is nowhere else to go.
  timeNum_ = timeNum_ + 1 >= count() ? 0 : timeNum_ + 1;
  const platform::Point offset{width_ * static_cast<double>(timeNum_), 0};
  // The animation block holds its own copy of the pointer, keeping the scroll view alive until the
  // animation ends.
  auto scrollView = scrollView_;
  platform::View::animate(kPageAnimation,
                          [scrollView, offset] { scrollView->setContentOffset(offset); });
}

void NewsView::scrollViewDidScroll(platform::ScrollView& /*scrollView*/) {}

void NewsView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  // A zero width would make the division below meaningless, so the page index is left as it is.
  if (width_ <= 0) return;
  // The division truncates: an offset of 640 at width 320 gives page 2, so the timer next moves to
  // page 3.
  timeNum_ = static_cast<std::int64_t>(scrollView.contentOffset().x / width_);
}

}  // namespace varsk
