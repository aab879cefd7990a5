#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/TableView.h"

namespace varsk {

// The wallet: the balances of the platform currency and of the points, asked for once; the
// currency row opens recharge.
class AccountOperationVC_query : public BaseNavigationViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
 public:
  static constexpr const char* kTitle = "钱包";
  // What a balance the reply leaves out shows.
  static constexpr const char* kNoBalanceText = "--";

  // Made only after a good reply.
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  // The currency balance, then the points balance.
  const std::vector<std::string>& dataAry() const { return dataAry_; }

  void viewDidLoad() override;
  void getUserInfo();
  void createTableView();

  int numberOfRows(platform::TableView&, int) override { return 2; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath& path) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

 private:
  std::shared_ptr<platform::TableView> tableView_;
  std::vector<std::string> dataAry_;
};

}  // namespace varsk
