/*
 * Fills the shared filtered grid with items, with item types in the left filter and shops in the
 * right. It passes the grid's picks and downward scrolls on to the item delegate, and drops them
 * once that delegate is gone.
 */
#include "encyclopedia/prop/PropView.h"

#include <utility>

namespace varsk {

namespace {

constexpr FilterGridView::Layout kLayout{
    .cellIdentifier = PropView::kCellIdentifier,
    .leftAllTitle = "全部类型",
    .rightAllTitle = "全部商店",
    .leftTagBase = PropView::kTypeTagBase,
    .rightTagBase = PropView::kShopTagBase,
    .leftKey = "iTypeStr",
    .rightKey = "iShopStr",
    .pictureKey = "iPic",
    .nameKey = "iName",
};

}  // namespace

PropView::PropView(const platform::Rect& frame, platform::Json dataAry,
                   std::vector<std::string> shopAry, std::vector<std::string> typeAry)
    : FilterGridView(frame, kLayout, std::move(dataAry), std::move(typeAry), std::move(shopAry)) {}

PropView::~PropView() = default;

void PropView::didChooseRecord(const platform::Json& record) {
  if (auto delegate = delegate_.lock()) delegate->propViewCollectionCell(record);
}

void PropView::didScrollDown(float offsetY) {
  if (auto delegate = delegate_.lock()) delegate->scrollViewyChange(offsetY);
}

}  // namespace varsk
