#include "im/messages/HomeVC_third.h"

#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "im/IMDravTool.h"
#include "im/IMFMDBTool.h"
#include "im/SocketGCDTCPClient.h"
#include "im/chat/ChatMsgVC.h"
#include "im/friends/AddFriendVC.h"
#include "im/friends/IMFriendListVC.h"
#include "im/friends/ShowMsgListVC.h"
#include "im/messages/ChatShowListCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Toast.h"

namespace varsk {

namespace {

using platform::Json;

// Below the navigation bar and the status bar.
constexpr double kTopBars = 64;

int unreadOf(const Json& summary) {
  return static_cast<int>(platform::jsonInteger(summary, "msgNum").value_or(0));
}

}  // namespace

std::string HomeVC_third::imId() {
  return platform::jsonText(
      platform::UserDefaults::standard().dictionary(SessionRecords::kImSession), "id");
}

void HomeVC_third::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  // Titled from the start: a client that never reports (an unreadable store, a stopped client)
  // must not leave the bar blank.
  navigationItem()->setTitle(kTitle);
  dataAry_.clear();
  const platform::Rect bounds = view()->bounds();
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, bounds.size.width, bounds.size.height - kTopBars),
      platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(platform::Color::clear());
  tableView_->setSeparatorInset({0, 15, 0, 0});
  tableView_->setShowsVerticalScrollIndicator(false);
  tableView_->setShowsHorizontalScrollIndicator(true);
  tableView_->setRowHeight(44);
  tableView_->setDataSource(sharedAs<HomeVC_third>());
  tableView_->setDelegate(sharedAs<HomeVC_third>());
  view()->addSubview(tableView_);
  salvageObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      notifications::kStoreSalvaged,
      platform::weakCall(sharedAs<HomeVC_third>(), &HomeVC_third::storeSalvaged));
}

void HomeVC_third::storeSalvaged() {
  if (!tableView_->isHidden()) refreshAndReloadUIData();
}

void HomeVC_third::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  tabBarItem()->setBadgeValue(std::nullopt);
  IMDravTool::sharedInstance().setStatusIMDelegate(
      std::static_pointer_cast<IMStatusDelegate>(sharedAs<HomeVC_third>()));
  startSocket();
}

void HomeVC_third::startSocket() {
  auto& defaults = platform::UserDefaults::standard();
  if (!defaults.has(SessionRecords::kImSession)) return loginUIWithType(1);
  setLeftBtnWithImgName(kFriendsImage);
  setRightBtnWithImgName(kAddFriendImage);
  auto& im = IMDravTool::sharedInstance();
  if (!im.tcpClient().socketConnectStatus()) {
    const Json session = defaults.dictionary(SessionRecords::kImSession);
    im.createAccountWithST(platform::jsonText(session, "ST"), platform::jsonText(session, "id"),
                           platform::jsonText(session, "userName"));
  }
  refreshAndReloadUIData();
  if (IMFMDBTool::instance().unreadableForSpace()) platform::Toast::showInfo(kUnreadableText);
}

void HomeVC_third::refreshAndReloadUIData() {
  tableView_->setHidden(false);
  const std::string myId = imId();
  auto& store = IMFMDBTool::instance();
  alertMsgNum_ = static_cast<int>(store.queryAlertMsgWithMyId(myId).size());
  alertMsgNum2_ = static_cast<int>(store.queryAllAlertMsgWithMyId(myId).size());
  dataAry_ = store.queryUserDetailMsgWithMyId(myId);
  tableView_->reloadData();

  int total = alertMsgNum_;
  for (const auto& summary : dataAry_) total += unreadOf(summary);
  tabBarItem()->setBadgeValue(total < 1 ? std::nullopt
                                        : std::optional(ChatShowListCell::unreadText(total)));
}

