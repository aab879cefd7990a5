/*
 * Joins the news strip and a grouped table under CategoryListView. Both requestPage, which
 * overrides the base, and getServerDataWithPageIndex end in send. send passes the service's
 * answer, or a failure, to pageArrived together with the page and ticket it was asked with. The
 * table shows one row per loaded item, filled from the picture, the title and the formatted date,
 * and a tap posts a copy of the item as the media notification.
 */
#include "home/news/HomeView_news.h"

#include "app/kit/Analytics.h"
#include "app/kit/Notifications.h"
#include "app/service/AFNetWorkTool.h"
#include "home/news/HomeCell_news.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/NotificationCenter.h"

namespace varsk {

namespace {
// Dates are shown in this zone, whatever the device's own zone is.
constexpr const char* kNewsTimeZone = "Asia/Shanghai";
}  // namespace

HomeView_news::HomeView_news(const platform::Rect& frame, std::vector<std::string> titleAry,
                             platform::Json columAry)
    : CategoryListView(frame, std::move(titleAry), std::move(columAry)) {
  auto strip = platform::make<HomeVIew_CollectionView>(
      platform::Rect(0, 0, frame.width(), kStripHeight), std::string());
  strip->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  addStrip(strip);

  auto table = platform::make<platform::TableView>(
      platform::Rect(0, kStripHeight, frame.width(), frame.height() - kStripHeight),
      platform::TableViewStyle::Grouped);
  table->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  // Zero separator inset and layout margins let the separators run the full table width.
  table->setSeparatorInset({0, 0, 0, 0});
  table->setLayoutMargins({0, 0, 0, 0});
  addTable(table);

  addRefreshControls();
}

void HomeView_news::requestPage(std::int32_t page, std::uint64_t ticket) {
  // The current category's id member is sent together with the ticket the caller supplied.
  send(page, member(columDic(), "id"), ticket);
}

void HomeView_news::getServerDataWithPageIndex(std::int32_t pageIndex,
                                               const platform::Json& columId) {
  // A direct call takes a fresh ticket from newTicket.
  send(pageIndex, columId, newTicket());
}

void HomeView_news::send(std::int32_t pageIndex, const platform::Json& columId,
                         std::uint64_t ticket) {
  // A category without an id has no news to ask for.
  if (columId.is_null()) {
    // The page is still answered, as failed and empty, so this path also ends in pageArrived.
    pageArrived(pageIndex, ticket, false, {});
    return;
  }
  // The callbacks hold a shared pointer, keeping the view alive until the answer arrives.
  auto self = sharedAs<HomeView_news>();
  AFNetWorkTool::sharedClient().newsWithCategoryIds(
      platform::jsonText(columId), pageIndex, kPageSize,
      [self, pageIndex, ticket](const platform::Json& content, bool ok) {
        // Only the answer's NewsList member is passed on, with the service's own success flag.
        self->pageArrived(pageIndex, ticket, ok, member(content, "NewsList"));
      },
      [self, pageIndex, ticket](const std::string&) {
        self->pageArrived(pageIndex, ticket, false, {});
      },
      true);
}

void HomeView_news::collectionSwitch(std::int64_t index) { chooseCategory(index); }

int HomeView_news::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry().size());
}

std::string HomeView_news::dateText(const std::string& addDate) {
  auto seconds = platform::parseServiceDate(addDate);
  // Text that does not parse as a date gives an empty string.
  if (!seconds) return {};
  return platform::DateFormatter::withStyles(platform::DateFormatter::Style::Short,
                                             platform::DateFormatter::Style::Short, kNewsTimeZone)
      .format(*seconds);
}

std::shared_ptr<platform::TableViewCell> HomeView_news::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  // The cast yields null both for no cell and for a cell of another class, and either case builds
  // a new cell.
  auto cell = std::dynamic_pointer_cast<HomeCell_news>(
      table.dequeueReusableCell(HomeCell_news::kReuseIdentifier));
  if (!cell)
    cell = platform::make<HomeCell_news>(platform::TableViewCellStyle::Default,
                                         HomeCell_news::kReuseIdentifier);
  const platform::Json& item = itemAt(static_cast<std::size_t>(path.row));
  // The order must match the positions that HomeCell_news::refreshCellWithArry reads.
  cell->refreshCellWithArry({platform::jsonText(item, "news_titlePic"),
                             platform::jsonText(item, "News_Title"),
                             dateText(platform::jsonText(item, "AddDate"))});
  return cell;
}

void HomeView_news::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                    const platform::IndexPath&) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::clear());
  cell.setClipsToBounds(true);
  // Zero insets per cell keep its separator edge to edge, as for the table.
  cell.setSeparatorInset({0, 0, 0, 0});
  cell.setLayoutMargins({0, 0, 0, 0});
}

void HomeView_news::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  const auto row = static_cast<std::size_t>(path.row);
  // A row past the loaded items is ignored.
  if (row >= dataAry().size()) return;
  // A copy: the list may change while the notification is handled.
  const platform::Json item = dataAry()[row];
  platform::NotificationCenter::defaultCenter().post(notifications::kMedia, item);
  trackEvent("dravNews", "查看新闻");
}

}  // namespace varsk
