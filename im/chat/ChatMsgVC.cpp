/*
 * Runs the one-to-one chat screen. It builds a background view that holds the message table and
 * the input bar. It lifts that view by the keyboard's height and drops it back when the keyboard
 * goes. It loads the stored conversation page by page through the table's pull-down header, and it
 * reloads the newest page whenever the IM client reports a chat sent, received or receipted.
 * dataAry_ is the list every table callback reads, for a cell's content and for its height.
 * page_num_ and canNotRefresh_ are the paging state, and each viewWillAppear resets them before
 * the first load.
 */
#include "im/chat/ChatMsgVC.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "im/IMDravTool.h"
#include "im/IMFMDBTool.h"
#include "im/chat/ChatMsgCell.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TextView.h"
#include "shared/im/IMWire.h"

namespace varsk {

namespace {

constexpr const char* kBackImage = "back.png";
constexpr const char* kFieldImage = "chat_bottom_textfield.png";
constexpr double kTopBars = 64;
// The table leaves room for the bars and the input bar.
constexpr double kTableInset = 108;
constexpr double kInputBarHeight = 44;
constexpr double kDismissDuration = 0.2;
constexpr const char* kTimeFormat = "MM/dd HH:mm";

}  // namespace

std::string ChatMsgVC::titleFor(const Person& person) {
  const std::string name = person.userName.value_or("");
  // Only a userStatus of exactly "1" counts as online; an absent or any other value gives the
  // offline suffix.
  return name + (person.userStatus == std::optional<std::string>("1") ? " - 在线" : " - 离线");
}

std::string ChatMsgVC::messageText(const ChatBean& message) {
  // A message without content data shows empty text, which measures as a one-line row of 80.
  if (!message.msgContentData) return {};
  const Bytes& data = *message.msgContentData;
  // The buffer's last unit stays the terminator: at most 511 units are read.
  const std::size_t size = std::min(data.size(), kTextBufferBytes - 2);
  // For example, 2000 bytes of data pass only their first 1022 bytes, while 40 bytes pass all 40.
  return readUtf16Field(data.data(), size);
}

double ChatMsgVC::rowHeightForText(const std::string& text) {
  platform::TextView measure;
  measure.setFont(platform::Font::system(ChatMsgCell::kFontSize));
  measure.setText(text);
  // The text is first measured unwrapped, 40 points high. Anything narrower than the 208-point
  // text width fits one line; otherwise the height wrapped at 208 is used, so a wrapped height of
  // 54 gives a row of 97.
  const double oneLine = measure.sizeThatFits({std::numeric_limits<double>::max(), 40}).width;
  if (oneLine < ChatMsgCell::kTextWidth) return kOneLineRowHeight;
  return measure.sizeThatFits({ChatMsgCell::kTextWidth, std::numeric_limits<double>::max()})
             .height +
         kRowPadding;
}

// accountDic_ is read in viewDidLoad, so before the view loads this reads the default-constructed
// Json.
std::string ChatMsgVC::myId() const { return platform::jsonText(accountDic_, "id"); }

void ChatMsgVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  // person_ must already be set here, since the title is built from it.
  navigationItem()->setTitle(titleFor(person_));
  setLeftBtnWithImgName(kBackImage);
  accountDic_ = platform::UserDefaults::standard().dictionary(SessionRecords::kImSession);
  dataAry_.clear();

  const double screenWidth = platform::Device::screenWidth();
  const double screenHeight = platform::Device::screenHeight();
  const platform::Rect bounds = view()->bounds();
  // Everything that moves with the keyboard is placed in bgView_; the keyboard handlers transform
  // only this view.
  bgView_ = platform::make<platform::View>(
      platform::Rect(0, 0, bounds.size.width, bounds.size.height - kTopBars));
  view()->addSubview(bgView_);

