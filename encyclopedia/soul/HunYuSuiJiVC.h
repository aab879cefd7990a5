#pragma once

#include <memory>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

namespace varsk {

// The random-attribute table of a soul item: every attribute a recast can turn its second or
// third base attribute into, with the range of its value at level 15. Reads nothing.
class HunYuSuiJiVC : public BaseNavigationViewController,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "HunYuTypeCellID";

  void viewDidLoad() override;
  void createTableView();
  void rightBtnAction(platform::BarButtonItem& sender) override;

  int numberOfSections(platform::TableView&) override { return 1; }
  int numberOfRows(platform::TableView& table, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  void willDisplayCell(platform::TableView& table, platform::TableViewCell& cell,
                       const platform::IndexPath& path) override;
  std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
  double heightForHeader(platform::TableView&, int) override { return 40; }
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 30; }

  const platform::Json& tmpAry() const { return tmpAry_; }
  void setTmpAry(platform::Json rows) { tmpAry_ = std::move(rows); }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  void setTableView(std::shared_ptr<platform::TableView> table) { tableView_ = std::move(table); }

  // The value column's text: from the only "[" on, or the whole text.
  static std::string valueText(const std::string& explain);

 private:
  platform::Json tmpAry_ = platform::Json::array();
  std::shared_ptr<platform::TableView> tableView_;
  std::shared_ptr<platform::View> backdrop_;
};

}  // namespace varsk
