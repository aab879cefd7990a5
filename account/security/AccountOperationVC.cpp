/*
 * Shows the account settings as a grouped table whose row titles come from dataAry_ and whose
 * statuses come from two service calls made on each appearance. One call reads the award types and
 * adds the secure login row when an entry has type kSecureLoginOffer. The other reads the user
 * info: whether a mobile is bound, the mobile number and the safer flags. Section 0 holds the
 * reminder switch; a secure login section follows when it is offered, and the last section holds
 * four rows that push other pages. Turning the reminder on sends the request at once, turning it
 * off asks for confirmation first, and a failed request puts the switch back.
 */
#include "account/security/AccountOperationVC.h"

#include <utility>

#include "account/password/AccountOperationVC_pwd.h"
#include "account/recharge/RechargeVC_first.h"
#include "account/security/AccountOperationVC_mob.h"
#include "account/security/AccountOperationVC_mob_change.h"
#include "account/security/AccountOperationVC_query.h"
#include "account/security/SecurityForAccountVC.h"
#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;

constexpr const char* kReminderRow = "消息提醒";
constexpr const char* kSecureLoginRow = "安全登录";
constexpr const char* kMobileRow = "绑定手机";
constexpr const char* kPasswordRow = "修改密码";
constexpr const char* kWalletRow = "查询钱包";
constexpr const char* kRechargeRow = "账号充值";

constexpr const char* kSecureLoginOffer = "saferforcephone";
// Passed as getUserInfoSuccess's kind argument.
constexpr int kUserInfoKind = -1;
// openOrCloseEmergencyWithSet acts only on this type.
constexpr int kReminderType = 2;

constexpr const char* kReminderFooter = "请在手机通知中心开启Varsk盒子的通知";
constexpr const char* kSecureLoginFooter = "开启后只能使用手机号登录";
constexpr double kFooterHeight = 30;
constexpr double kFooterFontSize = 12;

constexpr const char* kOnText = "已开启";
constexpr const char* kOffText = "未开启";
constexpr const char* kBoundText = "已绑定";
constexpr const char* kUnboundText = "未绑定";
constexpr const char* kBindFirstText = "请先绑定手机号";
constexpr const char* kSavedText = "设置成功";

constexpr const char* kCloseReminderTitle = "关闭消息提醒";
constexpr const char* kCloseReminderMessage =
    "关闭消息提醒将无法收到账号登录平台和密码修改的消息，可能影响账号安全性";
constexpr const char* kConfirmCloseButton = "确认关闭";
constexpr const char* kCancelButton = "取消";

}  // namespace

void AccountOperationVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  // The five rows used while secure login is not offered. titleAt depends on these positions, and
  // offerSecureLogin may replace the list with six rows.
  dataAry_ = {kReminderRow, kMobileRow, kPasswordRow, kWalletRow, kRechargeRow};

  const double width = platform::Device::screenWidth();
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, width, platform::Device::screenHeight() - 64),
      platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(Color::rgb(238, 238, 238));
  tableView_->setBounces(false);
  tableView_->setSeparatorInset(platform::EdgeInsets{0, 32, 0, 0});
  tableView_->registerCell<AccountCell>(AccountCell::kReuseIdentifier);
  auto self = sharedAs<AccountOperationVC>();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);

  // Everything starts unknown, so until the user info arrives the reminder switch shows off and
  // disabled, and the mobile row has no status.
  isShowSecurityFlag_ = 0;
  isBindMobile_ = kMobileUnknown;
  isSaferFlag_ = kSaferUnknown;
}

void AccountOperationVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  checkShowSerurity();
  checkIsBindMobile();
}

// offerSecureLogin is bound with weakCall, and no failure handler is given.
void AccountOperationVC::checkShowSerurity() {
  AFNetWorkTool::sharedClient().getAwardSuccess(
      platform::weakCall(sharedAs<AccountOperationVC>(), &AccountOperationVC::offerSecureLogin),
      nullptr, true);
}

// Runs on every appearance. Once isShowSecurityFlag_ is 1, nothing here sets it back to 0, so the
// row stays for the life of the page.
void AccountOperationVC::offerSecureLogin(const Json& content, bool ok) {
  if (!ok || !content.is_object()) return;
  auto types = content.find("types");
  if (types == content.end() || !types->is_array()) return;
  for (const auto& type : *types) {
    if (platform::jsonText(type, "type") != kSecureLoginOffer) continue;
    isShowSecurityFlag_ = 1;
    dataAry_ = {kReminderRow, kSecureLoginRow, kMobileRow, kPasswordRow, kWalletRow, kRechargeRow};
    tableView_->reloadData();
    return;
  }
}