  // On a 667-point screen the table spans 0 to 559, and the input bar below starts at 559 and ends
  // at 603.
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, screenWidth, screenHeight - kTableInset));
  tableView_->setBackgroundColor(platform::Color::whiteColor());
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableView_->setAllowsSelection(false);
  tableView_->setDataSource(sharedAs<ChatMsgVC>());
  tableView_->setDelegate(sharedAs<ChatMsgVC>());
  bgView_->addSubview(tableView_);

  auto inputBar = platform::make<platform::View>(
      platform::Rect(0, screenHeight - kTableInset, screenWidth, kInputBarHeight));
  inputBar->setBackgroundColor(platform::Color::rgb(53, 58, 64));
  bgView_->addSubview(inputBar);

  sendButton_ = platform::make<platform::Button>(platform::Rect(screenWidth - 70, 2, 65, 40));
  sendButton_->setTitle(kSendTitle);
  sendButton_->setTitleColor(platform::Color::whiteColor());
  sendButton_->titleLabel()->setFont(platform::Font::boldSystem(17));
  sendButton_->setBackgroundColor(platform::Color::clear());
  sendButton_->setShowsTouchWhenHighlighted(true);
  sendButton_->addTarget(platform::kControlEventTouchUpInside,
                         platform::weakCall(sharedAs<ChatMsgVC>(), &ChatMsgVC::sendAction));
  inputBar->addSubview(sendButton_);

  msgField_ = platform::make<platform::TextField>(platform::Rect(15, 2, screenWidth - 85, 40));
  ToolForCoding::initWithTextField(*msgField_, "", 15, platform::Color::black(), false);
  const auto field = platform::Image::named(kFieldImage);
  // The left cap is half the image width, truncated, so the field background stretches from its
  // middle.
  msgField_->setBackground(field->stretchableImage(std::trunc(field->size().width / 2), 0));
  // The empty 10-point views on both sides pad the text away from the field's edges.
  msgField_->setLeftView(platform::make<platform::View>(platform::Rect(0, 0, 10, 40)));
  msgField_->setLeftViewMode(platform::TextFieldViewMode::Always);
  msgField_->setRightView(platform::make<platform::View>(platform::Rect(0, 0, 10, 40)));
  msgField_->setRightViewMode(platform::TextFieldViewMode::Always);
  msgField_->setClearButtonMode(platform::TextFieldViewMode::Never);
  // The Send return key ends in textFieldShouldReturn, which sends just as the button does.
  msgField_->setReturnKeyType(platform::ReturnKeyType::Send);
  msgField_->setAccessibilityIdentifier(kInputId);
  msgField_->setDelegate(
      std::static_pointer_cast<platform::TextFieldDelegate>(sharedAs<ChatMsgVC>()));
  inputBar->addSubview(msgField_);

  auto& center = platform::NotificationCenter::defaultCenter();
  auto self = sharedAs<ChatMsgVC>();
  // Will-show and will-change-frame both go to keyboardWillShow, so a keyboard that changes size
  // re-lifts the background by its new height. The subscriptions are kept for the controller's
  // lifetime.
  keyboardObservers_.push_back(
      center.addObserver(platform::kKeyboardWillShowNotification,
                         platform::weakCall(self, &ChatMsgVC::keyboardWillShow)));
  keyboardObservers_.push_back(
      center.addObserver(platform::kKeyboardWillChangeFrameNotification,
                         platform::weakCall(self, &ChatMsgVC::keyboardWillShow)));
  keyboardObservers_.push_back(
      center.addObserver(platform::kKeyboardWillHideNotification,
                         platform::weakCall(self, &ChatMsgVC::keyboardWillHide)));

  // From here on, statusForIM receives the IM client's reports.
  IMDravTool::sharedInstance().setStatusIMDelegate(
      std::static_pointer_cast<IMStatusDelegate>(sharedAs<ChatMsgVC>()));
}

void ChatMsgVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  msgField_->resignFirstResponder();
  IMFMDBTool::instance().updateUserDetailMsgStatusWithMyId(myId());
  // A new header replaces the old one on each appearance; its action loads the next older page.
  auto header = std::make_shared<platform::RefreshHeader>(
      platform::weakCall(sharedAs<ChatMsgVC>(), &ChatMsgVC::refreshMsgChatAndReloadUIData));
  header->setTitle(kHeaderIdleText, platform::RefreshState::Idle);
  header->setTitle(kHeaderPullingText, platform::RefreshState::Pulling);
  header->setTitle(kHeaderLoadingText, platform::RefreshState::Refreshing);
  tableView_->setHeader(header);
  page_num_ = 0;
  // A second showing starts again from the newest page rather than stacking it twice.
  dataAry_.clear();
  canNotRefresh_ = false;
  // Starts the header's refresh, whose action loads page 0 from offset 0 and scrolls to the last
  // row.
  header->beginRefreshing();
}

