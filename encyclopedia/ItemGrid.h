#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/CollectionView.h"

namespace varsk {

// The grid of the encyclopedia's item, soul-item and material lists: vertical, cells of
// `itemSize` edge to edge, white, a vertical scroll indicator only, no paging, with the item
// cell registered under `identifier`. The caller gives it its source and adds it.
std::shared_ptr<platform::CollectionView> makeItemGrid(const platform::Rect& frame,
                                                       const platform::Size& itemSize,
                                                       const std::string& identifier);

}  // namespace varsk
