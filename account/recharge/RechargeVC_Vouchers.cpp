/*
 * Shows the vouchers the server returns as a one-section table and lets the user pick one for the
 * order page below it in the navigation stack. viewDidLoad builds the table, then chkvoucherMethod
 * fills dataAry_ and reloads the table. cellForRow reads dataAry_ by row, and select_jiquan_ marks
 * the highlighted row. A tap highlights the row and asks the server for that voucher's discount on
 * moneyStr_. On success it writes the amount, discount, voucher ids and title into the order page
 * and pops back to it.
 */
#include "account/recharge/RechargeVC_Vouchers.h"

#include "account/recharge/RechargeVC_second.h"
#include "account/recharge/VoucherCell.h"
#include "account/recharge/VoucherRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Text.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kVoucherQueryFailed = "代金券查询失败";
constexpr const char* kVoucherCalcFailed = "代金券选择失败，请重新选择";
constexpr const char* kValidityFormat = "有效期:%s";

}  // namespace

void RechargeVC_Vouchers::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  dataAry_.clear();
  // The table must exist before the query starts, because the query's success callback calls
  // reloadData on tableView_.
  createTable();
  chkvoucherMethod();
}

void RechargeVC_Vouchers::createTable() {
  tableView_ =
      platform::make<platform::TableView>(view()->bounds(), platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(platform::Color::whiteColor());
  tableView_->setSeparatorInset({});
  tableView_->setLayoutMargins({});
  tableView_->setShowsVerticalScrollIndicator(false);
  tableView_->setShowsHorizontalScrollIndicator(false);
  // The page is its own data source and delegate, so numberOfRows and cellForRow both read
  // dataAry_ directly.
  auto self = sharedAs<RechargeVC_Vouchers>();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);
  tableView_->makeConstraints(
      [](platform::ConstraintMaker& make) { make.edges().equalToSuperview(); });
}

void RechargeVC_Vouchers::chkvoucherMethod() {
  dataAry_.clear();
  auto self = sharedAs<RechargeVC_Vouchers>();
  AFNetWorkTool::sharedClient().chkvoucherSuccess(
      [self](const Json& content, bool ok) {
        // A failed request, or a reply VoucherRecords does not treat as answered, shows the
        // query-failed message and leaves the table empty.
        if (!ok || !VoucherRecords::answered(content)) {
          ToolForCoding::showHUD(kVoucherQueryFailed, *self->view());
          return;
        }
        // No vouchers or zero rows ends quietly: the table keeps no rows and no message appears.
        if (VoucherRecords::noVouchers(content) || VoucherRecords::rowCount(content) == 0) return;
        for (auto& record : VoucherRecords::build(content))
          self->dataAry_.push_back(std::move(record));
        self->tableView_->reloadData();
      },
      [self](const std::string&) { ToolForCoding::showHUD(kVoucherQueryFailed, *self->view()); },
      true);
}

std::shared_ptr<platform::TableViewCell> RechargeVC_Vouchers::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VoucherCell>(
      table.dequeueReusableCell(VoucherCell::kReuseIdentifier));
  if (!cell)
    cell = platform::make<VoucherCell>(platform::TableViewCellStyle::Default,
                                       VoucherCell::kReuseIdentifier);
  // at() throws std::out_of_range for a row past dataAry_, so rows must come from numberOfRows
  // over the same vector.
  const Json& record = dataAry_.at(static_cast<std::size_t>(path.row));
  cell->leftImgView()->setImage(platform::Image::named(
      path.row == select_jiquan_ ? "selected_jiquan.png" : "select_jiquan.png"));
  cell->lab1()->setText(platform::jsonText(record, "Title"));
  cell->lab2()->setText(platform::jsonText(record, "Desc"));
  // Built once on first use and shared by every later cell.
  static const auto formatter =
      platform::DateFormatter::withStyles(platform::DateFormatter::Style::Short,
                                          platform::DateFormatter::Style::Short, "Asia/Shanghai");
  // A record without an integer DisableTime formats the value 0.
  const auto disableTime = platform::jsonInteger(record, "DisableTime").value_or(0);
  cell->lab3()->setText(platform::formatString(
      kValidityFormat, formatter.format(static_cast<double>(disableTime)).c_str()));
  return cell;
}

void RechargeVC_Vouchers::didSelectRow(platform::TableView& table,
                                       const platform::IndexPath& path) {
  table.deselectRow(path, true);
  // The highlight changes and the table redraws before the server answers, so the tap shows even
  // if the calculation then fails.
  select_jiquan_ = path.row;
  table.reloadData();
  findCalcvoucherWithDic(dataAry_.at(static_cast<std::size_t>(path.row)));
}

void RechargeVC_Vouchers::findCalcvoucherWithDic(const Json& record) {
  auto self = sharedAs<RechargeVC_Vouchers>();
  // The amount is the order page's string handed in through setMoneyStr. It is sent to the server
  // and also written back as money_require, which lets the order page tell whether the discount
  // belongs to its current amount.
  const float money = VoucherRecords::floatValue(moneyStr_);
  AFNetWorkTool::sharedClient().calcvoucherWithMoney(
      money, VoucherRecords::integer(record, "ItemTypeId"),
      [self, record, money](const Json& content, bool ok) {
        // A reply without ok leaves the page open with no message; only the error callback shows
        // one.
        if (!ok) return;
        RechargeVC_second* order = VoucherRecords::orderPage(*self);
        // Without an order page to write into, nothing is handed back and the page stays.
        if (!order) return;
        // Unlike the order page's automatic pick, this writes back a discount of 0 (or a missing
        // Discount); the order page's pay button then refuses the voucher.
        const float discount = static_cast<float>(
            platform::jsonDouble(content.is_object() ? content.value("Discount", Json()) : Json())
                .value_or(0));
        order->setMoney_require(money);
        order->setMoney_voucher(discount);
        order->setTypeId(VoucherRecords::integer(record, "ItemTypeId"));
        order->setItemId(VoucherRecords::integer(record, "ItemId"));
        order->setVoucherStr(platform::jsonText(record, "Title"));
        order->setSelect_jiquan(self->select_jiquan_);
        // Marks the choice so the order page's next voucher query keeps this voucher instead of
        // calculating the first one.
        order->setVoucherChosen(true);
        self->navigationController()->popToViewController(order, true);
      },
      [self](const std::string&) { ToolForCoding::showHUD(kVoucherCalcFailed, *self->view()); },
      true);
}

}  // namespace varsk