void ChatMsgVC::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  msgField_->resignFirstResponder();
}

void ChatMsgVC::statusForIM(int code, const std::optional<Bytes>&,
                            const std::optional<std::string>&) {
  switch (code) {
    case imstatus::kLookupStarted:
    case imstatus::kLoggedInElsewhere:
      // Both reports leave the chat for the root of the navigation stack, if there is one.
      if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
      break;
    case imstatus::kFriendListStored:
    case imstatus::kNoFriends:
      tableView_->reloadData();
      break;
    case imstatus::kFriendOnlineChanged:
      // The friend is queried again and replaces person_ as a whole, and the title follows the new
      // status.
      person_ =
          IMFMDBTool::instance().queryFriendInfoWithUserID(person_.userID.value_or(""), myId());
      navigationItem()->setTitle(titleFor(person_));
      break;
    case imstatus::kOfflineChatSent:
    case imstatus::kOnlineChatSent:
    case imstatus::kChatReceived:
    case imstatus::kChatReceipt:
      // Sent, received and receipted chats all reload the newest page, which drops any older pages
      // loaded before.
      refreshMsgChatAndReloadUIDataWithType();
      break;
    default:
      break;
  }
}

void ChatMsgVC::refreshMsgChatAndReloadUIData() {
  auto header = tableView_->header();
  // Every exit below ends the header's refreshing, so the spinner never stays up.
  auto endRefreshing = [&header] {
    if (header) header->endRefreshing();
  };
  // Once a short page has been seen, further pulls query nothing.
  if (canNotRefresh_) return endRefreshing();
  auto page = IMFMDBTool::instance().queryAllUserDetailMsgWithMyId(
      myId(), person_.userID.value_or(""), page_num_ * kPageSize);
  if (page.empty()) return endRefreshing();
  // A page of exactly 10 leaves paging open; if the next pull then finds nothing, it stops at the
  // empty check without counting a page.
  if (page.size() < static_cast<std::size_t>(kPageSize)) canNotRefresh_ = true;
  // Each message goes in at the front, so the page ends up above the rows already listed, in
  // reverse query order.
  for (auto& message : page) dataAry_.insert(dataAry_.begin(), std::move(message));
  markShownRead();
  tableView_->reloadData();
  endRefreshing();
  // The first page scrolls to the last row, the newest. Later pages scroll to row 0, where the
  // older messages just landed.
  scrollToRow(page_num_ != 0 ? 0 : static_cast<int>(dataAry_.size()) - 1);
  // The page number advances only after a non-empty page.
  ++page_num_;
}

void ChatMsgVC::refreshMsgChatAndReloadUIDataWithType() {
  // One page has now been loaded from offset 0, so the next pull asks from offset 10.
  page_num_ = 1;
  canNotRefresh_ = false;
  dataAry_.clear();
  for (auto& message :
       IMFMDBTool::instance().queryAllUserDetailMsgWithMyId(myId(), person_.userID.value_or(""), 0))
    dataAry_.insert(dataAry_.begin(), std::move(message));
  markShownRead();
  tableView_->reloadData();
  // The scroll is skipped when the list is empty, since row -1 does not exist.
  if (!dataAry_.empty()) scrollToRow(static_cast<int>(dataAry_.size()) - 1);
}

// Once for the whole list whenever it is loaded, never per drawn row: drawing a row writes
// nothing.
void ChatMsgVC::markShownRead() {
  if (dataAry_.empty()) return;
  // The store gets the id of dataAry_'s first entry, which is the message inserted last.
  IMFMDBTool::instance().updateUserDetailMsgReadWithMyId(myId(), person_.userID.value_or(""),
                                                         dataAry_.front().msgID);
}

void ChatMsgVC::scrollToRow(int row) {
  tableView_->scrollToRow({0, row}, platform::TableViewScrollPosition::Bottom, true);
}

void ChatMsgVC::sendAction(platform::Control&) {
  dismissKeyboard();
  sendMsgToServer();
  // The field is cleared even when sendMsgToServer refused the text as too long.
  msgField_->setText("");
}

