#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace varsk {

// "线下活动": the offline activities of the player's city, ten a page, with pull-to-refresh
// and load-more. When the city has none the service sends others and a red header says so.
class ActivityListVC : public BaseNavigationViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate {
 public:
  static constexpr const char* kTitle = "线下活动";
  static constexpr const char* kDefaultCity = "上海市";
  static constexpr const char* kOtherCitiesText = "您所在的城市暂无活动，推荐您看看其它城市的活动";
  static constexpr const char* kEarlierText = "当前暂无活动，看看以前的活动吧！";
  static constexpr int kPageSize = 10;

  void viewDidLoad() override;

  void createTableView();
  void createRefresh();
  void getServerDataWithPageIndex(int page);
  void createTableViewHeadView(const std::string& text);

  const platform::Json& dataAry() const { return dataAry_; }
  int page_num() const { return page_num_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<platform::Label>& tabHeadLab() const { return tabHeadLab_; }

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

 private:
  void refreshFirstPage();
  void loadNextPage();
  void handlePage(const platform::Json& content, bool ok, int page);
  void handleFailure(int page);

  platform::Json dataAry_ = platform::Json::array();
  int page_num_ = 1;
  std::shared_ptr<platform::TableView> tableView_;
  std::shared_ptr<platform::Label> tabHeadLab_;
  // Bumped by every first-page request: replies asked for before it no longer belong to the
  // list and are dropped rather than mixed into the fresh one.
  std::uint64_t generation_ = 0;
};

}  // namespace varsk
