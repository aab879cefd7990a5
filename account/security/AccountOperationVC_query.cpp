/*
 * Shows the wallet page. On load it logs an event and asks the service client for the user
 * information once. A good reply fills dataAry_ with two balance texts and only then builds the
 * table, with the page as its data source and delegate. A refused or failed request shows a HUD
 * and leaves the page with no table. The two rows read kRowTitles and dataAry_ by row index, and
 * only the currency row leads on, to recharge.
 */
#include "account/security/AccountOperationVC_query.h"

#include "account/recharge/RechargeVC_first.h"
#include "account/security/AccountCell.h"
#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;

constexpr int kUserInfoKind = -1;
constexpr const char* kQueryFailedText = "查询失败，请稍后重试!";
constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";
// Row titles in the same order as dataAry_ (currency, then points). Both are indexed by the row,
// so they must keep the two entries that numberOfRows reports.
constexpr const char* kRowTitles[] = {"通宝", "积分"};

// The balance of one of the reply's accounts (`tongBao`, `points`) as text.
std::string balanceOf(const Json& content, const char* account) {
  // A non-object reply, a missing account, an account that is not an object, or an absent or null
  // balance each give kNoBalanceText. The table therefore always gets text for both rows.
  if (!content.is_object()) return AccountOperationVC_query::kNoBalanceText;
  auto found = content.find(account);
  if (found == content.end() || !found->is_object() || !found->contains("balance") ||
      (*found)["balance"].is_null())
    return AccountOperationVC_query::kNoBalanceText;
  // The balance goes through platform::jsonText as it stands; no number formatting is done here.
  return platform::jsonText((*found)["balance"]);
}

}  // namespace

void AccountOperationVC_query::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  trackEvent("dravQueryMoney", "查询钱包");
  getUserInfo();
}

void AccountOperationVC_query::getUserInfo() {
  // Both handlers hold the page through a shared_ptr, so the page stays alive until the reply has
  // been handled.
  auto self = sharedAs<AccountOperationVC_query>();
  AFNetWorkTool::sharedClient().getUserInfoSuccess(
      [self](const Json& content, bool ok) {
        if (!ok) {
          ToolForCoding::showHUD(kQueryFailedText, *self->view());
          return;
        }
        // Filled before createTableView, because cellForRow reads it with at(). A table built on
        // an empty vector would throw.
        self->dataAry_ = {balanceOf(content, "tongBao"), balanceOf(content, "points")};
        self->createTableView();
      },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailedText, *self->view()); },
      kUserInfoKind, true);
}

void AccountOperationVC_query::createTableView() {
  // The table spans the screen width and the screen height less 64.
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, platform::Device::screenWidth(), platform::Device::screenHeight() - 64),
      platform::TableViewStyle::Plain);
  tableView_->setBackgroundColor(Color::rgb(238, 238, 238));
  tableView_->setBounces(false);
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  auto self = sharedAs<AccountOperationVC_query>();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);
}

std::shared_ptr<platform::TableViewCell> AccountOperationVC_query::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  // Cells are reused. Only a newly made cell gets the black right label; a reused cell keeps the
  // colour it already has.
  auto cell = std::dynamic_pointer_cast<AccountCell>(
      table.dequeueReusableCell(AccountCell::kReuseIdentifier));
  if (!cell) {
    cell = platform::make<AccountCell>(platform::TableViewCellStyle::Default,
                                       AccountCell::kReuseIdentifier);
    cell->lab_right()->setTextColor(Color::black());
  }
  // Rows are only 0 and 1. kRowTitles is indexed unchecked, while dataAry_.at() throws on a row it
  // lacks.
  const auto row = static_cast<std::size_t>(path.row);
  cell->lab_left()->setText(kRowTitles[row]);
  cell->lab_right()->setText(dataAry_.at(row));
  return cell;
}

void AccountOperationVC_query::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                               const platform::IndexPath& path) {
  // Only the currency row shows the disclosure arrow, matching didSelectRow, which acts on row 0
  // alone.
  cell.setAccessoryType(path.row == 0 ? platform::TableViewCellAccessoryType::DisclosureIndicator
                                      : platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
  cell.setBackgroundColor(Color::whiteColor());
  cell.setClipsToBounds(true);
}

void AccountOperationVC_query::didSelectRow(platform::TableView& table,
                                            const platform::IndexPath& path) {
  // Deselects with animation, so the highlight does not stay after the tap.
  table.deselectRow(path, true);
  if (path.row == 0) {
    // Row 0 pushes a fresh recharge page; a tap on row 1 only deselects.
    pushPage(*this, platform::make<RechargeVC_first>());
  }
}

}  // namespace varsk
