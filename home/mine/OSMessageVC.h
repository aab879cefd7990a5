#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

namespace varsk {

// "系统消息": the account's personal messages, newest first, ten a page downward by id. Opening
// it marks everything up to the newest id as read. Operation records met on the way are noted
// as handled on this device; a confirmation request still open and not handled yet is raised
// with "EmergencyNotification" (and again when its row is tapped).
class OSMessageVC : public BaseNavigationViewController,
                    public platform::TableViewDataSource,
                    public platform::TableViewDelegate {
 public:
  static constexpr const char* kTitle = "系统消息";
  static constexpr const char* kCellIdentifier = "ChatCell_msg_ID";
  static constexpr const char* kNothingToAskText = "没有最新消息";
  static constexpr const char* kFailureText = "请求失败，请稍后重试!";
  static constexpr int kConfirmationType = 13;
  static constexpr int kOperationRecordType = 14;
  // Seconds a confirmation stays open beyond its time-out.
  static constexpr long long kOpenGraceSeconds = 15;

  // The newest message id, set by the opener before the push.
  void setPersonMsgID(std::string id) { personMsgID_ = std::move(id); }
  const std::string& personMsgID() const { return personMsgID_; }
  std::int32_t maxId() const { return maxId_; }
  const platform::Json& dataAry() const { return dataAry_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void createTableView();
  // Asks for the page below maxId.
  void GetPersonMsgList();
  // A new load-more footer that asks for the next page.
  void loadMoreDataFromServer();
  void checkNotificationWithAry(const platform::Json& msgs);

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // A message's inner dictionary (its `msg` read as JSON); nothing when `msg` holds none.
  static std::optional<platform::Json> innerMessage(const platform::Json& message);
  // Whether a confirmation request may still be answered at `now` (seconds since 1970).
  static bool isOpen(const platform::Json& message, const platform::Json& inner, double now);

 private:
  void handlePage(const platform::Json& content, bool ok, std::uint64_t generation, bool firstPage);
  // Raises the confirmation unless it has been handled here or has run out.
  void raiseIfOpen(const platform::Json& message);
  static long long userId();

  std::string personMsgID_;
  std::int32_t maxId_ = 0;
  platform::Json dataAry_ = platform::Json::array();
  std::shared_ptr<platform::TableView> tableView_;
  // Bumped by every appearance: a page asked for before it no longer belongs to the list.
  std::uint64_t generation_ = 0;
  // The next request asks for the newest page, which replaces the rows listed.
  bool nextIsFirstPage_ = false;
};

}  // namespace varsk
