/*
 * Runs the add-friend screen. The search bar sends a nickname search to the IM client, and the
 * answers arrive through statusForIM: kSearchBuilt empties the list and shows a wait over the
 * window, and each kSearchAnswered adds a name with its data and hides the wait. Tapping a row
 * asks for confirmation in an alert whose tag carries the row. Confirming sends that row's data as
 * a friend request, and the outcome is shown later as a toast. dataAry_ and dataAddAry_ are only
 * appended together or cleared together.
 */
#include "im/friends/AddFriendVC.h"

#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/ListSearch.h"
#include "im/IMDravTool.h"
#include "im/friends/FriendSearchPage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

constexpr const char* kBackImage = "back.png";

}  // namespace

void AddFriendVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  clearResults();

  searchBar_ = makeFriendSearchBar(
      std::static_pointer_cast<platform::SearchBarDelegate>(sharedAs<AddFriendVC>()), kPlaceholder);
  view()->addSubview(searchBar_);

  tableView_ = makeFriendTable(view()->bounds(), kRowHeight);
  tableView_->setDataSource(sharedAs<AddFriendVC>());
  tableView_->setDelegate(sharedAs<AddFriendVC>());
  view()->addSubview(tableView_);

  // From here on, statusForIM receives the IM client's reports.
  IMDravTool::sharedInstance().setStatusIMDelegate(
      std::static_pointer_cast<IMStatusDelegate>(sharedAs<AddFriendVC>()));
}

void AddFriendVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  searchBar_->resignFirstResponder();
}

void AddFriendVC::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  searchBar_->resignFirstResponder();
}

void AddFriendVC::clearResults() {
  dataAry_.clear();
  dataAddAry_.clear();
}

void AddFriendVC::statusForIM(int code, const std::optional<Bytes>& data,
                              const std::optional<std::string>& otherStr) {
  switch (code) {
    case imstatus::kLookupStarted:
    case imstatus::kLoggedInElsewhere:
      if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
      break;
    case imstatus::kFriendListStored:
    case imstatus::kNoFriends:
      tableView_->reloadData();
      break;
    case imstatus::kSearchBuilt:
      clearResults();
      tableView_->reloadData();
      // Shown before any answer, the wait hides again with the first kSearchAnswered.
      replyWait_.showOverWindow();
      break;
    case imstatus::kSearchAnswered:
      // A missing or empty name adds no row, but the table still reloads and the wait still hides.
      if (otherStr && !otherStr->empty()) {
        dataAry_.push_back(*otherStr);
        // Missing data is stored as empty Bytes, so both vectors keep the same length.
        dataAddAry_.push_back(data.value_or(Bytes()));
      }
      tableView_->reloadData();
      replyWait_.hideOverWindow();
      break;
    case imstatus::kAlreadyFriends:
    case imstatus::kFriendRequestBuilt:
      // Both reports show the text that came with them, or an empty toast if there is none.
      ToolForCoding::showHUD(otherStr.value_or(""), *view());
      break;
    case imstatus::kFriendRequestResult:
      // Later on the loop: the screen keeps answering in the meantime.
      platform::dispatchAfter(kResultDelay,
                              platform::weakCall(sharedAs<AddFriendVC>(), &AddFriendVC::showResult,
                                                 otherStr.value_or("")));
      break;
    default:
      break;
  }
}

void AddFriendVC::showResult(const std::string& text) { ToolForCoding::showHUD(text, *view()); }

int AddFriendVC::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size());
}

std::shared_ptr<platform::TableViewCell> AddFriendVC::cellForRow(platform::TableView& table,
                                                                 const platform::IndexPath& path) {
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  if (!cell)
    cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                   kCellIdentifier);
  cell->imageView()->setImage(platform::Image::named(kPersonImage));
  // The row count is dataAry_'s size, so the at() check holds for every row the table asks for.
  cell->textLabel()->setText(dataAry_.at(static_cast<std::size_t>(path.row)));
  return cell;
}

void AddFriendVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                  const platform::IndexPath&) {
  // The person icon is scaled to 0.35 of its size when the row is shown.
  cell.imageView()->setTransform(platform::AffineTransform::scale(kImageScale, kImageScale));
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::clear());
}

void AddFriendVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  auto alert = std::make_shared<platform::AlertView>(
      kAskTitle, kAskMessage,
      std::static_pointer_cast<platform::AlertViewDelegate>(sharedAs<AddFriendVC>()), "取消",
      std::vector<std::string>{"确定"});
  // The tag carries the row, so row 3 gets 888664.
  alert->setTag(kAskTagBase + path.row);
  alert->show();
}

void AddFriendVC::alertViewClickedButton(platform::AlertView& alert, int index) {
  // Any button index other than 1 does nothing.
  if (index != 1) return;
  const int row = alert.tag() - kAskTagBase;
  // The list may have been cleared or replaced while the alert was up, so a row beyond dataAddAry_
  // is ignored.
  if (row < 0 || row >= static_cast<int>(dataAddAry_.size())) return;
  // Only a not-connected result is handled here; any other outcome arrives as a status report.
  if (IMDravTool::sharedInstance().addFriendActionWithData(
          dataAddAry_[static_cast<std::size_t>(row)]) == IMSendResult::NotConnected)
    ToolForCoding::showHUD(kIMNotConnectedText, *view());
}

void AddFriendVC::searchBarTextDidBeginEditing(platform::SearchBar& bar) {
  showListSearchCancel(bar);
  // The cancel button's title takes the accent color while editing.
  bar.cancelButton()->setTitleColor(Skin::accent(true), platform::kControlStateNormal);
}

void AddFriendVC::searchBarSearchButtonClicked(platform::SearchBar& bar) {
  bar.resignFirstResponder();
  hideListSearchCancel(bar);
  // The bar's text is sent exactly as it stands; the results come back as kSearchBuilt and
  // kSearchAnswered reports.
  if (IMDravTool::sharedInstance().searchFriendInfoWithUserName(bar.text()) ==
      IMSendResult::NotConnected)
    ToolForCoding::showHUD(kIMNotConnectedText, *view());
}

void AddFriendVC::searchBarCancelButtonClicked(platform::SearchBar& bar) {
  // The text is cleared, but the list shown is kept.
  bar.setText("");
  bar.resignFirstResponder();
  hideListSearchCancel(bar);
}

void AddFriendVC::searchBarTextDidEndEditing(platform::SearchBar& bar) {
  bar.resignFirstResponder();
  hideListSearchCancel(bar);
  // Leaving the bar with no text empties the results and the table.
  if (bar.text().empty()) {
    clearResults();
    tableView_->reloadData();
  }
}

}  // namespace varsk
