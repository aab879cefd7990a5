#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace varsk {

// The encyclopedia tab's root: a fixed menu of the three encyclopedia lists and the two
// ranking pages; each choice pushes a fresh page with the tab bar hidden.
class HomeVC_fifth : public platform::ViewController,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate {
 public:
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const platform::Json& dataAry() const { return dataAry_; }

  void viewDidLoad() override;
  void createTableView();

  int numberOfSections(platform::TableView&) override { return 2; }
  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 45; }
  double heightForHeader(platform::TableView&, int section) override;
  double heightForFooter(platform::TableView&, int) override { return 10; }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

 private:
  std::shared_ptr<platform::TableView> tableView_;
  platform::Json dataAry_ = platform::Json::array();
};

}  // namespace varsk
