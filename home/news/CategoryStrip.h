#pragma once

#include <string>

#include "app/widgets/TitleStrip.h"

namespace varsk {

// What the news and video strips share: a horizontally paging title strip across a list,
// as wide as the screen. A tap on another title tells the strip's delegate.
class CategoryStrip : public TitleStrip {
 public:
  ~CategoryStrip() override;

  double itemWidth() const { return itemWidth_; }

 protected:
  CategoryStrip(const platform::Rect& frame, double itemWidth, std::string reuseIdentifier,
                platform::CollectionView::CellFactory titleCell);
};

}  // namespace varsk
