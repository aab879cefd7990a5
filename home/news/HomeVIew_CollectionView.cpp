/*
 * Makes the news category strip. It gives CategoryStrip the 64-point width, its identifier and a
 * factory that makes HomeCell_CollectionView cells. It hands the base each cell's label and
 * underline, and passes a chosen index to the delegate if that delegate still exists.
 */
#include "home/news/HomeVIew_CollectionView.h"

#include "home/news/HomeCell_CollectionView.h"

namespace varsk {

HomeVIew_CollectionView::HomeVIew_CollectionView(const platform::Rect& frame,
                                                 const std::string& /*title*/)
    : CategoryStrip(frame, kItemWidth, kCellIdentifier, [](const platform::Rect& cellFrame) {
        return std::static_pointer_cast<platform::CollectionViewCell>(
            platform::make<HomeCell_CollectionView>(cellFrame));
      }) {}

CategoryStrip::TitleParts HomeVIew_CollectionView::titleParts(
    platform::CollectionViewCell& cell) const {
  // The static cast relies on every cell here coming from the factory above.
  auto& titleCell = static_cast<HomeCell_CollectionView&>(cell);
  return {*titleCell.titleLab(), *titleCell.line()};
}

void HomeVIew_CollectionView::collectionSwitch(std::int64_t index) {
  if (auto delegate = delegate_.lock()) delegate->collectionSwitch(index);
}

}  // namespace varsk
