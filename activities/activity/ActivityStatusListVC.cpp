/*
 * A paged, filterable list of activity cards: subclasses supply the title, the request and the
 * detail type, and this class owns the table, the paging state and the filter drop-down. Pull-down
 * and load-more call refreshFirstPage and loadNextPage, which send page_num_ and as_ to
 * requestPage. A reply reaches handlePage or handleFailure only if generation_ has not moved since
 * its request. Cell building, heights and taps are handed to ActivityRows with the row's item from
 * dataAry_.
 */
#include "activities/activity/ActivityStatusListVC.h"

#include "activities/activity/ActivityListCell.h"
#include "activities/activity/ActivityRecords.h"
#include "activities/activity/ActivityRows.h"
#include "app/kit/Navigation.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kBackImage = "back.png";
const platform::Color kGrey = platform::Color::rgb(238, 238, 238);

}  // namespace

// Six titles, so the indexes run 0 to 5; the function-local static is built once and shared by
// every caller.
const std::vector<std::string>& ActivityStatusListVC::statusTitles() {
  static const std::vector<std::string> kTitles = {"全部状态", "未成团", "报名中",
                                                   "已成团",   "进行中", "已结束"};
  return kTitles;
}

void ActivityStatusListVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(pageTitle());
  setLeftBtnWithImgName(kBackImage);
  // 0 means the drop-down is closed; rightBtnAction toggles it to 1 and back.
  isSelectRightView_ = 0;
  dataAry_ = Json::array();
  createTableView();
  createRefresh();
}

void ActivityStatusListVC::createTableView() {
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, platform::Device::screenWidth(),
                     platform::Device::screenHeight() - platform::NavigationBar::kStatusBarHeight -
                         platform::NavigationBar::kHeight),
      platform::TableViewStyle::Plain);
  tableView_->setBackgroundColor(kGrey);
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableView_->setShowsHorizontalScrollIndicator(false);
  tableView_->setShowsVerticalScrollIndicator(true);
  tableView_->setDataSource(sharedAs<ActivityStatusListVC>());
  tableView_->setDelegate(sharedAs<ActivityStatusListVC>());
  view()->addSubview(tableView_);
}

void ActivityStatusListVC::createRefresh() {
  // A fresh refresh setup always starts on the "every status" filter.
  as_ = 0;
  tableView_->setHeader(std::make_shared<platform::RefreshHeader>(platform::weakCall(
      sharedAs<ActivityStatusListVC>(), &ActivityStatusListVC::refreshFirstPage)));
  tableView_->setFooter(std::make_shared<platform::RefreshFooter>(
      platform::weakCall(sharedAs<ActivityStatusListVC>(), &ActivityStatusListVC::loadNextPage)));
}

void ActivityStatusListVC::refreshFromHeader() {
  auto header = tableView_->header();
  // A header already refreshing ignores another start; its request may be for another filter,
  // so ask for page 1 now rather than wait for a reply that will be dropped.
  if (header->isRefreshing())
    refreshFirstPage();
  else
    header->beginRefreshing();
}

void ActivityStatusListVC::refreshFirstPage() {
  page_num_ = 1;
  getServerDataWithPageIndex(page_num_, as_);
}

void ActivityStatusListVC::loadNextPage() {
  ++page_num_;
  getServerDataWithPageIndex(page_num_, as_);
}

void ActivityStatusListVC::getServerDataWithPageIndex(int page, int as) {
  // Only a first page starts a new generation; later pages share their first page's generation, so
  // a filter change or pull-down drops their replies too.
  if (page == 1) ++generation_;
  const std::uint64_t generation = generation_;
  auto self = sharedAs<ActivityStatusListVC>();
  requestPage(
      page, as,
      [self, generation, page](const Json& content, bool ok) {
        // The reply belongs to a list no longer shown, so it is dropped. The lambda holds self
        // strongly, so the page stays alive for as long as the callback is held.
        if (generation != self->generation_) return;
        if (ok)
          self->handlePage(content, page);
        else
          self->handleFailure(page);
      },
      [self, generation, page](const std::string&) {
        if (generation != self->generation_) return;
        self->handleFailure(page);
      });
}

