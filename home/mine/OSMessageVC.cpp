/*
 * Lists the player's system messages, newest first, paging downward by message id. Each time the
 * list appears, it stores personMsgID_ as the start id, raises generation_ and asks for a first
 * page that replaces the list. A refresh footer then asks for each further page below the oldest
 * id received. Replies from an earlier opening are dropped by comparing generations. Each page
 * also records operation notices in FMDBTool and posts an emergency notification for confirmation
 * notices that are still open and not yet recorded. The table draws each row from the notice text
 * held as a JSON string inside the message's "msg".
 */
#include "home/mine/OSMessageVC.h"

#include "app/database/FMDBTool.h"
#include "app/kit/Analytics.h"
#include "app/kit/Notifications.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/ChatCell_msg.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshFooter.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kBackImage = "back.png";
constexpr const char* kTimeZone = "Asia/Shanghai";
// A page this long means more may follow.
constexpr std::size_t kFullPage = 10;
// The width the notices are set in: the bubble's inside on a 320-point row.
constexpr double kTextWidth = 240;

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// A number or a text of one, as the service sends either.
long long integerOf(const Json& dict, const char* key) {
  // A missing key, or text that is not a number, gives 0.
  return platform::jsonInteger(dict, key).value_or(0);
}

std::string noticeText(const Json& message) {
  auto inner = OSMessageVC::innerMessage(message);
  // A message without a readable inner notice shows as an empty row.
  return inner ? platform::jsonText(*inner, "msg") : std::string();
}

}  // namespace

std::optional<Json> OSMessageVC::innerMessage(const Json& message) {
  // "msg" holds JSON as text. Anything that is not text, or that does not parse to an object,
  // gives no inner message.
  if (!message.is_object() || !message.contains("msg") || !message["msg"].is_string())
    return std::nullopt;
  auto parsed = ToolForCoding::jsonStrToObject(message["msg"].get_ref<const std::string&>());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

bool OSMessageVC::isOpen(const Json& message, const Json& inner, double now) {
  // For example, a date of 1000 with an opttimeout of 600 stays open while now is below 1600 +
  // kOpenGraceSeconds. Missing fields count as 0.
  const long long until =
      integerOf(message, "date") + integerOf(inner, "opttimeout") + kOpenGraceSeconds;
  return now < static_cast<double>(until);
}

long long OSMessageVC::userId() {
  // With no stored information, the id is 0. Records are then kept under 0.
  return integerOf(defaults().dictionary(SessionRecords::kBaseInfo), "UserId");
}

void OSMessageVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  // Starts empty so the table shows no rows before any reply.
  dataAry_ = Json::array();
  createTableView();
  trackEvent("dravOSMessage", "查看系统消息");
}

void OSMessageVC::createTableView() {
  // The table's height leaves out the status bar and the navigation bar.
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, platform::Device::screenWidth(),
                     platform::Device::screenHeight() - platform::NavigationBar::kStatusBarHeight -
                         platform::NavigationBar::kHeight),
      platform::TableViewStyle::Plain);
  tableView_->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableView_->setDataSource(sharedAs<OSMessageVC>());
  tableView_->setDelegate(sharedAs<OSMessageVC>());
  view()->addSubview(tableView_);
}

void OSMessageVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // Logged out, nothing is asked for and the rows stay as they were.
  if (!SessionRecords::hasUserInfo()) return;
  const std::string idText = personMsgID_;
  defaults().set(SessionRecords::kPersonMsgID, idText);
  defaults().synchronize();
  // The stored text is read as a number. Text that is not a number gives 0, which GetPersonMsgList
  // treats as nothing to ask for.
  maxId_ = static_cast<std::int32_t>(platform::jsonInteger(Json(idText)).value_or(0));
  // Any reply still pending from an earlier appearance now has an old generation and is ignored.
  ++generation_;
  nextIsFirstPage_ = true;
  GetPersonMsgList();
  // The first page is requested before the footer exists, so its reply may find no footer.
  loadMoreDataFromServer();
}

void OSMessageVC::loadMoreDataFromServer() {
  tableView_->setFooter(std::make_shared<platform::RefreshFooter>(
      platform::weakCall(sharedAs<OSMessageVC>(), &OSMessageVC::GetPersonMsgList)));
}

void OSMessageVC::GetPersonMsgList() {
  // Reached when the start id is 0, or when the oldest message received had id 1.
  if (maxId_ == 0) {
    tableView_->reloadData();
    ToolForCoding::showHUD(kNothingToAskText, *view());
    // Asked for by the footer: there is nothing below to load.
    if (auto footer = tableView_->footer(); footer && footer->isRefreshing())
      footer->endRefreshingWithNoMoreData();
    return;
  }
  // Only the first request after an appearance replaces the rows; later pages are appended.
  const bool firstPage = nextIsFirstPage_;
  nextIsFirstPage_ = false;
  const std::uint64_t generation = generation_;
  auto self = sharedAs<OSMessageVC>();
  AFNetWorkTool::sharedClient().GetPersonMsgWithId(
      maxId_,
      [self, generation, firstPage](const Json& content, bool ok) {
        self->handlePage(content, ok, generation, firstPage);
      },
      [self, generation](const std::string&) {
        // Failures of stale requests are ignored entirely.
        if (generation != self->generation_) return;
        if (auto footer = self->tableView_->footer()) footer->endRefreshingWithNoMoreData();
        ToolForCoding::showHUD(kFailureText, *self->view());
      },
      true);
}