void AccountOperationVC::checkIsBindMobile() {
  auto self = sharedAs<AccountOperationVC>();
  // Sets both flags back to unknown and reloads, so the rows show no status and the switch is
  // disabled; mobile_ keeps its last value.
  auto forget = [self] {
    self->isBindMobile_ = kMobileUnknown;
    self->isSaferFlag_ = kSaferUnknown;
    self->tableView_->reloadData();
  };
  AFNetWorkTool::sharedClient().getUserInfoSuccess(
      [self, forget](const Json& content, bool ok) {
        if (!ok) return forget();
        Json baseInfo = content.is_object() ? content.value("baseInfo", Json()) : Json();
        // A missing baseInfo or field reads as 0 rather than as the unknown markers.
        self->isBindMobile_ =
            static_cast<int>(platform::jsonInteger(baseInfo, "IsBindMobile").value_or(0));
        self->mobile_ = platform::jsonText(baseInfo, "Mobile");
        self->isSaferFlag_ =
            static_cast<int>(platform::jsonInteger(baseInfo, "SaferFlag").value_or(0));
        self->tableView_->reloadData();
      },
      [forget](const std::string&) { forget(); }, kUserInfoKind, true);
}

int AccountOperationVC::numberOfSections(platform::TableView&) {
  return isShowSecurityFlag_ ? 3 : 2;
}

// Section 0 is the reminder row. When secure login is offered, section 1 is its single row. The
// last section always has four rows.
int AccountOperationVC::numberOfRows(platform::TableView&, int section) {
  if (section == 0) return 1;
  if (isShowSecurityFlag_ && section == 1) return 1;
  return 4;
}

// Maps a path to its title. Section 0 uses index 0; the last section starts at index 1, or at
// index 2 when the secure section comes first. With secure login shown, section 2 row 3 reads
// dataAry_[5], kRechargeRow; without it, section 1 row 3 reads dataAry_[4], the same title. at()
// throws if a path goes past the list.
const std::string& AccountOperationVC::titleAt(const platform::IndexPath& path) const {
  if (path.section == 0) return dataAry_.at(0);
  const std::size_t first = isShowSecurityFlag_ && path.section == 2 ? 2 : 1;
  return dataAry_.at(first + static_cast<std::size_t>(path.row));
}

std::shared_ptr<platform::TableViewCell> AccountOperationVC::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<AccountCell>(
      table.dequeueReusableCell(AccountCell::kReuseIdentifier, path));
  cell->setDelegate(sharedAs<AccountOperationVC>());
  const std::string& title = titleAt(path);
  cell->lab_left()->setText(title);
  auto& status = *cell->lab_right();
  auto& toggle = *cell->switch_btn();
  // Cells come from the reuse queue and may carry another row's state, so every cell is reset
  // before its own row's settings are applied.
  status.setHidden(false);
  status.setText(std::string());
  toggle.setHidden(true);
  toggle.setEnabled(true);
  if (title == kReminderRow) {
    status.setHidden(true);
    toggle.setHidden(false);
    // The switch shows on only when the flags are known and the reminder bit is set. It stays
    // disabled while the flags are unknown, so it cannot be flipped before the state is read.
    const bool known = isSaferFlag_ != kSaferUnknown;
    toggle.setOn(known && (isSaferFlag_ & kReminderBit), true);
    toggle.setEnabled(known);
  } else if (title == kSecureLoginRow) {
    status.setText(isSaferFlag_ != kSaferUnknown && (isSaferFlag_ & kSecureLoginBit) ? kOnText
                                                                                     : kOffText);
  } else if (title == kMobileRow) {
    // An unknown state matches neither value and leaves the status blank.
    if (isBindMobile_ == kMobileBound) status.setText(kBoundText);
    if (isBindMobile_ == kMobileUnbound) status.setText(kUnboundText);
  }
  return cell;
}

// The secure section's 1-point header and the 30-point footers of sections 0 and 1 give the footer
// notes their room.
double AccountOperationVC::heightForHeader(platform::TableView&, int section) {
  if (section == 0) return 10;
  return isShowSecurityFlag_ && section == 1 ? 1 : 5;
}

double AccountOperationVC::heightForFooter(platform::TableView&, int section) {
  if (section == 0 || (isShowSecurityFlag_ && section == 1)) return kFooterHeight;
  return 5;
}

std::shared_ptr<platform::View> AccountOperationVC::viewForFooter(platform::TableView&,
                                                                  int section) {
  // Only the reminder section and the secure login section get a note; every other section returns
  // null.
  const char* text = nullptr;
  if (section == 0) text = kReminderFooter;
  if (isShowSecurityFlag_ && section == 1) text = kSecureLoginFooter;
  if (!text) return nullptr;
  const double width = platform::Device::screenWidth();
  auto footer = platform::make<platform::View>(platform::Rect(0, 0, width, kFooterHeight));
  auto label = platform::make<platform::Label>(platform::Rect(30, 5, width - 60, 20));
  ToolForCoding::initWihtLabel(*label, Color::darkGray(), kFooterFontSize, 1,
                               platform::TextAlignment::Left);
  label->setText(text);
  footer->addSubview(label);
  return footer;
}

void AccountOperationVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                         const platform::IndexPath& path) {
  cell.setBackgroundColor(Color::whiteColor());
  cell.setClipsToBounds(true);
  // Section 0 holds only the switch, so it gets no disclosure arrow and no highlight; didSelectRow
  // ignores it as well.
  const bool reminder = path.section == 0;
  cell.setAccessoryType(reminder ? platform::TableViewCellAccessoryType::None
                                 : platform::TableViewCellAccessoryType::DisclosureIndicator);
  cell.setSelectionStyle(reminder ? platform::TableViewCellSelectionStyle::None
                                  : platform::TableViewCellSelectionStyle::Default);
}

void AccountOperationVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  if (path.section == 0) return;
  table.deselectRow(path, true);
  const std::string& title = titleAt(path);
  if (title == kSecureLoginRow) {
    // Only a known unbound mobile blocks this page. An unknown state still pushes it, with the
    // flags as they are.
    if (isBindMobile_ == kMobileUnbound) {
      ToolForCoding::showHUD(kBindFirstText, *view());
      return;
    }
    auto page = platform::make<SecurityForAccountVC>();
    page->setIsSaferFlag(isSaferFlag_);
    page->setMobNumStr(mobile_);
    pushPage(*this, page);
  } else if (title == kMobileRow) {
    if (isBindMobile_ == kMobileUnbound) {
      auto page = platform::make<AccountOperationVC_mob>();
      page->setIsFirstBandMob(1);
      pushPage(*this, page);
    } else if (isBindMobile_ == kMobileBound) {
      auto page = platform::make<AccountOperationVC_mob_change>();
      page->setMobile(mobile_);
      pushPage(*this, page);
    } else {
      checkIsBindMobile();
    }
  } else if (title == kPasswordRow) {
    pushPage(*this, platform::make<AccountOperationVC_pwd>());
  } else if (title == kWalletRow) {
    pushPage(*this, platform::make<AccountOperationVC_query>());
  } else if (title == kRechargeRow) {
    pushPage(*this, platform::make<RechargeVC_first>());
  }
}

// Only the switch in section 0 is acted on. Its new state becomes 1 or 0.
void AccountOperationVC::accountCellDelegateMethodWithCell(AccountCell& cell, bool status) {
  auto path = tableView_->indexPathForCell(cell);
  if (!path || path->section != 0) return;
  openOrCloseEmergencyWithSet(kReminderBit, status ? 1 : 0, kReminderType);
}

// The first argument is not read. Only `to` and `type` decide what happens.
void AccountOperationVC::openOrCloseEmergencyWithSet(int, int to, int type) {
  if (type != kReminderType) return;
  // Turning the reminder on is sent at once. Turning it off first shows an alert, and the alert's
  // tag lets alertViewClickedButton recognise it.
  if (to == 1) {
    trackEvent("event_LoginRemindOpen", "登录提醒打开");
    sendReminder(1);
    return;
  }
  auto alert = std::make_shared<platform::AlertView>(
      kCloseReminderTitle, kCloseReminderMessage, sharedAs<AccountOperationVC>(),
      kConfirmCloseButton, std::vector<std::string>{kCancelButton});
  alert->setTag(kCloseReminderAlertTag);
  alert->show();
}

void AccountOperationVC::alertViewClickedButton(platform::AlertView& alert, int index) {
  if (alert.tag() != kCloseReminderAlertTag) return;
  // Index 0 continues with closing the reminder. Any other index turns the switch back on, since
  // the player's flip had already turned it off.
  if (index != 0) {
    if (auto toggle = reminderSwitch()) toggle->setOn(true, true);
    return;
  }
  trackEvent("event_LoginRemindClose", "登录提醒关闭");
  sendReminder(0);
}

void AccountOperationVC::sendReminder(int to) {
  auto self = sharedAs<AccountOperationVC>();
  // The switch of the row as it shows when the request starts; a later reload makes another.
  auto toggle = reminderSwitch();
  // Puts the switch back to the state before the request: for to = 1 it turns the switch off, for
  // to = 0 on.
  auto restore = [toggle, to] {
    if (toggle) toggle->setOn(to != 1, true);
  };
  AFNetWorkTool::sharedClient().appsafercfgWithset(
      kReminderBit, to,
      [self, toggle, to, restore](const Json&, bool ok) {
        if (!ok) return restore();
        if (to == 1)
          trackEvent("event_LoginRemindOpenSuccess", "登录提醒打开成功");
        else
          trackEvent("event_LoginRemindCloseSuccess", "登录提醒关闭成功");
        // On success a HUD confirms the change, and the captured switch is set to the requested
        // state.
        ToolForCoding::showHUD(kSavedText, *self->view());
        if (toggle) toggle->setOn(to == 1, true);
      },
      [restore](const std::string&) { restore(); }, true);
}

// The cell at section 0, row 0. Null when the table returns no AccountCell for that path.
std::shared_ptr<platform::Switch> AccountOperationVC::reminderSwitch() {
  auto cell = std::dynamic_pointer_cast<AccountCell>(tableView_->cellForRow({0, 0}));
  return cell ? cell->switch_btn() : nullptr;
}

}  // namespace varsk
