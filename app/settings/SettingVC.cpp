/*
 * Runs the settings list of four entries in two grouped sections: feedback, questions, cache
 * clearing and about. Both cellForRow and didSelectRow find an entry as section * 2 + row, so
 * dataAry_ and the entry constants must keep the same order. When a user is stored, the second
 * section's footer holds a logout button. Confirming its alert clears the background fetch, saved
 * token, push aliases, IM password and session, then returns to the root. Cache clearing reports
 * the image disk cache's size before emptying it and the local tables.
 */
#include "app/settings/SettingVC.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/database/FMDBTool.h"
#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/settings/AboutUSVC.h"
#include "app/settings/FeedBackVC.h"
#include "app/settings/QuestionsVC.h"
#include "app/settings/SettingsPageSettings.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/HomeCell_fourth.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/services/images/ImageCache.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "shared/Config.h"

namespace varsk {

namespace fs = std::filesystem;
using platform::Json;

namespace {

// These are entry indices as section * 2 + row. Entries 0 and 1 are in section 0, and entries 2
// and 3 are in section 1.
constexpr int kFeedbackEntry = 0;
constexpr int kQuestionsEntry = 1;
constexpr int kCacheEntry = 2;
constexpr int kAboutEntry = 3;

constexpr int kCleaningSeconds = 1;
// This is 2^20, so fileSizeWithPath reports mebibytes; for example, 5242880 bytes gives 5.0.
constexpr double kBytesPerMegabyte = 1048576.0;

constexpr const char* kTokenSaveKey = "token_save";
constexpr const char* kAccountAliasType = "WEIXIN";
constexpr const char* kUserIdAliasType = "SINA_WEIBO";

// The IM login's record stays for the next login to overwrite; its password does not.
void forgetImPassword() {
  // A missing or non-object record leaves nothing to forget. The copy is taken before
  // removeCredentials runs, and replace writes it back afterwards.
  Json record = platform::UserDefaults::standard().dictionary(SessionRecords::kImCredentials);
  if (!record.is_object()) return;
  SessionRecords::removeCredentials(SessionRecords::kImCredentials);
  SessionRecords::replace(SessionRecords::kImCredentials, std::move(record));
}

}  // namespace

void SettingVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle("设置");
  setLeftBtnWithImgName("back.png");
  dataAry_ = Json::array({
      {{"img", "mycell5.png"}, {"txt", "意见反馈"}},
      {{"img", "mycell6.png"}, {"txt", "常见问题"}},
      {{"img", "mycell7.png"}, {"txt", "清除缓存"}},
      {{"img", "mycell8.png"}, {"txt", "关于我们"}},
  });
  createTableView();
}

void SettingVC::createTableView() {
  const double width = platform::Device::screenWidth();
  const double height = platform::Device::screenHeight();
  tableView_ = platform::make<platform::TableView>(platform::Rect(0, 0, width, height - 46),
                                                   platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(platform::Color::clear());
  tableView_->setSeparatorInset(platform::EdgeInsets{0, 15, 0, 0});
  tableView_->registerCell<HomeCell_fourth>(HomeCell_fourth::kReuseIdentifier);
  auto self = sharedAs<SettingVC>();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);
}

std::shared_ptr<platform::TableViewCell> SettingVC::cellForRow(platform::TableView& table,
                                                               const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<HomeCell_fourth>(
      table.dequeueReusableCell(HomeCell_fourth::kReuseIdentifier, path));
  // Example: section 1, row 0 gives index 2, the cache-clearing entry, whose "txt" becomes the
  // label.
  const int index = path.section * 2 + path.row;
  cell->textLabel()->setText(
      platform::jsonText(platform::jsonElement(dataAry_, static_cast<std::size_t>(index)), "txt"));
  // Only the feedback row shows the phone number. Every other reused cell is cleared, so no stale
  // number stays on it.
  if (path.section == 0 && path.row == 0)
    cell->lab_right()->setText("客服电话：" + Config::shared().string(kCustomerServicePhone));
  else
    cell->lab_right()->setText(std::string());
  return cell;
}

double SettingVC::heightForHeader(platform::TableView&, int section) {
  return section == 0 ? 20 : 10;
}

double SettingVC::heightForFooter(platform::TableView&, int section) {
  if (section == 0) return 10;
  // With a user stored, section 1's footer is 90 tall to match the logout footer's frame.
  // Otherwise it is 20 tall, and viewForFooter returns none.
  return SessionRecords::hasUserInfo() ? 90 : 20;
}

std::shared_ptr<platform::View> SettingVC::viewForFooter(platform::TableView&, int section) {
  if (section != 1 || !SessionRecords::hasUserInfo()) return nullptr;
  auto footer = platform::make<platform::View>(platform::Rect(0, 0, 320, 90));
  footer->setBackgroundColor(platform::Color::clear());
  auto button = platform::make<platform::Button>(platform::Rect(0, 20, 320, 50));
  button->setBackgroundColor(platform::Color::whiteColor());
  button->setTitle(std::string(kLogoutTitle));
  button->setTitleColor(platform::Color::black());
  button->titleLabel()->setFont(platform::Font::boldSystem(17));
  button->addTarget(platform::kControlEventTouchUpInside,
                    platform::weakCall(sharedAs<SettingVC>(), &SettingVC::loginOutBtnClick));
  footer->addSubview(button);
  return footer;
}

void SettingVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                const platform::IndexPath& path) {
  // Section 0 rows get a disclosure arrow, and section 1 rows get none.
  cell.setAccessoryType(path.section == 0
                            ? platform::TableViewCellAccessoryType::DisclosureIndicator
                            : platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
  cell.setBackgroundColor(platform::Color::whiteColor());
  cell.setClipsToBounds(true);
}

void SettingVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  std::shared_ptr<platform::ViewController> page;
  switch (path.section * 2 + path.row) {
    case kFeedbackEntry:
      page = std::make_shared<FeedBackVC>();
      break;
    case kQuestionsEntry:
      page = std::make_shared<QuestionsVC>();
      break;
    case kCacheEntry:
      // Cache clearing stays on this page, so it returns before any push.
      clearCache();
      return;
    case kAboutEntry:
      page = std::make_shared<AboutUSVC>();
      break;
    default:
      return;
  }
  pushPage(*this, std::move(page));
}

// The size shown is that of the files the clean-up then removes, measured before it starts.
void SettingVC::clearCache() {
  auto self = sharedAs<SettingVC>();
  // The first HUD lasts kCleaningSeconds. The size is measured in its completion, and the caches
  // and tables are cleared when the second HUD completes.
  ToolForCoding::showHUDTime(kCleaningText, *view(), kCleaningSeconds, [self] {
    auto& images = platform::ImageCache::shared();
    const double size = fileSizeWithPath(images.diskFolder().string());
    // For example, 5242880 bytes shows as 5.0. The inner closure uses only shared instances, so it
    // does not depend on the page.
    ToolForCoding::showHUD(platform::formatString(kCleanedFormat, size), *self->view(), [] {
      auto& cache = platform::ImageCache::shared();
      cache.clearDisk();
      cache.clearMemory();
      auto& db = FMDBTool::instance();
      db.clearHunYuTable();
      db.clearItemsTable();
      db.clearTypesTable();
      db.clearQualsTable();
      db.clearAttrTypesTable();
      db.clearAttrShowTable();
    });
  });
}

void SettingVC::loginOutBtnClick(platform::Control&) {
  auto alert =
      std::make_shared<platform::AlertView>("提示", "你确定现在要退出吗？", sharedAs<SettingVC>(),
                                            "取消", std::vector<std::string>{"确定"});
  alert->show();
}

void SettingVC::alertViewClickedButton(platform::AlertView&, int index) {
  // Index 1 is taken as the confirm button, "确定", so index 0 is cancel.
  if (index == 1) loginOut();
}

void SettingVC::deleteToken() {
  // Both handlers are empty, so logout continues whatever the service answers.
  AFNetWorkTool::sharedClient().deleteTokenSuccess([](const Json&, bool) {},
                                                   [](const std::string&) {}, false);
}

void SettingVC::loginOut() {
  platform::Application::shared().setMinimumBackgroundFetchInterval(
      platform::kBackgroundFetchIntervalNever);

  auto& defaults = platform::UserDefaults::standard();
  defaults.remove(kTokenSaveKey);
  defaults.synchronize();

  // Sent while the session records still exist, so that the request carries them.
  deleteToken();

  auto& push = platform::FirstPushService::shared();
  const Json credentials = defaults.dictionary(SessionRecords::kAppCredentials);
  // Each alias is removed only when its record holds the field. The user-id alias carries the
  // "ABC" prefix, so UserId 42 gives "ABC42".
  if (credentials.is_object() && credentials.contains("account"))
    push.removeAlias(platform::jsonText(credentials, "account"), kAccountAliasType);
  const Json baseInfo = defaults.dictionary(SessionRecords::kBaseInfo);
  if (baseInfo.is_object() && baseInfo.contains("UserId"))
    push.removeAlias("ABC" + platform::jsonText(baseInfo, "UserId"), kUserIdAliasType);

  trackEvent("dravLoginOut", "退出登录");

  forgetImPassword();
  SessionRecords::endSession();

  // Reloading makes the footer methods ask hasUserInfo again, which drops the logout button once
  // the session has ended.
  if (tableView_) tableView_->reloadData();
  if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
}

double SettingVC::fileSizeWithPath(const std::string& path) {
  std::uintmax_t total = 0;
  std::error_code ec;
  // The error_code overloads never throw. An absent folder sets ec in the constructor and yields
  // 0, and any error stops the walk at that point.
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    // is_regular_file follows links, so the symlink test is what keeps linked files out of the
    // total.
    if (!it->is_regular_file(entryError) || it->is_symlink(entryError)) continue;
    const auto size = it->file_size(entryError);
    // A file whose size cannot be read is skipped.
    if (!entryError) total += size;
  }
  return static_cast<double>(total) / kBytesPerMegabyte;
}

void SettingVC::clearFileWithPath(const std::string& path) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    // This collects every entry that is not a directory, plus every symlink even when it points to
    // a directory. Real directories themselves are kept.
    if (!it->is_directory(entryError) || it->is_symlink(entryError)) files.push_back(it->path());
  }
  // Files are removed only after the walk, so the iterator never meets entries deleted under it.
  // Each removal failure is ignored.
  for (const auto& file : files) {
    std::error_code removeError;
    fs::remove(file, removeError);
  }
}

}  // namespace varsk
