/*
 * Shows activities page by page in a table. viewDidLoad builds the table together with a
 * pull-to-refresh header and a load-more footer, and starting the header's refresh begins loading.
 * Each request captures a generation number, and replies whose generation is no longer current are
 * dropped. handlePage ends the refresh controls, sets a header text chosen by the reply code and
 * appends items to dataAry_. dataAry_ drives the row count, while ActivityRows builds, sizes,
 * styles and opens each row.
 */
#include "activities/activity/ActivityListVC.h"

#include "activities/activity/ActivityListCell.h"
#include "activities/activity/ActivityRecords.h"
#include "activities/activity/ActivityRows.h"
#include "app/kit/Navigation.h"
#include "app/location/UserLocation.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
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
// The detail page's mark of the list that opened it.
constexpr int kDetailActType = 1;

}  // namespace

void ActivityListVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  // The list starts empty, so the table shows no rows until the first reply.
  dataAry_ = Json::array();
  createTableView();
  createRefresh();
}

void ActivityListVC::createTableView() {
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, platform::Device::screenWidth(),
                     platform::Device::screenHeight() - platform::NavigationBar::kStatusBarHeight -
                         platform::NavigationBar::kHeight),
      platform::TableViewStyle::Plain);
  tableView_->setBackgroundColor(kGrey);
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableView_->setShowsHorizontalScrollIndicator(false);
  tableView_->setShowsVerticalScrollIndicator(true);
  tableView_->setRowHeight(44);
  tableView_->setDataSource(sharedAs<ActivityListVC>());
  tableView_->setDelegate(sharedAs<ActivityListVC>());
  view()->addSubview(tableView_);
}

void ActivityListVC::createRefresh() {
  tableView_->setFooter(std::make_shared<platform::RefreshFooter>(
      platform::weakCall(sharedAs<ActivityListVC>(), &ActivityListVC::loadNextPage)));
  tableView_->setHeader(std::make_shared<platform::RefreshHeader>(
      platform::weakCall(sharedAs<ActivityListVC>(), &ActivityListVC::refreshFirstPage)));
  // The header's action is refreshFirstPage, so this begins the first load.
  tableView_->header()->beginRefreshing();
}

void ActivityListVC::refreshFirstPage() {
  page_num_ = 1;
  getServerDataWithPageIndex(page_num_);
}

void ActivityListVC::loadNextPage() {
  // page_num_ is raised before the request and is not lowered on failure; only refreshFirstPage
  // sets it back to 1.
  ++page_num_;
  getServerDataWithPageIndex(page_num_);
}

void ActivityListVC::getServerDataWithPageIndex(int page) {
  // Only a first-page request starts a new generation, and next-page requests share the current
  // one. If page 2 is pending under generation 3 and the user refreshes, the generation becomes 4
  // and the page 2 reply is dropped.
  if (page == 1) ++generation_;
  const std::uint64_t generation = generation_;
  const std::string city =
      platform::UserDefaults::standard().string(UserLocation::kKey).value_or(kDefaultCity);
  // The callbacks hold a strong reference, so the controller stays alive until the reply arrives.
  auto self = sharedAs<ActivityListVC>();
  AFNetWorkTool::sharedClient().allActivityWithCity(
      city, page, kPageSize,
      [self, generation, page](const Json& content, bool ok) {
        if (generation != self->generation_) return;
        // A reply that arrives with ok false is handled the same way as a transport error.
        if (ok)
          self->handlePage(content, ok, page);
        else
          self->handleFailure(page);
      },
      [self, generation, page](const std::string&) {
        if (generation != self->generation_) return;
        self->handleFailure(page);
      },
      true);
}

void ActivityListVC::handlePage(const Json& content, bool, int page) {
  // Page 1 clears the rows and reloads at once, so old rows are never mixed into the new list,
  // even when the reply brings nothing.
  if (page == 1) {
    dataAry_ = Json::array();
    tableView_->reloadData();
  }
  const Json items = ActivityRecords::responseList(content);
  if (page == 1 && tableView_->header()) tableView_->header()->endRefreshing();
  if (auto footer = tableView_->footer()) {
    // The count is taken before not-formed items are filtered out. A full page of 10 (more than 9)
    // re-enables the footer; 7 items mark the end of the list.
    if (items.size() > kPageSize - 1) {
      footer->resetNoMoreData();
      footer->endRefreshing();
    } else {
      footer->endRefreshingWithNoMoreData();
    }
  }
  // A missing code becomes -1, which matches no branch: the controls are ended, but no items are
  // added.
  const long long code = ActivityRecords::responseCode(content).value_or(-1);
  // Codes 0 and 1 drop not-formed activities, and code 1 also sets the other-cities header. Code 2
  // sets the earlier-activities header and keeps every item.
  if (code == 0 || code == 1) {
    // The header is rebuilt on every page that carries this code and replaces the previous header
    // view.
    if (code == 1) createTableViewHeadView(kOtherCitiesText);
    for (const auto& item : items)
      if (ActivityRecords::status(item) != ActivityRecords::kNotFormed) dataAry_.push_back(item);
  } else if (code == 2) {
    createTableViewHeadView(kEarlierText);
    for (const auto& item : items) dataAry_.push_back(item);
  }
  tableView_->reloadData();
}

void ActivityListVC::handleFailure(int page) {
  tableView_->reloadData();
  if (page == 1 && tableView_->header()) tableView_->header()->endRefreshing();
  // A failure on any page leaves the footer at no-more-data, so load-more stays off until a later
  // full page resets it.
  if (auto footer = tableView_->footer()) footer->endRefreshingWithNoMoreData();
}

void ActivityListVC::createTableViewHeadView(const std::string& text) {
  const double width = platform::Device::screenWidth();
  auto head = platform::make<platform::View>(platform::Rect(0, 0, width, 60));
  head->setBackgroundColor(kGrey);
  // tabHeadLab_ is replaced on each call and always points to the label of the newest header.
  tabHeadLab_ = platform::make<platform::Label>(platform::Rect(30, 10, width - 60, 40));
  ToolForCoding::initWihtLabel(*tabHeadLab_, platform::Color::red(), 15, 2,
                               platform::TextAlignment::Left);
  head->addSubview(tabHeadLab_);
  tableView_->setTableHeaderView(head);
  tabHeadLab_->setText(text);
}

// Every section reports the whole list count.
int ActivityListVC::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size());
}

std::shared_ptr<platform::TableViewCell> ActivityListVC::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  // ActivityRows decides the cell for the item at this row.
  return ActivityRows::cell(table,
                            platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row)));
}

double ActivityListVC::heightForRow(platform::TableView&, const platform::IndexPath& path) {
  return ActivityRows::height(platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row)));
}

void ActivityListVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                     const platform::IndexPath&) {
  ActivityRows::style(cell);
}

void ActivityListVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  // The detail page is opened with kDetailActType, which marks this list as the page's source.
  table.deselectRow(path, true);
  ActivityRows::open(*this, platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row)),
                     kDetailActType);
}

}  // namespace varsk
