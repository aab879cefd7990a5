/*
 * Declares the voucher list page. Two setters take the highlighted row and the amount before the
 * page is shown. The table callbacks answer from dataAry_ with one section, rows of height 80 and
 * near-zero headers and footers.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

namespace varsk {

// The player's vouchers; a tapped voucher's discount for the order page's amount is computed
// and written back into the order page, which the page then returns to.
class RechargeVC_Vouchers : public BaseNavigationViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate {
 public:
  static constexpr const char* kTitle = "选择代金券";

  // The order page calls both setters before pushing this page; cellForRow and
  // findCalcvoucherWithDic read the values.
  void setSelect_jiquan(int index) { select_jiquan_ = index; }
  void setMoneyStr(std::string moneyStr) { moneyStr_ = std::move(moneyStr); }
  int select_jiquan() const { return select_jiquan_; }
  const std::string& moneyStr() const { return moneyStr_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const std::vector<platform::Json>& dataAry() const { return dataAry_; }

  void viewDidLoad() override;
  void createTable();
  void chkvoucherMethod();
  void findCalcvoucherWithDic(const platform::Json& record);

  int numberOfSections(platform::TableView&) override { return 1; }
  int numberOfRows(platform::TableView&, int) override { return static_cast<int>(dataAry_.size()); }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 80; }
  // Headers and footers take 0.1 points each, so the grouped section adds almost no spacing.
  double heightForHeader(platform::TableView&, int) override { return 0.1; }
  double heightForFooter(platform::TableView&, int) override { return 0.1; }
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

 private:
  // Row whose cell shows the selected image; -1 from the order page means no row.
  int select_jiquan_ = 0;
  std::string moneyStr_;
  std::shared_ptr<platform::TableView> tableView_;
  std::vector<platform::Json> dataAry_;
};

}  // namespace varsk