void OSMessageVC::handlePage(const Json& content, bool ok, std::uint64_t generation,
                             bool firstPage) {
  // A page asked for before the list was opened again would repeat what the newest page brings.
  if (generation != generation_) return;
  auto footer = tableView_->footer();
  if (!ok) {
    if (footer) footer->endRefreshingWithNoMoreData();
    return;
  }
  // A reply without a "msgs" array counts as an empty page.
  const Json msgs = content.is_object() && content.contains("msgs") && content["msgs"].is_array()
                        ? content["msgs"]
                        : Json::array();
  // Below the oldest id received; an empty page leaves nothing below to ask for.
  const long long oldest = msgs.empty() ? 0 : integerOf(msgs.back(), "mid");
  // For example, a page with mids 50 down to 41 makes the next request start at 40.
  maxId_ = static_cast<std::int32_t>(oldest - 1);
  if (firstPage) dataAry_ = Json::array();
  for (const auto& message : msgs) dataAry_.push_back(message);
  tableView_->reloadData();
  if (footer) {
    // A page of 10 or more messages may have more after it. A shorter page ends paging.
    if (msgs.size() >= kFullPage)
      footer->endRefreshing();
    else
      footer->endRefreshingWithNoMoreData();
  }
  // Only the messages of this page are checked, not the whole list.
  checkNotificationWithAry(msgs);
}

void OSMessageVC::checkNotificationWithAry(const Json& msgs) {
  auto& store = FMDBTool::instance();
  for (const auto& message : msgs) {
    const long long kind = integerOf(message, "subType");
    if (kind == kOperationRecordType) {
      auto inner = innerMessage(message);
      if (!inner) continue;
      const long long opid = integerOf(*inner, "optid");
      // Each optid is recorded once per user. A recorded optid stops raiseIfOpen for the same
      // operation.
      if (store.queryNotificationWithUId(userId(), opid) == 0)
        store.addNotification(userId(), opid);
    } else if (kind == kConfirmationType) {
      raiseIfOpen(message);
    }
  }
}

void OSMessageVC::raiseIfOpen(const Json& message) {
  auto inner = innerMessage(message);
  if (!inner) return;
  // An operation already recorded is not raised again.
  if (FMDBTool::instance().queryNotificationWithUId(userId(), integerOf(*inner, "optid")) != 0)
    return;
  if (!isOpen(message, *inner, platform::RunLoop::main().now())) return;
  // Listeners receive the inner notice, not the whole message.
  platform::NotificationCenter::defaultCenter().post(notifications::kEmergency, *inner);
}

int OSMessageVC::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size());
}

std::shared_ptr<platform::TableViewCell> OSMessageVC::cellForRow(platform::TableView& table,
                                                                 const platform::IndexPath& path) {
  // Reuses a cell of this identifier if one is free, and makes a new one otherwise.
  auto cell = std::dynamic_pointer_cast<ChatCell_msg>(table.dequeueReusableCell(kCellIdentifier));
  if (!cell)
    cell = platform::make<ChatCell_msg>(platform::TableViewCellStyle::Default, kCellIdentifier);
  const Json& message = platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row));
  const std::string text = noticeText(message);
  cell->lab_top()->setText(text);
  cell->refreshCellWithString(text);
  // A missing or non-numeric date is formatted as 0.
  const double date =
      platform::jsonDouble(message.is_object() ? message.value("date", Json()) : Json())
          .value_or(0);
  // Short date and time, always shown in the Shanghai time zone, whatever the device's zone.
  cell->lab_bottom()->setText(
      platform::DateFormatter::withStyles(platform::DateFormatter::Style::Short,
                                          platform::DateFormatter::Style::Short, kTimeZone)
          .format(date));
  return cell;
}

double OSMessageVC::heightForRow(platform::TableView&, const platform::IndexPath& path) {
  const std::string text =
      noticeText(platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row)));
  // Uses the same notice text as cellForRow, set at 240 points wide plus the cell's padding, so
  // the row fits its bubble.
  return ChatCell_msg::textHeight(text, kTextWidth) + ChatCell_msg::kRowPadding;
}

void OSMessageVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                  const platform::IndexPath&) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::clear());
  cell.setClipsToBounds(true);
}

void OSMessageVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  const Json& message = platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row));
  // Tapping a confirmation raises it again under the same conditions as when it was loaded; other
  // rows do nothing.
  if (integerOf(message, "subType") == kConfirmationType) raiseIfOpen(message);
}

}  // namespace varsk