void HomeVC_third::statusForIM(int code, const std::optional<Bytes>&,
                               const std::optional<std::string>&) {
  switch (code) {
    case imstatus::kLookupStarted:
      navigationItem()->setTitle(kConnectingTitle);
      replyWait_.showInView(view());
      break;
    case imstatus::kFriendListStored:
    case imstatus::kNoFriends:
      refreshAndReloadUIData();
      navigationItem()->setTitle(kTitle);
      replyWait_.hideFromView(*view());
      break;
    case imstatus::kFriendRequestResult:
    case imstatus::kFriendRequestReceived:
    case imstatus::kDeletedByFriend:
    case imstatus::kCommonMessage:
    case imstatus::kOfflineChatSent:
    case imstatus::kOnlineChatSent:
    case imstatus::kChatReceived:
      refreshAndReloadUIData();
      break;
    case imstatus::kLoginRefused:
      // A fresh login follows the first refusal; only the last one is the player's business.
      if (IMDravTool::sharedInstance().freshLoginPending()) break;
      replyWait_.hideFromView(*view());
      loginUIWithType(2);
      break;
    case imstatus::kLoggedInElsewhere:
      loginUIWithType(2);
      break;
    default:
      break;
  }
}

void HomeVC_third::loginUIWithType(int type) {
  navigationItem()->setTitle(kTitle);
  tableView_->setHidden(true);
  navigationItem()->setLeftBarButtonItem(nullptr);
  navigationItem()->setRightBarButtonItem(nullptr);
  if (type == 1 && !SessionRecords::hasAppSession()) return loginAction();
  ToolForCoding::addAlert("提示", kNotConnectedText, "知道了");
}

void HomeVC_third::loginAction() { promptLogin(*this); }

void HomeVC_third::leftBtnAction(platform::BarButtonItem&) {
  pushPage(*this, platform::make<IMFriendListVC>());
}

void HomeVC_third::rightBtnAction(platform::BarButtonItem&) {
  pushPage(*this, platform::make<AddFriendVC>());
}

const Json* HomeVC_third::summaryAt(int row) const {
  const int index = row - (hasNoticesRow() ? 1 : 0);
  if (index < 0 || index >= static_cast<int>(dataAry_.size())) return nullptr;
  return &dataAry_[static_cast<std::size_t>(index)];
}

int HomeVC_third::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size()) + (hasNoticesRow() ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> HomeVC_third::cellForRow(platform::TableView& table,
                                                                  const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ChatShowListCell>(
      table.dequeueReusableCell(ChatShowListCell::kReuseIdentifier));
  if (!cell)
    cell = platform::make<ChatShowListCell>(platform::TableViewCellStyle::Default,
                                            ChatShowListCell::kReuseIdentifier);
  const Json* summary = summaryAt(path.row);
  if (!summary) {
    cell->refreshCellWithArry({kNoticesImage, kNoticesTitle});
    cell->lab_mid()->setHidden(false);
    cell->lab_up()->setHidden(true);
    cell->lab_down()->setHidden(true);
    cell->showUnread(alertMsgNum_);
    return cell;
  }
  cell->lab_mid()->setHidden(true);
  cell->lab_up()->setHidden(false);
  cell->lab_down()->setHidden(false);
  cell->lab_up()->setText(platform::jsonText(*summary, "userName"));
  cell->lab_down()->setText(platform::jsonText(*summary, "msgStr"));
  cell->showUnread(unreadOf(*summary));
  cell->imgView_left()->setContentMode(platform::ContentMode::ScaleToFill);
  cell->imgView_left()->setClipsToBounds(true);
  cell->imgView_left()->setImageWithURL(
      IMFMDBTool::instance().queryUserHeadImg(platform::jsonText(*summary, "userId")),
      platform::Image::named(kPlaceholderImage));
  return cell;
}

bool HomeVC_third::canEditRow(platform::TableView&, const platform::IndexPath& path) {
  return summaryAt(path.row) != nullptr;
}

void HomeVC_third::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle,
                                      const platform::IndexPath& path) {
  const Json* summary = summaryAt(path.row);
  if (!summary) return;
  IMFMDBTool::instance().deleteUserMsgDetailWithUserID(platform::jsonText(*summary, "userId"),
                                                       imId());
  refreshAndReloadUIData();
}

double HomeVC_third::heightForRow(platform::TableView&, const platform::IndexPath&) {
  return kRowHeight;
}

void HomeVC_third::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                   const platform::IndexPath&) {
  cell.setBackgroundColor(platform::Color::whiteColor());
  cell.setClipsToBounds(true);
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void HomeVC_third::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  const Json* summary = summaryAt(path.row);
  if (!summary) return pushPage(*this, platform::make<ShowMsgListVC>());
  auto chat = platform::make<ChatMsgVC>();
  chat->setPerson(IMFMDBTool::instance().queryFriendInfoWithUserID(
      platform::jsonText(*summary, "userId"), imId()));
  pushPage(*this, chat);
}

}  // namespace varsk
