/*
 * Runs the mine tab: a user header over a grouped table of six menu entries laid out 3, 2 and 1
 * per section, mapped to pages by entryIndex. Two fields are kept: the unread count red_num_ and
 * the newest message id personMsgID_. QueryPersonMsgID sets them at load for a logged-in user, and
 * the person-message posting sets them later. They show on the messages row and as the mine tab's
 * badge. An appearance clears them when logged out or when the stored id equals personMsgID_.
 * Tapping the head picture leads through an action sheet and the image picker to uploadImage.
 */
#include "home/HomeVC_fourth.h"

#include <algorithm>

#include "account/security/AccountOperationVC.h"
#include "activities/activity/MyActivityListVC.h"
#include "activities/welfare/WelfareListVC.h"
#include "app/kit/Analytics.h"
#include "app/kit/AppState.h"
#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/settings/SettingVC.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/HomeCell_fourth.h"
#include "encyclopedia/skin/MySkinVC.h"
#include "home/mine/OSMessageVC.h"
#include "home/mine/RecordDetailVC.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Window.h"

namespace varsk {

namespace {

using platform::Json;

// Entry numbers index dataAry_, in the order viewDidLoad lists the entries.
constexpr int kAccountEntry = 3;
constexpr int kMessagesEntry = 4;
constexpr int kSettingsEntry = 5;
// The newest message id while none is known.
const std::string kNoMessageID = "0";
constexpr const char* kUploadingText = "正在上传...";
constexpr const char* kUploadedText = "上传头像成功！";
constexpr const char* kUploadFailedText = "上传头像失败，请稍后重试!";

int entryIndex(const platform::IndexPath& path) {
  // section * 3 + row: section 1 gives 3 and 4, and section 2 row 0 gives 6, which is clamped to
  // kSettingsEntry (5).
  return std::min(path.section * 3 + path.row, kSettingsEntry);
}

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// `PersonMsgID` and the ids this screen keeps: texts read as integers, 0 when there is none.
long long idValue(const Json& id) { return platform::jsonInteger(id).value_or(0); }

}  // namespace

void HomeVC_fourth::viewDidLoad() {
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  // This order must match the entry constants and entryIndex; the settings entry must stay last.
  dataAry_ = Json::array({
      {{"img", "mytabcell1.png"}, {"txt", "领取福利"}},
      {{"img", "mytabcell2.png"}, {"txt", "我的皮肤"}},
      {{"img", "mytabcell3.png"}, {"txt", "我的活动"}},
      {{"img", "mytabcell4.png"}, {"txt", "账号操作"}},
      {{"img", "mytabcell5.png"}, {"txt", "系统信息"}},
      {{"img", "mytabcell6.png"}, {"txt", "设置"}},
  });
  auto head = platform::make<platform::View>(platform::Rect(0, 0, 320, 160));
  head->setBackgroundColor(platform::Color::rgb(53, 58, 64));
  view()->addSubview(head);
  userView_ = platform::make<HomeView_Top>(platform::Rect(0, 20, 320, 140), std::nullopt,
                                           platform::Color::rgb(53, 58, 64));
  userView_->setBackgroundColor(platform::Color::clear());
  userView_->setDelegate(sharedAs<HomeVC_fourth>());
  head->addSubview(userView_);

  // The height leaves out the 160-high header (140 + 20) and the tab bar.
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 160, platform::Device::screenWidth(),
                     platform::Device::screenHeight() - 140 - 20 - platform::TabBar::kHeight),
      platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(platform::Color::clear());
  tableView_->setSeparatorInset({0, 0, 0, 0});
  tableView_->setDataSource(sharedAs<HomeVC_fourth>());
  tableView_->setDelegate(sharedAs<HomeVC_fourth>());
  view()->addSubview(tableView_);

  AppState::shared().isBuildHomeFourth = true;
  // Without a user no count is fetched at load.
  if (SessionRecords::hasUserInfo()) QueryPersonMsgID();
}

void HomeVC_fourth::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, animated);
  // Registering again replaces the subscriptions, so each posting is handled once.
  auto& center = platform::NotificationCenter::defaultCenter();
  auto self = sharedAs<HomeVC_fourth>();
  personMsgObserver_ = center.addObserver(
      notifications::kPersonMsg, platform::weakCall(self, &HomeVC_fourth::persionMsgNotification));
  // Logged out, the count and id are reset, so neither the row number nor the tab badge shows.
  if (!SessionRecords::hasUserInfo()) {
    red_num_ = 0;
    personMsgID_ = kNoMessageID;
    removeTabBadge();
  }
  // The stored id and personMsgID_ are compared as integers. Equal values mean the messages count
  // as read, and the badge is cleared.
  if (idValue(defaults().object(SessionRecords::kPersonMsgID)) == idValue(Json(personMsgID_))) {
    red_num_ = 0;
    removeTabBadge();
  }
  loginOutObserver_ =
      center.addObserver(notifications::kLoginOutFourth,
                         platform::weakCall(self, &HomeVC_fourth::loginOutNotification));
  userView_->refreshUserDetail();
  tableView_->reloadData();
}

