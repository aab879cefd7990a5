#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
struct Notification;
}

namespace varsk {

// The Mine tab's root: the entries to the personal pages, and the unread count of personal
// messages that the poll reports, on the "系统信息" entry and on the tab's badge.
class HomeVC_fourth : public platform::ViewController,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate {
 public:
  static constexpr int kMineTabIndex = 3;

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const platform::Json& dataAry() const { return dataAry_; }
  int red_num() const { return red_num_; }
  const std::string& personMsgID() const { return personMsgID_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfSections(platform::TableView&) override { return 3; }
  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 45; }
  double heightForHeader(platform::TableView&, int section) override;
  double heightForFooter(platform::TableView&, int section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  void loginAction();
  void persionMsgNotification(const platform::Notification& notification);
  void loginOutNotification(const platform::Notification& notification);

 private:
  void removeTabBadge();

  std::shared_ptr<platform::TableView> tableView_;
  platform::Json dataAry_ = platform::Json::array();
  int red_num_ = 0;
  std::string personMsgID_ = "0";
  platform::Subscription personMsgObserver_, loginOutObserver_;
};

}  // namespace varsk
