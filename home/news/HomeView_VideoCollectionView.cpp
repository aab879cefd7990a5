/*
 * Makes the video category strip in the same way as the news strip, with a width of a third of 320
 * and HomeCell_VideoCollectionView cells. It hands the base each cell's label and underline, and
 * passes a chosen index to its delegate if that delegate still exists.
 */
#include "home/news/HomeView_VideoCollectionView.h"

#include "app/widgets/HomeCell_VideoCollectionView.h"

namespace varsk {

HomeView_VideoCollectionView::HomeView_VideoCollectionView(const platform::Rect& frame,
                                                           const std::string& /*title*/)
    : CategoryStrip(frame, kItemWidth, kCellIdentifier, [](const platform::Rect& cellFrame) {
        return std::static_pointer_cast<platform::CollectionViewCell>(
            platform::make<HomeCell_VideoCollectionView>(cellFrame));
      }) {}

CategoryStrip::TitleParts HomeView_VideoCollectionView::titleParts(
    platform::CollectionViewCell& cell) const {
  // The static cast relies on every cell here coming from the factory above.
  auto& titleCell = static_cast<HomeCell_VideoCollectionView&>(cell);
  return {*titleCell.titleLab(), *titleCell.line()};
}

void HomeView_VideoCollectionView::collectionSwitch(std::int64_t index) {
  if (auto delegate = delegate_.lock()) delegate->collectionSwitch(index);
}

}  // namespace varsk
