#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "home/news/HomeVIew_CollectionView.h"
#include "home/news/HomeView_VideoCollectionView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace varsk {

// What the news and video lists share: a category strip across the top and below it a table
// of the current category's items, ten to a page. The pull-to-refresh header loads page 1 (and
// is pulled at once when the list is made), the load-more footer the next page until a short
// page; another category empties the table and loads its page 1.
//
// Only the reply to the latest request is applied: a reply for a category or a page that a
// later pull or category switch has replaced is dropped rather than mixed into the list. So
// that pages arrive in order, the footer does not load while page 1 is on its way.
class CategoryListView : public platform::View,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
 public:
  static constexpr int kPageSize = 10;
  static constexpr double kStripHeight = 40;

  ~CategoryListView() override;

  const std::vector<std::string>& titleAry() const { return titleAry_; }
  // The categories as the service sent them; `columDic` is the current one (null without one).
  const platform::Json& columAry() const { return columAry_; }
  const platform::Json& columDic() const { return columDic_; }
  // The items shown, in the order received.
  const platform::Json& dataAry() const { return dataAry_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  // The page last asked for, from 1.
  std::int32_t page_num() const { return page_num_; }

 protected:
  CategoryListView(const platform::Rect& frame, std::vector<std::string> titleAry,
                   platform::Json columAry);

  // The construction steps, in this order: the strip (given the titles, delegate this list),
  // the table (this list its data source and delegate), then the refresh controls, whose header
  // starts loading page 1 of the first category.
  void addStrip(const std::shared_ptr<HomeVIew_CollectionView>& strip);
  void addStrip(const std::shared_ptr<HomeView_VideoCollectionView>& strip);
  void addTable(const std::shared_ptr<platform::TableView>& table);
  void addRefreshControls();

  // Sends the page request for the current category; its handlers hand the reply to
  // pageArrived() with `ticket`.
  virtual void requestPage(std::int32_t page, std::uint64_t ticket) = 0;
  // Makes the next request the latest; replies to earlier ones are dropped from now on.
  std::uint64_t newTicket() { return ++latestTicket_; }
  // A page's reply: with `ok`, `items` (an array, or anything else for none) are the page's.
  void pageArrived(std::int32_t page, std::uint64_t ticket, bool ok, const platform::Json& items);
  // The strips' delegate call: the category at `index` becomes current.
  void chooseCategory(std::int64_t index);

  // Entry `index` of `dataAry`; null past its end.
  const platform::Json& itemAt(std::size_t index) const;
  // A member of a dictionary; null when absent or when `dict` is no dictionary.
  static const platform::Json& member(const platform::Json& dict, const char* key);

 private:
  // The weak face of the list for the table, the strip and the refresh controls, which it makes
  // before it can hand out a pointer to itself; it goes with the list.
  class Handle;
  void headerRefresh();
  void footerLoadMore();
  void request(std::int32_t page);

  std::vector<std::string> titleAry_;
  platform::Json columAry_;
  platform::Json columDic_;
  platform::Json dataAry_ = platform::Json::array();
  std::shared_ptr<platform::TableView> tableView_;
  std::int32_t page_num_ = 0;
  std::uint64_t latestTicket_ = 0;
  std::shared_ptr<Handle> handle_;
};

}  // namespace varsk
