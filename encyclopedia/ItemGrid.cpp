/*
 * Builds and configures the vertical grid used by the encyclopedia lists, leaving its data source
 * and its placement to the caller.
 */
#include "encyclopedia/ItemGrid.h"

#include "encyclopedia/PropView_CollectionViewCell.h"

namespace varsk {

std::shared_ptr<platform::CollectionView> makeItemGrid(const platform::Rect& frame,
                                                       const platform::Size& itemSize,
                                                       const std::string& identifier) {
  auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
  layout->setScrollDirection(platform::ScrollDirection::Vertical);
  layout->setItemSize(itemSize);
  // Zero insets and zero spacing let the cells touch edge to edge, so the item size alone decides
  // how many fit in a row.
  layout->setSectionInset({});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  auto grid = platform::make<platform::CollectionView>(frame, layout);
  grid->setBackgroundColor(platform::Color::whiteColor());
  grid->setShowsHorizontalScrollIndicator(false);
  grid->setShowsVerticalScrollIndicator(true);
  grid->setPagingEnabled(false);
  // Cells are dequeued under this same identifier, so the caller must use it again.
  grid->registerCell<PropView_CollectionViewCell>(identifier);
  return grid;
}

}  // namespace varsk
