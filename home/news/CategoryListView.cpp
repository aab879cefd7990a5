/*
 * Provides the shared base for category lists: a category strip over a table, filled page by page
 * from a subclass's requests. The table, the strip and the refresh controls never hold the list
 * itself; they hold handle_, a Handle that forwards every call to its owner. The header calls
 * headerRefresh and the footer calls footerLoadMore. Both go through request, which takes a new
 * ticket and calls the subclass's requestPage, whose reply comes back through pageArrived.
 * latestTicket_ is the shared state that lets only the newest reply change dataAry_.
 * chooseCategory empties the table and restarts from page 1. The construction steps must run
 * strip, table, then refresh controls, because the last two use tableView_.
 */
#include "home/news/CategoryListView.h"

#include "platform/foundation/WeakCall.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"

namespace varsk {

namespace {
// kNone is a null value with static lifetime, so lookups that find nothing can still return a
// reference.
const platform::Json kNone;
}  // namespace

class CategoryListView::Handle : public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public HomeView_CollectionViewDelegate,
                                 public HomeView_VideoCollectionViewDelegate {
 public:
  explicit Handle(CategoryListView& owner) : owner_(owner) {}

  int numberOfRows(platform::TableView& table, int section) override {
    return owner_.numberOfRows(table, section);
  }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override {
    return owner_.cellForRow(table, path);
  }
  double heightForRow(platform::TableView& table, const platform::IndexPath& path) override {
    return owner_.heightForRow(table, path);
  }
  double heightForHeader(platform::TableView& table, int section) override {
    return owner_.heightForHeader(table, section);
  }
  double heightForFooter(platform::TableView& table, int section) override {
    return owner_.heightForFooter(table, section);
  }
  void willDisplayCell(platform::TableView& table, platform::TableViewCell& cell,
                       const platform::IndexPath& path) override {
    owner_.willDisplayCell(table, cell, path);
  }
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override {
    owner_.didSelectRow(table, path);
  }
  // The index comes from either strip and is checked for range in chooseCategory.
  void collectionSwitch(std::int64_t index) override { owner_.chooseCategory(index); }
  // These two are not overrides; the refresh controls reach them through weak calls made in
  // addRefreshControls.
  void headerRefresh() { owner_.headerRefresh(); }
  void footerLoadMore() { owner_.footerLoadMore(); }

 private:
  // The list owns this object and outlives every call made on it.
  CategoryListView& owner_;
};

CategoryListView::CategoryListView(const platform::Rect& frame, std::vector<std::string> titleAry,
                                   platform::Json columAry)
    : platform::View(frame),
      titleAry_(std::move(titleAry)),
      columAry_(columAry.is_array() ? std::move(columAry) : platform::Json::array()),
      handle_(std::make_shared<Handle>(*this)) {
  setClipsToBounds(true);
}

CategoryListView::~CategoryListView() = default;

const platform::Json& CategoryListView::member(const platform::Json& dict, const char* key) {
  if (!dict.is_object()) return kNone;
  auto it = dict.find(key);
  return it == dict.end() ? kNone : *it;
}

const platform::Json& CategoryListView::itemAt(std::size_t index) const {
  return index < dataAry_.size() ? dataAry_[index] : kNone;
}

void CategoryListView::addStrip(const std::shared_ptr<HomeVIew_CollectionView>& strip) {
  strip->refreshCollectionViewWithAry(titleAry_);
  strip->setDelegate(handle_);
  addSubview(strip);
}

void CategoryListView::addStrip(const std::shared_ptr<HomeView_VideoCollectionView>& strip) {
  strip->refreshCollectionViewWithAry(titleAry_);
  strip->setDelegate(handle_);
  addSubview(strip);
}

void CategoryListView::addTable(const std::shared_ptr<platform::TableView>& table) {
  tableView_ = table;
  tableView_->setDataSource(handle_);
  tableView_->setDelegate(handle_);
  addSubview(tableView_);
}

void CategoryListView::addRefreshControls() {
  // The current category must be set before the header starts, because that start sends the first
  // request. With no categories it stays null, and request answers with an empty page.
  columDic_ = columAry_.empty() ? platform::Json() : columAry_.front();
  tableView_->setHeader(
      platform::make<platform::RefreshHeader>(platform::weakCall(handle_, &Handle::headerRefresh)));
  tableView_->setFooter(platform::make<platform::RefreshFooter>(
      platform::weakCall(handle_, &Handle::footerLoadMore)));
  tableView_->header()->beginRefreshing();
}

void CategoryListView::headerRefresh() {
  page_num_ = 1;
  request(page_num_);
}

void CategoryListView::footerLoadMore() {
  // Page 1 on its way settles the footer; a page asked for now could overtake it.
  if (tableView_->header()->isRefreshing()) {
    tableView_->footer()->endRefreshing();
    return;
  }
  // The footer asks for the page after the last one asked for: after pages 1 and 2 it asks for 3.
  page_num_ += 1;
  request(page_num_);
}

void CategoryListView::request(std::int32_t page) {
  // The ticket is taken even when nothing is sent, so the local empty answer also replaces any
  // reply still on its way.
  const std::uint64_t ticket = newTicket();
  // Without categories there is nothing to ask for: the list stays empty.
  if (columDic_.is_null()) {
    // ok is false, so the rows stay as they are, the header ends and the footer shows no more
    // data.
    pageArrived(page, ticket, false, {});
    return;
  }
  requestPage(page, ticket);
}

void CategoryListView::pageArrived(std::int32_t page, std::uint64_t ticket, bool ok,
                                   const platform::Json& items) {
  // A reply whose ticket is not the newest one is ignored entirely, including its refresh
  // controls.
  if (ticket != latestTicket_) return;
  std::size_t count = 0;
  if (ok) {
    // Page 1 replaces the rows only when the reply succeeds; a failed refresh keeps the old rows.
    if (page == 1) dataAry_ = platform::Json::array();
    if (items.is_array()) {
      for (const auto& item : items) dataAry_.push_back(item);
      // An array that is not a page, or a failed reply, counts as 0 items.
      count = items.size();
    }
  }
  tableView_->reloadData();
  if (page == 1) tableView_->header()->endRefreshing();
  // A full page of 10 keeps the footer able to load more. A page of 7, an empty page or a failure
  // marks the end.
  if (ok && count >= static_cast<std::size_t>(kPageSize))
    tableView_->footer()->endRefreshing();
  else
    tableView_->footer()->endRefreshingWithNoMoreData();
}

void CategoryListView::chooseCategory(std::int64_t index) {
  // The old category's rows are cleared before its replacement is asked for, so they never show
  // under the new title.
  dataAry_ = platform::Json::array();
  tableView_->reloadData();
  // A negative or out-of-range index gives a null category, which request answers with an empty
  // page.
  columDic_ = index >= 0 && static_cast<std::size_t>(index) < columAry_.size()
                  ? columAry_[static_cast<std::size_t>(index)]
                  : platform::Json();
  auto& header = *tableView_->header();
  // A header already refreshing does not start again: the new category is asked for here, and
  // the reply still on its way for the old one is dropped.
  if (header.isRefreshing())
    headerRefresh();
  else
    header.beginRefreshing();
}

}  // namespace varsk
