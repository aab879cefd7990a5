#include "home/HomeVC_fourth.h"

#include <algorithm>

#include "account/security/AccountOperationVC.h"
#include "app/kit/AppState.h"
#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/settings/SettingVC.h"
#include "app/widgets/HomeCell_fourth.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"

namespace varsk {

namespace {

using platform::Json;

constexpr int kAccountEntry = 3;
constexpr int kMessagesEntry = 4;
constexpr int kSettingsEntry = 5;

int entryIndex(const platform::IndexPath& path) {
  return std::min(path.section * 3 + path.row, kSettingsEntry);
}

}  // namespace

void HomeVC_fourth::viewDidLoad() {
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  dataAry_ = Json::array({
      {{"img", "mytabcell1.png"}, {"txt", "领取福利"}},
      {{"img", "mytabcell2.png"}, {"txt", "我的皮肤"}},
      {{"img", "mytabcell3.png"}, {"txt", "我的活动"}},
      {{"img", "mytabcell4.png"}, {"txt", "账号操作"}},
      {{"img", "mytabcell5.png"}, {"txt", "系统信息"}},
      {{"img", "mytabcell6.png"}, {"txt", "设置"}},
  });
  auto head = platform::make<platform::View>(platform::Rect(0, 0, 320, 160));
  head->setBackgroundColor(platform::Color::rgb(53, 58, 64));
  view()->addSubview(head);

  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 160, platform::Device::screenWidth(),
                     platform::Device::screenHeight() - 140 - 20 - platform::TabBar::kHeight),
      platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(platform::Color::clear());
  tableView_->setSeparatorInset({0, 0, 0, 0});
  tableView_->setDataSource(sharedAs<HomeVC_fourth>());
  tableView_->setDelegate(sharedAs<HomeVC_fourth>());
  view()->addSubview(tableView_);

  AppState::shared().isBuildHomeFourth = true;
}

void HomeVC_fourth::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, animated);
  auto& center = platform::NotificationCenter::defaultCenter();
  auto self = sharedAs<HomeVC_fourth>();
  if (SessionRecords::hasUserInfo())
    personMsgObserver_ =
        center.addObserver(notifications::kPersonMsg,
                           platform::weakCall(self, &HomeVC_fourth::persionMsgNotification));
  loginOutObserver_ =
      center.addObserver(notifications::kLoginOutFourth,
                         platform::weakCall(self, &HomeVC_fourth::loginOutNotification));
  tableView_->reloadData();
}

int HomeVC_fourth::numberOfRows(platform::TableView&, int section) {
  return section == 0 ? 3 : section == 1 ? 2 : 1;
}

double HomeVC_fourth::heightForHeader(platform::TableView&, int section) {
  return section == 0 ? 20 : 10;
}

double HomeVC_fourth::heightForFooter(platform::TableView&, int section) {
  return section == 2 ? 20 : 10;
}

std::shared_ptr<platform::TableViewCell> HomeVC_fourth::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell =
      HomeCell_fourth::menuCell(table, dataAry_[static_cast<std::size_t>(entryIndex(path))]);
  if (entryIndex(path) == kMessagesEntry && red_num_ != 0) {
    cell->lab_right_red()->setHidden(false);
    cell->lab_right_red()->setText(std::to_string(red_num_));
  }
  return cell;
}

void HomeVC_fourth::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                    const platform::IndexPath&) {
  HomeCell_fourth::styleMenuRow(cell);
}

void HomeVC_fourth::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  int entry = entryIndex(path);
  if (entry != kSettingsEntry && !SessionRecords::hasUserInfo()) {
    loginAction();
    return;
  }
  switch (entry) {
    case 0:
      // TODO(WelfareListVC): push a new WelfareListVC, bottom bar hidden, animated.
      break;
    case 1:
      // TODO(MySkinVC): push a new MySkinVC, bottom bar hidden, animated.
      break;
    case 2:
      // TODO(MyActivityListVC): push a new MyActivityListVC, bottom bar hidden, animated.
      break;
    case kAccountEntry:
      pushPage(*this, platform::make<AccountOperationVC>());
      break;
    case kMessagesEntry:
      // TODO(OSMessageVC): push a new OSMessageVC given personMsgID, bottom bar hidden.
      break;
    default:
      pushPage(*this, platform::make<SettingVC>());
      break;
  }
}

void HomeVC_fourth::loginAction() { promptLogin(*this); }

void HomeVC_fourth::persionMsgNotification(const platform::Notification& notification) {
  const Json& info = notification.object;
  long long maxid = platform::jsonInteger(info, "maxidkey").value_or(0);
  long long count = platform::jsonInteger(info, "countkey").value_or(0);
  personMsgID_ = std::to_string(static_cast<int>(maxid));
  if (count != 0) {
    red_num_ = static_cast<int>(count);
  } else {
    red_num_ = 0;
    removeTabBadge();
  }
  if (tableView_) tableView_->reloadData();
}

void HomeVC_fourth::loginOutNotification(const platform::Notification&) {
  // TODO(HomeView_Top): the header shows the logged-out state here.
  if (tableView_) tableView_->reloadData();
}

void HomeVC_fourth::removeTabBadge() {
  if (auto* tabs = tabBarController()) {
    const auto& items = tabs->tabBar()->items();
    if (items.size() > kMineTabIndex) items[kMineTabIndex]->setBadgeValue(std::nullopt);
  }
}

}  // namespace varsk
