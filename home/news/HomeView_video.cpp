/*
 * Joins the video strip and a plain table without separators under CategoryListView, and lays two
 * loaded videos per row. requestPage reads the current category's itemId and categoryId, and send
 * passes the answer's VideoList, or a failure, to pageArrived with its page and ticket. Row r
 * shows items 2r and 2r+1. Its cell reports a tapped half as 1 or 2, which videoCellClickWithCell
 * turns back into an item index and posts as the media notification.
 */
#include "home/news/HomeView_video.h"

#include "app/kit/Analytics.h"
#include "app/kit/Notifications.h"
#include "app/service/AFNetWorkTool.h"
#include "platform/foundation/NotificationCenter.h"

namespace varsk {

HomeView_video::HomeView_video(const platform::Rect& frame, std::vector<std::string> titleAry,
                               platform::Json columAry)
    : CategoryListView(frame, std::move(titleAry), std::move(columAry)) {
  auto strip = platform::make<HomeView_VideoCollectionView>(
      platform::Rect(0, 0, frame.width(), kStripHeight), std::string());
  strip->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  addStrip(strip);

  auto table = platform::make<platform::TableView>(
      platform::Rect(0, kStripHeight, frame.width(), frame.height() - kStripHeight),
      platform::TableViewStyle::Plain);
  table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  table->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  addTable(table);

  addRefreshControls();
}

void HomeView_video::requestPage(std::int32_t page, std::uint64_t ticket) {
  // A category without these keys is asked for as 0, as the service reads a missing number.
  send(page, platform::jsonInteger(member(columDic(), "itemId")).value_or(0),
       platform::jsonInteger(member(columDic(), "categoryId")).value_or(0), ticket);
}

void HomeView_video::getServerDataWithPageIndex(std::int32_t pageIndex, std::int64_t itemId,
                                                std::int64_t categoryId) {
  // A direct call takes a fresh ticket from newTicket.
  send(pageIndex, itemId, categoryId, newTicket());
}

void HomeView_video::send(std::int32_t pageIndex, std::int64_t itemId, std::int64_t categoryId,
                          std::uint64_t ticket) {
  // The callbacks hold a shared pointer, keeping the view alive until the answer arrives.
  auto self = sharedAs<HomeView_video>();
  AFNetWorkTool::sharedClient().videoListWithItemid(
      static_cast<int>(itemId), static_cast<int>(categoryId), pageIndex, kPageSize,
      [self, pageIndex, ticket](const platform::Json& content, bool ok) {
        self->pageArrived(pageIndex, ticket, ok, member(content, "VideoList"));
      },
      [self, pageIndex, ticket](const std::string&) {
        self->pageArrived(pageIndex, ticket, false, {});
      },
      true);
}

void HomeView_video::collectionSwitch(std::int64_t index) { chooseCategory(index); }

int HomeView_video::numberOfRows(platform::TableView&, int) {
  // (n + 1) / 2 rounds up: 5 videos give 3 rows, 4 give 2 and none give 0.
  return static_cast<int>((dataAry().size() + 1) / 2);
}

std::shared_ptr<platform::TableViewCell> HomeView_video::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<HomeCell_video>(
      table.dequeueReusableCell(HomeCell_video::kReuseIdentifier));
  if (!cell) {
    cell = platform::make<HomeCell_video>(platform::TableViewCellStyle::Default,
                                          HomeCell_video::kReuseIdentifier);
    // A dequeued cell was built here earlier, so only a new cell needs the delegate set.
    cell->setVideoCellDelegate(sharedAs<HomeView_video>());
  }
  // For example, row 2 starts at item 4.
  const auto left = static_cast<std::size_t>(path.row) * 2;
  const platform::Json& first = itemAt(left);
  // The right entries start empty, so a lone video hides the right half.
  std::vector<std::string> arry = {platform::jsonText(first, "videoPic"),
                                   platform::jsonText(first, "videoTitle"), "", ""};
  // The last row of an odd count holds one video.
  if (left + 1 < dataAry().size()) {
    const platform::Json& second = itemAt(left + 1);
    arry[2] = platform::jsonText(second, "videoPic");
    arry[3] = platform::jsonText(second, "videoTitle");
  }
  cell->refreshCellWithArry(arry);
  return cell;
}

void HomeView_video::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                     const platform::IndexPath&) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::clear());
  // Clipping keeps anything beyond the cell's bounds out of the neighbouring rows.
  cell.setClipsToBounds(true);
}

void HomeView_video::videoCellClickWithCell(HomeCell_video& cell, int btn) {
  // The row is taken from the table rather than stored in the cell, so a reused cell maps to the
  // row it now shows. A cell outside the table gives no path.
  auto path = tableView()->indexPathForCell(cell);
  if (!path || (btn != 1 && btn != 2)) return;
  // For example, btn 2 on row 3 gives index 3 * 2 + 1 = 7.
  const auto index = static_cast<std::size_t>(path->row) * 2 + (btn == 2 ? 1 : 0);
  // The right half of an odd count's last row is hidden, and this check also drops any tap that
  // lands past the loaded items.
  if (index >= dataAry().size()) return;
  // The item is copied, so the posted value stays fixed even if the list changes while the
  // notification is handled.
  const platform::Json item = dataAry()[index];
  platform::NotificationCenter::defaultCenter().post(notifications::kMedia, item);
  trackEvent("dravVideo", "查看视频");
}

}  // namespace varsk