int HomeVC_fourth::numberOfRows(platform::TableView&, int section) {
  // Three sections, giving entries 0–2, 3–4 and 5.
  return section == 0 ? 3 : section == 1 ? 2 : 1;
}

double HomeVC_fourth::heightForHeader(platform::TableView&, int section) {
  return section == 0 ? 20 : 10;
}

double HomeVC_fourth::heightForFooter(platform::TableView&, int section) {
  return section == 2 ? 20 : 10;
}

std::shared_ptr<platform::TableViewCell> HomeVC_fourth::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = HomeCell_fourth::menuCell(
      table, platform::jsonElement(dataAry_, static_cast<std::size_t>(entryIndex(path))));
  // The red number is set only on the messages row and only when the count is nonzero.
  if (entryIndex(path) == kMessagesEntry && red_num_ != 0) {
    cell->lab_right_red()->setHidden(false);
    cell->lab_right_red()->setText(std::to_string(red_num_));
  }
  return cell;
}

void HomeVC_fourth::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                    const platform::IndexPath&) {
  HomeCell_fourth::styleMenuRow(cell);
}

void HomeVC_fourth::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  int entry = entryIndex(path);
  // Settings opens without a login; every other entry shows the login prompt first.
  if (entry != kSettingsEntry && !SessionRecords::hasUserInfo()) {
    loginAction();
    return;
  }
  switch (entry) {
    case 0:
      pushPage(*this, platform::make<WelfareListVC>());
      break;
    case 1:
      pushPage(*this, platform::make<MySkinVC>());
      break;
    case 2:
      pushPage(*this, platform::make<MyActivityListVC>());
      break;
    case kAccountEntry:
      pushPage(*this, platform::make<AccountOperationVC>());
      break;
    case kMessagesEntry: {
      auto page = platform::make<OSMessageVC>();
      page->setPersonMsgID(personMsgID_);
      pushPage(*this, page);
      break;
    }
    // Entry 5, settings, is the only other value entryIndex gives.
    default:
      pushPage(*this, platform::make<SettingVC>());
      break;
  }
}

void HomeVC_fourth::loginAction() { promptLogin(*this); }

void HomeVC_fourth::homeView_TopViewBtnAction(int num) {
  switch (num) {
    case HomeView_Top::kLoginTapped:
      pushLogin(*this);
      break;
    case HomeView_Top::kHeadImageTapped:
      showHeadImageSources();
      break;
    case HomeView_Top::kRecordTapped:
      pushPage(*this, platform::make<RecordDetailVC>());
      break;
    default:
      break;
  }
}

void HomeVC_fourth::QueryPersonMsgID() {
  // The stored newest id is sent, 0 when none is stored; the reply's count is read against it.
  const long long mid = idValue(defaults().object(SessionRecords::kPersonMsgID));
  auto self = sharedAs<HomeVC_fourth>();
  AFNetWorkTool::sharedClient().QueryPersonMsgIDWithId(
      static_cast<int>(mid),
      [self, mid](const Json& content, bool ok) {
        if (!ok) return;
        // personMsgID_ is kept even when the count is zero, for the check in viewWillAppear and
        // for OSMessageVC.
        self->personMsgID_ = platform::jsonText(content, "maxid");
        const long long count = platform::jsonInteger(content, "count").value_or(0);
        // Right after a login every message counts as read.
        self->red_num_ = count == 0 || mid == 0 ? 0 : static_cast<int>(count);
        // A zero count removes the badge through setTabBadge.
        self->setTabBadge(self->red_num_);
        self->tableView_->reloadData();
      },
      [self](const std::string&) { ToolForCoding::showHUD(kFailureText, *self->view()); }, false);
}

void HomeVC_fourth::persionMsgNotification(const platform::Notification& notification) {
  const Json& info = notification.object;
  long long maxid = platform::jsonInteger(info, "maxidkey").value_or(0);
  long long count = platform::jsonInteger(info, "countkey").value_or(0);
  // A missing maxidkey makes personMsgID_ "0".
  personMsgID_ = std::to_string(static_cast<int>(maxid));
  // A nonzero count updates red_num_ and the row but leaves the tab badge as it is; a zero count
  // clears both.
  if (count != 0) {
    red_num_ = static_cast<int>(count);
  } else {
    red_num_ = 0;
    removeTabBadge();
  }
  if (tableView_) tableView_->reloadData();
}

void HomeVC_fourth::loginOutNotification(const platform::Notification&) {
  if (userView_) userView_->refreshUserDetail();
  if (tableView_) tableView_->reloadData();
}

void HomeVC_fourth::setTabBadge(int count) {
  if (count == 0) {
    removeTabBadge();
    return;
  }
  if (auto* tabs = tabBarController()) {
    const auto& items = tabs->tabBar()->items();
    // The index is checked against the item count, so a tab bar without a mine tab is left alone.
    if (items.size() > kMineTabIndex) items[kMineTabIndex]->setBadgeValue(std::to_string(count));
  }
}

