/*
 * Shows the encyclopedia menu as a grouped table with the controller as its own data source and
 * delegate. viewDidLoad fills dataAry_ with five picture-and-title entries before it creates the
 * table. entryIndex numbers rows across both sections, so the three-then-two row split, the order
 * of dataAry_ and the cases in didSelectRow must stay in step.
 */
#include "encyclopedia/HomeVC_fifth.h"

#include "app/kit/Navigation.h"
#include "app/widgets/HomeCell_fourth.h"
#include "encyclopedia/hero/HomeVC_hero.h"
#include "encyclopedia/prop/HomeVC_prop.h"
#include "encyclopedia/rank/Sort_first.h"
#include "encyclopedia/rank/Sort_second.h"
#include "encyclopedia/soul/HunYuVC.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBar.h"

namespace varsk {

namespace {

using platform::Json;

// Assumes three rows in section 0: section 1, row 1 gives 3 + 1 = 4, the fifth entry.
int entryIndex(const platform::IndexPath& path) { return path.section * 3 + path.row; }

}  // namespace

void HomeVC_fifth::viewDidLoad() {
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  navigationItem()->setTitle("Varsk百科");
  // Entry order is the menu order; entryIndex reads these by position.
  dataAry_ = Json::array({
      {{"img", "bk1.png"}, {"txt", "魂器资料"}},
      {{"img", "bk2.png"}, {"txt", "英雄"}},
      {{"img", "bk3.png"}, {"txt", "物品"}},
      {{"img", "bk4.png"}, {"txt", "绝世名将榜"}},
      {{"img", "bk5.png"}, {"txt", "武勋神将榜"}},
  });
  // The table is created after the data, so its first cellForRow already finds every entry.
  createTableView();
}

void HomeVC_fifth::createTableView() {
  // The table's height leaves room for the tab bar.
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, platform::Device::screenWidth(),
                     platform::Device::screenHeight() - platform::TabBar::kHeight),
      platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(platform::Color::clear());
  tableView_->setSeparatorInset({0, 0, 0, 0});
  tableView_->setDataSource(sharedAs<HomeVC_fifth>());
  tableView_->setDelegate(sharedAs<HomeVC_fifth>());
  view()->addSubview(tableView_);
}

// 3 + 2 = 5 rows, one for each entry of dataAry_.
int HomeVC_fifth::numberOfRows(platform::TableView&, int section) { return section == 0 ? 3 : 2; }

double HomeVC_fifth::heightForHeader(platform::TableView&, int section) {
  return section == 0 ? 20 : 10;
}

std::shared_ptr<platform::TableViewCell> HomeVC_fifth::cellForRow(platform::TableView& table,
                                                                  const platform::IndexPath& path) {
  return HomeCell_fourth::menuCell(
      table, platform::jsonElement(dataAry_, static_cast<std::size_t>(entryIndex(path))));
}

void HomeVC_fifth::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                   const platform::IndexPath&) {
  HomeCell_fourth::styleMenuRow(cell);
}

void HomeVC_fifth::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  switch (entryIndex(path)) {
    case 0:
      pushPage(*this, platform::make<HunYuVC>());
      break;
    case 1:
      pushPage(*this, platform::make<HomeVC_hero>());
      break;
    case 2:
      pushPage(*this, platform::make<HomeVC_prop>());
      break;
    case 3:
      pushPage(*this, platform::make<Sort_first>());
      break;
    // Index 4, and any index past it, opens the second ranking page.
    default:
      pushPage(*this, platform::make<Sort_second>());
      break;
  }
}

}  // namespace varsk