bool ChatMsgVC::textFieldShouldReturn(platform::TextField&) {
  dismissKeyboard();
  sendMsgToServer();
  msgField_->setText("");
  return true;
}

void ChatMsgVC::sendMsgToServer() {
  const std::string text = msgField_->text();
  if (text.empty()) return;
  // UTF-16 units are counted, so 150 units pass and 151 are refused with a toast; a character
  // outside the basic plane counts as 2.
  if (platform::utf16Length(text) > kMaxUnits) {
    ToolForCoding::showHUD(kTooLongText, *view());
    return;
  }
  // The list is not updated here; it reloads when the client reports the chat as sent.
  IMDravTool::sharedInstance().queryInfoWithMsgStr(text, person_.userID.value_or(""));
}

void ChatMsgVC::dismissKeyboard() {
  msgField_->resignFirstResponder();
  auto bg = bgView_;
  // Over 0.2 seconds, the background returns to where it was before the keyboard lifted it.
  platform::View::animate(kDismissDuration,
                          [bg] { bg->setTransform(platform::AffineTransform::identity()); });
}

void ChatMsgVC::keyboardWillShow(const platform::Notification& notification) {
  auto info = platform::KeyboardInfo::from(notification);
  // A notification without keyboard info leaves the background where it is.
  if (!info) return;
  auto bg = bgView_;
  const double height = info->frameEnd.size.height;
  platform::View::animate(info->duration, [bg, height] {
    // A keyboard that ends 216 points high moves the background up by 216, which keeps the input
    // bar above it.
    bg->setTransform(platform::AffineTransform::translation(0, -height));
  });
}

void ChatMsgVC::keyboardWillHide(const platform::Notification& notification) {
  auto info = platform::KeyboardInfo::from(notification);
  auto bg = bgView_;
  // Without keyboard info the default keyboard duration is used, and the background is reset all
  // the same.
  platform::View::animate(info ? info->duration : platform::kKeyboardAnimationDuration,
                          [bg] { bg->setTransform(platform::AffineTransform::identity()); });
}

int ChatMsgVC::numberOfRows(platform::TableView&, int) { return static_cast<int>(dataAry_.size()); }

std::shared_ptr<platform::TableViewCell> ChatMsgVC::cellForRow(platform::TableView& table,
                                                               const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<ChatMsgCell>(
      table.dequeueReusableCell(ChatMsgCell::kReuseIdentifier));
  // A new cell is made when none can be reused or the reused one is not a ChatMsgCell.
  if (!cell)
    cell = platform::make<ChatMsgCell>(platform::TableViewCellStyle::Default,
                                       ChatMsgCell::kReuseIdentifier);
  const ChatBean& message = dataAry_[static_cast<std::size_t>(path.row)];
  auto& store = IMFMDBTool::instance();
  const std::string text = messageText(message);
  const bool mine = message.senderTag == ChatMsgCell::kSentByMe;
  // The head image comes from the store: the account's own for its messages, shown on the right,
  // and the friend's on the left.
  const std::string headUrl = store.queryUserHeadImg(mine ? myId() : person_.userID.value_or(""));
  auto& head = mine ? cell->imageView_right() : cell->imageView_left();
  head->setImageWithURL(headUrl, platform::Image::named(kPlaceholderImage));
  // msgTime is parsed as a JSON integer; a missing or non-integer value gives 0.
  const double time = static_cast<double>(
      platform::jsonInteger(platform::Json(message.msgTime.value_or("0"))).value_or(0));
  cell->lab_top()->setText(platform::DateFormatter(kTimeFormat).format(time));
  cell->refreshCellWithString(text, message.senderTag, message.sendStatusTag);
  return cell;
}

double ChatMsgVC::heightForRow(platform::TableView&, const platform::IndexPath& path) {
  // The height is measured from the same text the cell shows, in a new text view on each call.
  return rowHeightForText(messageText(dataAry_[static_cast<std::size_t>(path.row)]));
}

void ChatMsgVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                const platform::IndexPath&) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::clear());
}

// Starting to drag the table dismisses the keyboard.
void ChatMsgVC::scrollViewWillBeginDragging(platform::ScrollView&) { dismissKeyboard(); }

}  // namespace varsk
