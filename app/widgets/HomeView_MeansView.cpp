/*
 * TitleStrip does the layout and selection. This class supplies the title cell type through the
 * factory in its Layout, tells the strip which parts of a cell are the title and the underline,
 * and passes the player's choice on to the delegate.
 */
#include "app/widgets/HomeView_MeansView.h"

#include <memory>

#include "app/widgets/HomeCell_VideoCollectionView.h"

namespace varsk {

HomeView_MeansView::HomeView_MeansView(const platform::Rect& frame, const std::string& /*title*/,
                                       float cellWidth, float collectionWidth)
    : TitleStrip(frame, Layout{cellWidth, collectionWidth, false, true, kCellIdentifier,
                               [](const platform::Rect& cellFrame) {
                                 // The factory is the only place cells are made, so every cell the
                                 // strip holds is a HomeCell_VideoCollectionView.
                                 return std::static_pointer_cast<platform::CollectionViewCell>(
                                     std::make_shared<HomeCell_VideoCollectionView>(cellFrame));
                               }}) {}

HomeView_MeansView::~HomeView_MeansView() = default;

TitleStrip::TitleParts HomeView_MeansView::titleParts(platform::CollectionViewCell& cell) const {
  // The static cast relies on the factory above having made this cell.
  auto& title = static_cast<HomeCell_VideoCollectionView&>(cell);
  return {*title.titleLab(), *title.line()};
}

void HomeView_MeansView::collectionSwitch(std::int64_t index) {
  // The delegate is held weakly. Once it is gone, the choice is dropped without notice.
  if (auto delegate = delegate_.lock()) delegate->collectionCellSwitch(index);
}

}  // namespace varsk
