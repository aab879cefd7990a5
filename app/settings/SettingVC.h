#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"

namespace varsk {

// The settings page of the Mine tab: feedback, questions, clearing the cache, about; and, while
// the player is logged in, the logout, which undoes what a login set up.
class SettingVC : public BaseNavigationViewController,
                  public platform::TableViewDataSource,
                  public platform::TableViewDelegate,
                  public platform::AlertViewDelegate {
 public:
  static constexpr const char* kCleaningText = "正在清理缓存...";
  // printf form of the toast after the measurement, in megabytes.
  static constexpr const char* kCleanedFormat = "共清理缓存:%0.2f M";
  static constexpr const char* kLogoutTitle = "退出登录";

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  // Four entries, each {"img": picture name, "txt": title}; index = group * 2 + row.
  const platform::Json& dataAry() const { return dataAry_; }

  void viewDidLoad() override;
  void createTableView();

  int numberOfSections(platform::TableView&) override { return 2; }
  int numberOfRows(platform::TableView&, int) override { return 2; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 50; }
  double heightForHeader(platform::TableView&, int section) override;
  double heightForFooter(platform::TableView&, int section) override;
  std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath& path) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  void loginOutBtnClick(platform::Control& sender);
  void alertViewClickedButton(platform::AlertView& alert, int index) override;
  // "RemoveDevice" without a spinner; its answer is not read.
  void deleteToken();

  // Megabytes of the regular files below the folder (0 when it is missing or empty).
  static double fileSizeWithPath(const std::string& path);
  // Removes every file below the folder and keeps the folders.
  static void clearFileWithPath(const std::string& path);

 private:
  void clearCache();
  void loginOut();

  std::shared_ptr<platform::TableView> tableView_;
  platform::Json dataAry_ = platform::Json::array();
};

}  // namespace varsk
