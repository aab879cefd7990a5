/*
 * Builds the shared strip by handing TitleStrip a layout that carries the given item width, the
 * reuse identifier and the title-cell factory.
 */
#include "home/news/CategoryStrip.h"

#include <utility>

namespace varsk {

CategoryStrip::CategoryStrip(const platform::Rect& frame, double itemWidth,
                             std::string reuseIdentifier,
                             platform::CollectionView::CellFactory titleCell)
    : TitleStrip(frame, Layout{itemWidth, 0, true, false, std::move(reuseIdentifier),
                               std::move(titleCell)}) {}

CategoryStrip::~CategoryStrip() = default;

}  // namespace varsk