void ActivityStatusListVC::handlePage(const Json& content, int page) {
  // A first page replaces the list, and later pages append to it.
  if (page == 1) dataAry_ = Json::array();
  const Json items = ActivityRecords::responseList(content);
  for (const auto& item : items) dataAry_.push_back(item);
  // The filter button is added once, the first time the list has a row, and is never taken away
  // here.
  if (!dataAry_.empty() && !navigationItem()->rightBarButtonItem())
    setRightBtnWithImgName(kFilterImage);
  listDidChange();
  tableView_->reloadData();
  if (page == 1) tableView_->header()->endRefreshing();
  auto footer = tableView_->footer();
  // A full page of 10 or more items may have more behind it, so load-more stays on; a reply with 7
  // items instead ends paging with no more data.
  if (items.size() > kPageSize - 1) {
    footer->resetNoMoreData();
    footer->endRefreshing();
  } else {
    footer->endRefreshingWithNoMoreData();
  }
}

void ActivityStatusListVC::handleFailure(int page) {
  // Rows already shown are kept; after any failed page, load-more stays off until a full page
  // resets it.
  tableView_->reloadData();
  if (page == 1) tableView_->header()->endRefreshing();
  tableView_->footer()->endRefreshingWithNoMoreData();
}

void ActivityStatusListVC::changeActivityStatus(int as) {
  as_ = as;
  // Bumped here as well as in the request, so replies still in flight for the old filter are
  // dropped even before the new request goes out.
  ++generation_;
  dataAry_ = Json::array();
  tableView_->reloadData();
  refreshFromHeader();
}

platform::Rect ActivityStatusListVC::menuFrame(bool open) const {
  // With 6 titles the menu is 180 points tall: it sits at y 5 when open and y -175 when closed, 75
  // points in from the right edge.
  const double height = kMenuRowHeight * static_cast<double>(statusTitles().size());
  // Closed, all but its lowest 5 points lie above the page's top edge.
  return platform::Rect(platform::Device::screenWidth() - kMenuWidth - 5, open ? 5 : 5 - height,
                        kMenuWidth, height);
}

void ActivityStatusListVC::rightBtnAction(platform::BarButtonItem&) {
  // Opening builds a new menu at its closed frame and slides it to the open one.
  if (isSelectRightView_ == 0) {
    isSelectRightView_ = 1;
    auto menu = platform::make<TopRightView>(menuFrame(false), statusTitles());
    menu->setDelegate(sharedAs<ActivityStatusListVC>());
    view()->addSubview(menu);
    rightTopView_ = menu;
    platform::View::animate(kSlideDuration,
                            [menu, frame = menuFrame(true)] { menu->setFrame(frame); });
    return;
  }
  isSelectRightView_ = 0;
  auto menu = rightTopView_;
  // The menu may already be gone, removed when a choice was made in clickRightTopButton.
  if (!menu) return;
  // The menu is removed from the view only once the slide ends, through menuSlidAway.
  platform::View::animate(
      kSlideDuration, [menu, frame = menuFrame(false)] { menu->setFrame(frame); },
      platform::weakCall(sharedAs<ActivityStatusListVC>(), &ActivityStatusListVC::menuSlidAway,
                         menu));
}

void ActivityStatusListVC::menuSlidAway(const std::shared_ptr<TopRightView>& menu) {
  menu->removeFromSuperview();
  // A menu opened again during the slide is a different object and is kept.
  if (rightTopView_ == menu) rightTopView_.reset();
}

void ActivityStatusListVC::clickRightTopButton(std::int32_t index) {
  // The chosen index becomes the filter directly; the menu is then dropped at once, without
  // sliding.
  changeActivityStatus(index);
  isSelectRightView_ = 0;
  if (auto menu = std::move(rightTopView_)) {
    menu->removeFromSuperview();
    // The tap is still being delivered inside the menu: let it go on a later turn.
    platform::dispatchMain([menu] {});
  }
}

// The row count is the item count, whatever the section.
int ActivityStatusListVC::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size());
}

std::shared_ptr<platform::TableViewCell> ActivityStatusListVC::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  return ActivityRows::cell(table,
                            platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row)));
}

double ActivityStatusListVC::heightForRow(platform::TableView&, const platform::IndexPath& path) {
  return ActivityRows::height(platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row)));
}

void ActivityStatusListVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                           const platform::IndexPath&) {
  ActivityRows::style(cell);
}

void ActivityStatusListVC::didSelectRow(platform::TableView& table,
                                        const platform::IndexPath& path) {
  table.deselectRow(path, true);
  // jsonElement gives the row's item; ActivityRows::open ignores anything that is not an object.
  ActivityRows::open(*this, platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row)),
                     detailActType());
}

}  // namespace varsk
