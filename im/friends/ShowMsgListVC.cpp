/*
 * Lists the IM account's friend-request notices from the store and lets the player answer open
 * requests. refreshAlertMsgUIData reloads dataAry_ from the store, and IM statuses trigger reloads
 * or hints. A tap on an open request saves its data and notice in tmpData_ and tmpBean_, then
 * shows the agree-or-refuse alert. The alert's answer is sent to the IM client and the notice is
 * written back to the store. Drawing any row that is not an open request also writes that notice
 * back to the store.
 */
#include "im/friends/ShowMsgListVC.h"

#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/ChatCell_msg.h"
#include "im/IMDravTool.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

constexpr const char* kBackImage = "back.png";
constexpr double kTopBars = 64;
// "点击验证": four characters, starting six before the end of a request's text.
constexpr std::size_t kHighlightFromEnd = 6;
constexpr std::size_t kHighlightLength = 4;

}  // namespace

// Message type "1" with read tag "0". A missing field never matches, since an empty optional does
// not equal a set one.
bool ShowMsgListVC::isOpenRequest(const AlertMsgBean& notice) {
  return notice.msgType == std::optional<std::string>("1") &&
         notice.readTag == std::optional<std::string>("0");
}

const AlertMsgBean* ShowMsgListVC::noticeAt(const platform::IndexPath& path) const {
  const auto row = static_cast<std::size_t>(path.row);
  // Negative rows and rows past the end both give nullptr.
  return path.row >= 0 && row < dataAry_.size() ? &dataAry_[row] : nullptr;
}

void ShowMsgListVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  accountDic_ = platform::UserDefaults::standard().dictionary(SessionRecords::kImSession);
  dataAry_.clear();
  const platform::Rect bounds = view()->bounds();
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, bounds.size.width, bounds.size.height - kTopBars),
      platform::TableViewStyle::Plain);
  tableView_->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableView_->setDataSource(sharedAs<ShowMsgListVC>());
  tableView_->setDelegate(sharedAs<ShowMsgListVC>());
  view()->addSubview(tableView_);
  IMDravTool::sharedInstance().setStatusIMDelegate(
      std::static_pointer_cast<IMStatusDelegate>(sharedAs<ShowMsgListVC>()));
  // Fills the list once at load; afterwards only statuses and answers refill it.
  refreshAlertMsgUIData();
}

void ShowMsgListVC::refreshAlertMsgUIData() {
  // Replaces the whole list with the account's notices from the store, in the store's order.
  dataAry_ = IMFMDBTool::instance().queryAllAlertMsgWithMyId(platform::jsonText(accountDic_, "id"));
  tableView_->reloadData();
}

void ShowMsgListVC::statusForIM(int code, const std::optional<Bytes>&,
                                const std::optional<std::string>& otherStr) {
  switch (code) {
    case imstatus::kLookupStarted:
    case imstatus::kLoggedInElsewhere:
      if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
      break;
    case imstatus::kFriendListStored:
    case imstatus::kNoFriends:
      // Reloads the table from the notices already held, without querying the store.
      tableView_->reloadData();
      break;
    case imstatus::kFriendRequestBuilt:
      ToolForCoding::showHUD(otherStr.value_or(""), *view());
      break;
    case imstatus::kFriendRequestResult:
    case imstatus::kFriendRequestReceived:
    case imstatus::kDeletedByFriend:
      refreshAlertMsgUIData();
      break;
    default:
      break;
  }
}

int ShowMsgListVC::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size());
}

std::shared_ptr<platform::TableViewCell> ShowMsgListVC::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ChatCell_msg>(table.dequeueReusableCell(kCellIdentifier));
  if (!cell)
    cell = platform::make<ChatCell_msg>(platform::TableViewCellStyle::Default, kCellIdentifier);
  const AlertMsgBean* shown = noticeAt(path);
  // A row past the notices gets the reused or new cell with nothing set.
  if (!shown) return cell;
  const AlertMsgBean& notice = *shown;
  const std::string reason = notice.msgReason.value_or("");
  if (isOpenRequest(notice)) {
    platform::AttributedString text(reason);
    if (text.length() >= kHighlightFromEnd) {
      platform::TextAttributes red;
      red.foregroundColor = platform::Color::red();
      text.addAttributes(red, text.length() - kHighlightFromEnd, kHighlightLength);
    }
    cell->lab_top()->setAttributedText(std::move(text));
  } else {
    cell->lab_top()->setText(reason);
    // Every notice other than an open request is written back to the store whenever its row is
    // drawn.
    IMFMDBTool::instance().updateAlertMsg(notice);
  }
  cell->refreshCellWithString(reason);
  // A missing time reads as "0", and a value jsonInteger cannot read gives 0.
  const double time = static_cast<double>(
      platform::jsonInteger(platform::Json(notice.msgTime.value_or("0"))).value_or(0));
  cell->lab_bottom()->setText(
      platform::DateFormatter::withStyles(platform::DateFormatter::Style::Short,
                                          platform::DateFormatter::Style::Short)
          .format(time));
  return cell;
}

double ShowMsgListVC::heightForRow(platform::TableView&, const platform::IndexPath& path) {
  const AlertMsgBean* notice = noticeAt(path);
  const std::string reason = notice ? notice->msgReason.value_or("") : std::string();
  // The reason's height when set 240 points wide, plus fixed padding. A row with no notice is
  // sized as empty text.
  return ChatCell_msg::textHeight(reason, kTextWidth) + ChatCell_msg::kRowPadding;
}

void ShowMsgListVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                    const platform::IndexPath&) {
  cell.setBackgroundColor(platform::Color::clear());
  cell.setClipsToBounds(true);
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void ShowMsgListVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  const AlertMsgBean* notice = noticeAt(path);
  // Only open requests open the answer alert; any other tap just deselects the row.
  if (!notice || !isOpenRequest(*notice)) return;
  // Saved before the alert shows, because the alert's callback receives no notice and reads these
  // instead.
  tmpData_ = notice->userData;
  tmpBean_ = *notice;
  returnToUserReqWithName(notice->userName.value_or(""));
}

void ShowMsgListVC::returnToUserReqWithName(const std::string& name) {
  auto alert = std::make_shared<platform::AlertView>(
      kAnswerTitle, name + "请求添加你为好友",
      std::static_pointer_cast<platform::AlertViewDelegate>(sharedAs<ShowMsgListVC>()),
      kRefuseButton, std::vector<std::string>{kAgreeButton});
  alert->show();
}

void ShowMsgListVC::alertViewClickedButton(platform::AlertView&, int index) {
  // 0 agrees, 1 refuses: the reverse of the buttons' order.
  const IMSendResult sent = IMDravTool::sharedInstance().addedFriendReturnWithData(
      tmpData_.value_or(Bytes()), index == 1 ? 0 : 1);
  // An answer that could not go out leaves the request open for another try.
  if (sent == IMSendResult::NotConnected) {
    ToolForCoding::showHUD(kIMNotConnectedText, *view());
    return;
  }
  // Writes the answered notice back to the store and reloads the list.
  IMFMDBTool::instance().updateAlertMsg(tmpBean_);
  refreshAlertMsgUIData();
}

}  // namespace varsk
