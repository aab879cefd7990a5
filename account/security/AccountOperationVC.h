#pragma once

#include <memory>
#include <string>
#include <vector>

#include "account/security/AccountCell.h"
#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/JsonFwd.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

namespace varsk {

// The account-security menu of the Mine tab: the message-reminder switch, secure login when the
// service offers it, mobile binding, password change, the wallet and recharge. It asks the
// service for the account's state each time it comes on screen.
class AccountOperationVC : public BaseNavigationViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public AccountCell_delegate,
                           public platform::AlertViewDelegate {
 public:
  static constexpr const char* kTitle = "账号操作";
  static constexpr int kReminderBit = 0x200;
  static constexpr int kSecureLoginBit = 0x400;
  static constexpr int kCloseReminderAlertTag = 1213142;

  // `isBindMobile`: no mobile bound, one bound, not yet known.
  static constexpr int kMobileUnbound = 0;
  static constexpr int kMobileBound = 1;
  static constexpr int kMobileUnknown = 2;
  // `isSaferFlag` while the account's flag set is not yet known.
  static constexpr int kSaferUnknown = 20;

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const std::vector<std::string>& dataAry() const { return dataAry_; }
  int isBindMobile() const { return isBindMobile_; }
  // The account's `SaferFlag`; kSaferUnknown while not yet known.
  int isSaferFlag() const { return isSaferFlag_; }
  int isShowSecurityFlag() const { return isShowSecurityFlag_; }
  const std::string& mobile() const { return mobile_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void checkShowSerurity();
  void checkIsBindMobile();
  // Switches the message reminder (the menu's only use: set 512, type 2); nothing for another
  // type, and the request always carries set 512.
  void openOrCloseEmergencyWithSet(int set, int to, int type);

  void accountCellDelegateMethodWithCell(AccountCell& cell, bool status) override;
  void alertViewClickedButton(platform::AlertView& alert, int index) override;

  int numberOfSections(platform::TableView&) override;
  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
  double heightForHeader(platform::TableView&, int section) override;
  double heightForFooter(platform::TableView&, int section) override;
  std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath& path) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

 private:
  // The "AwardType" reply: the secure-login section comes once the service offers it.
  void offerSecureLogin(const platform::Json& content, bool ok);
  // The title of a row, from `dataAry`.
  const std::string& titleAt(const platform::IndexPath& path) const;
  // The message-reminder switch as it shows now, if its row is built.
  std::shared_ptr<platform::Switch> reminderSwitch();
  void sendReminder(int to);

  std::shared_ptr<platform::TableView> tableView_;
  std::vector<std::string> dataAry_;
  int isBindMobile_ = kMobileUnknown;
  int isSaferFlag_ = kSaferUnknown;
  int isShowSecurityFlag_ = 0;
  std::string mobile_;
};

}  // namespace varsk
