#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace platform {

// The dots under a paged view. A tap on either side of the current dot moves one page that
// way and sends value-changed.
class PageControl : public Control {
 public:
  explicit PageControl(const Rect& frame = {});

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
  std::optional<Color> pageIndicatorTintColor() const { return dotTint_; }
  void setPageIndicatorTintColor(std::optional<Color> color) { dotTint_ = color; }
  std::optional<Color> currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> color) { currentTint_ = color; }
  // Whether anything shows (a single page with hidesForSinglePage shows nothing).
  bool showsDots() const { return pages_ > 1 || (pages_ == 1 && !hidesForSinglePage_); }

  Size sizeThatFits(Size size) const override;
  void draw(BitmapContext& context) const override;

 protected:
  void endTracking(Point location, bool inside) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<Color> dotTint_, currentTint_;
};

}  // namespace platform
