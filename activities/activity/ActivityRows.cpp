/*
 * Each function checks ActivityRecords::status on its own and branches the same way, so the cell
 * type, its height and the page a tap opens stay matched for one item. Ended items get
 * EndActivityListCell and open ActivityEndVC. Any other status gets ActivityListCell and opens
 * ActivityDetailVC.
 */
#include "activities/activity/ActivityRows.h"

#include "activities/activity/ActivityDetailVC.h"
#include "activities/activity/ActivityEndVC.h"
#include "activities/activity/ActivityListCell.h"
#include "activities/activity/ActivityRecords.h"
#include "activities/activity/EndActivityListCell.h"
#include "app/kit/Navigation.h"
#include "platform/graphics/Color.h"
#include "platform/ui/TableView.h"

namespace varsk::ActivityRows {

using platform::Json;

std::shared_ptr<platform::TableViewCell> cell(platform::TableView& table, const Json& item) {
  if (ActivityRecords::status(item) == ActivityRecords::kEnded) {
    // A dequeued cell of another class casts to null, and a fresh cell is made instead, so the
    // refresh below always has a cell of the right type.
    auto cell = std::dynamic_pointer_cast<EndActivityListCell>(
        table.dequeueReusableCell(EndActivityListCell::kReuseIdentifier));
    if (!cell)
      cell = platform::make<EndActivityListCell>(platform::TableViewCellStyle::Default,
                                                 EndActivityListCell::kReuseIdentifier);
    cell->refreshCellWithDic(ActivityRecords::endCellDic(item));
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<ActivityListCell>(
      table.dequeueReusableCell(ActivityListCell::kReuseIdentifier));
  if (!cell)
    cell = platform::make<ActivityListCell>(platform::TableViewCellStyle::Default,
                                            ActivityListCell::kReuseIdentifier);
  cell->refreshCellWithDic(ActivityRecords::listCellDic(item));
  return cell;
}

double height(const Json& item) {
  // Ended rows vary with their photos, taking 210 or 140 points from EndActivityListCell's
  // constants; every other row has one fixed height.
  if (ActivityRecords::status(item) == ActivityRecords::kEnded)
    return EndActivityListCell::rowHeight(item);
  return ActivityListCell::kRowHeight;
}

void style(platform::TableViewCell& cell) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::rgb(238, 238, 238));
}

void open(platform::ViewController& from, const Json& item, int actType) {
  if (!item.is_object()) return;  // no row there
  if (ActivityRecords::status(item) == ActivityRecords::kEnded) {
    auto photos = platform::make<ActivityEndVC>();
    // The photo page gets only the item's ActEndPicList; neither the item itself nor actType is
    // passed.
    photos->setEndPicAry(ActivityRecords::list(item, "ActEndPicList"));
    pushPage(from, photos);
    return;
  }
  auto detail = platform::make<ActivityDetailVC>();
  detail->setDataDic(item);
  detail->setActType(actType);
  pushPage(from, detail);
}

}  // namespace varsk::ActivityRows