void HomeVC_fourth::removeTabBadge() {
  if (auto* tabs = tabBarController()) {
    const auto& items = tabs->tabBar()->items();
    // An empty badge value removes the badge.
    if (items.size() > kMineTabIndex) items[kMineTabIndex]->setBadgeValue(std::nullopt);
  }
}

void HomeVC_fourth::showHeadImageSources() {
  // Besides cancel, the buttons are "照相机" and "相册", which actionSheetClickedButton tells apart by
  // kCameraButton and kLibraryButton.
  auto sheet = std::make_shared<platform::ActionSheet>(std::nullopt, sharedAs<HomeVC_fourth>(),
                                                       "取消", "请选择图片来源",
                                                       std::vector<std::string>{"照相机", "相册"});
  auto window = platform::Application::shared().keyWindow();
  // Shown over the key window, or over this screen's view when there is none.
  sheet->showInView(window ? *window : *view());
}

bool HomeVC_fourth::checkDeviceCamera() {
  useCamera_ = platform::ImagePickerController::isSourceTypeAvailable(
      platform::ImagePickerSourceType::Camera);
  return useCamera_;
}

void HomeVC_fourth::actionSheetClickedButton(platform::ActionSheet&, int index) {
  // Cancel and any other index open no picker.
  if (index != kCameraButton && index != kLibraryButton) return;
  checkDeviceCamera();
  auto picker = platform::make<platform::ImagePickerController>();
  picker->setDelegate(sharedAs<HomeVC_fourth>());
  picker->setAllowsEditing(true);
  picker->setModalTransitionStyle(platform::ModalTransitionStyle::CoverVertical);
  picker->setMediaTypes({platform::kMediaTypeImage});
  // The camera is set only when it was chosen and checkDeviceCamera found it available.
  if (index == kCameraButton && useCamera_)
    picker->setSourceType(platform::ImagePickerSourceType::Camera);
  else if (index == kLibraryButton)
    picker->setSourceType(platform::ImagePickerSourceType::PhotoLibrary);
  presentViewController(picker, true);
}

void HomeVC_fourth::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::ImagePickerController& picker, const platform::ImagePickerMediaInfo& info) {
  if (info.mediaType == platform::kMediaTypeImage) {
    // Editing is allowed, so the edited picture comes first; the original is used when there is no
    // edited one.
    const auto& edited = info.editedImage ? info.editedImage : info.originalImage;
    if (edited) {
      // Scaled to a square of kHeadImageSide. A failed scale uploads nothing, but the picker is
      // still dismissed.
      if (auto scaled = ToolForCoding::imageWithImage(*edited, {kHeadImageSide, kHeadImageSide}))
        uploadImage(scaled);
    }
  }
  picker.dismissViewController(true);
}

void HomeVC_fourth::uploadImage(const platform::ImagePtr& image) {
  trackEvent("dravChangeHeadImg", "上传头像");
  std::string data = image->pngData();
  // JPEG at full quality is used only when PNG data comes out empty.
  if (data.empty()) data = image->jpegData(1.0);
  auto hud = platform::ProgressHUD::forView(*view());
  ToolForCoding::showHUDAndHUD(kUploadingText, *view(), hud);
  auto self = sharedAs<HomeVC_fourth>();
  AFNetWorkTool::sharedClient().uploadUserHeadWithData(
      data,
      [self, hud, image](const Json& content, bool ok) {
        // The upload HUD is hidden on every outcome before any message shows.
        hud->hide(true);
        if (!ok) {
          ToolForCoding::showHUD(kUploadFailedText, *self->view());
          return;
        }
        trackEvent("dravChangeHeadImgSuccess", "上传头像成功");
        self->userView_->showPutHeadImage(image);
        // The saved base info gets the new picture address, but only when it is an object.
        Json info = defaults().dictionary(SessionRecords::kBaseInfo);
        // A reply without the new address keeps the old one.
        if (auto address = platform::jsonString(content, "image"); address && info.is_object()) {
          info["UserImage"] = *address;
          SessionRecords::replace(SessionRecords::kBaseInfo, info);
        }
        // The message's completion holds only a weak pointer, so nothing is popped if the screen
        // is gone by then.
        std::weak_ptr<HomeVC_fourth> weak = self;
        ToolForCoding::showHUD(kUploadedText, *self->view(), [weak] {
          auto screen = weak.lock();
          if (auto* navigation = screen ? screen->navigationController() : nullptr)
            navigation->popViewController(true);
        });
      },
      [self, hud](const std::string&) {
        hud->hide(true);
        ToolForCoding::showHUD(kFailureText, *self->view());
      },
      false);
}

// The picker's pages show under the light status bar.
void HomeVC_fourth::willShowViewController(platform::NavigationController&,
                                           platform::ViewController&, bool) {
  // The picker's pages are shown with the light status bar style.
  platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::LightContent);
}

void HomeVC_fourth::didShowViewController(platform::NavigationController&,
                                          platform::ViewController&, bool) {
  platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::LightContent);
}

}  // namespace varsk
