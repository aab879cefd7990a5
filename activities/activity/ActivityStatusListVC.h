#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "app/service/AFNetWorkTool.h"
#include "app/widgets/TopRightView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

namespace varsk {

// What the player's own activities and a creator's space share: a table of activity cards paged
// ten at a time with pull-to-refresh and load-more, and a status filter chosen from a drop-down
// under the "more.png" button. A subclass says whose activities are asked for.
class ActivityStatusListVC : public BaseNavigationViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public RightTopViewDelegate {
 public:
  static constexpr int kPageSize = 10;
  static constexpr const char* kFilterImage = "more.png";
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kMenuWidth = 70;
  static constexpr double kMenuRowHeight = 30;
  // The drop-down's titles; the index of the chosen one is the status filter (0: every status,
  // 1 to 5: the status codes).
  static const std::vector<std::string>& statusTitles();

  void viewDidLoad() override;

  void createTableView();
  void createRefresh();
  void getServerDataWithPageIndex(int page, int as);
  void changeActivityStatus(int as);

  // Opens the drop-down, sliding it down, or slides it away again.
  void rightBtnAction(platform::BarButtonItem& sender) override;
  void clickRightTopButton(std::int32_t index) override;

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const platform::Json& dataAry() const { return dataAry_; }
  int page_num() const { return page_num_; }
  int as() const { return as_; }
  int isSelectRightView() const { return isSelectRightView_; }
  const std::shared_ptr<TopRightView>& rightTopView() const { return rightTopView_; }

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

 protected:
  virtual std::string pageTitle() const = 0;
  // What the detail page is told about where it was opened from.
  virtual int detailActType() const = 0;
  virtual void requestPage(int page, int as, AFNetWorkTool::SuccessBlock success,
                           AFNetWorkTool::FailureBlock failure) = 0;
  // After an accepted reply has changed the list, before the table reloads.
  virtual void listDidChange() {}
  // Page 1 with the current filter, through the pull-down header.
  void refreshFromHeader();

 private:
  void refreshFirstPage();
  void loadNextPage();
  void handlePage(const platform::Json& content, int page);
  void handleFailure(int page);
  void menuSlidAway(const std::shared_ptr<TopRightView>& menu);
  platform::Rect menuFrame(bool open) const;

  std::shared_ptr<platform::TableView> tableView_;
  platform::Json dataAry_ = platform::Json::array();
  int page_num_ = 1;
  int as_ = 0;
  int isSelectRightView_ = 0;
  std::shared_ptr<TopRightView> rightTopView_;
  // Bumped by every first-page request and every filter choice: a reply asked for before it
  // belongs to a list that is no longer shown, and is dropped rather than mixed into this one.
  std::uint64_t generation_ = 0;
};

}  // namespace varsk
