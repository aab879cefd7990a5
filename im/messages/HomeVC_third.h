#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "im/IMReplyWait.h"
#include "im/IMStatusDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/TableView.h"

namespace varsk {

// "消息": the IM home. Lists the account's conversations with their unread counts, led by the
// entry to the friend-request notices when there are any; opens the friend list (left bar
// button) and adding a friend (right bar button). Showing it starts the IM client when the IM
// login record exists and makes it the IM client's status delegate.
class HomeVC_third : public BaseNavigationViewController,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate,
                     public IMStatusDelegate {
 public:
  static constexpr const char* kTitle = "消息";
  static constexpr const char* kConnectingTitle = "连接中...";
  static constexpr const char* kNoticesTitle = "消息通知";
  static constexpr const char* kNoticesImage = "mytabcell5.png";
  static constexpr const char* kFriendsImage = "imfriend";
  static constexpr const char* kAddFriendImage = "imaddfriend.png";
  static constexpr const char* kPlaceholderImage = "chat_person.png";
  static constexpr const char* kNotConnectedText = "IM未连接，请重新登录";
  // Why the list is empty when the store could not be opened for a full disk.
  static constexpr const char* kUnreadableText = "消息记录读取失败，请清理手机存储空间!";
  static constexpr double kRowHeight = 50;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void startSocket();
  void refreshAndReloadUIData();
  void statusForIM(int code, const std::optional<Bytes>& data,
                   const std::optional<std::string>& otherStr) override;
  // 1: no IM login record; 2: the IM session is gone.
  void loginUIWithType(int type);
  void loginAction();
  void leftBtnAction(platform::BarButtonItem& sender) override;
  void rightBtnAction(platform::BarButtonItem& sender) override;

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  bool canEditRow(platform::TableView&, const platform::IndexPath& path) override;
  void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle,
                          const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override;
  double heightForHeader(platform::TableView&, int) override { return 20; }
  double heightForFooter(platform::TableView&, int) override { return 20; }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  const std::vector<platform::Json>& dataAry() const { return dataAry_; }
  int alertMsgNum() const { return alertMsgNum_; }
  int alertMsgNum2() const { return alertMsgNum2_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const IMReplyWait& replyWait() const { return replyWait_; }

 private:
  bool hasNoticesRow() const { return alertMsgNum2_ != 0; }
  // The conversation of a row, or none for the notices row.
  const platform::Json* summaryAt(int row) const;
  static std::string imId();
  // The list as the new file holds it, when it shows one.
  void storeSalvaged();

  std::vector<platform::Json> dataAry_;
  int alertMsgNum_ = 0;
  int alertMsgNum2_ = 0;
  std::shared_ptr<platform::TableView> tableView_;
  IMReplyWait replyWait_;
  // A damaged store salvaged: the list is read again from the new file.
  platform::Subscription salvageObserver_;
};

}  // namespace varsk
