/*
 * Configures FilterGridView for soul items. Its two filters read "typename" and "qualname", and
 * its cells show "icon" and "name". A chosen record is passed on to the delegate, if the delegate
 * still exists.
 */
#include "encyclopedia/soul/HunQiView.h"

#include <utility>

namespace varsk {

namespace {

constexpr FilterGridView::Layout kLayout{
    .cellIdentifier = HunQiView::kCellIdentifier,
    .leftAllTitle = "全部类型",
    .rightAllTitle = "全部品质",
    .leftTagBase = HunQiView::kTypeTagBase,
    .rightTagBase = HunQiView::kQualityTagBase,
    .leftKey = "typename",
    .rightKey = "qualname",
    .pictureKey = "icon",
    .nameKey = "name",
};

}  // namespace

HunQiView::HunQiView(const platform::Rect& frame, platform::Json dataAry,
                     std::vector<std::string> typeAry, std::vector<std::string> qualAry)
    : FilterGridView(frame, kLayout, std::move(dataAry), std::move(typeAry), std::move(qualAry)) {}

HunQiView::~HunQiView() = default;

void HunQiView::didChooseRecord(const platform::Json& record) {
  // Nothing happens once the delegate is gone.
  if (auto delegate = delegate_.lock()) delegate->hunQiViewCollectionCell(record);
}

}  // namespace varsk
