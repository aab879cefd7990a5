#pragma once

#include <memory>
#include <string>

#include "home/mine/HomeView_Top.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Subscription.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
struct Notification;
}

namespace varsk {

// The Mine tab's root: the player's header with the battle statistics, the entries to the
// personal pages, and the unread count of personal messages that the poll reports, on the
// "系统信息" entry and on the tab's badge. The player replaces the head image from here.
class HomeVC_fourth : public platform::ViewController,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public HomeView_TopDelegate,
                      public platform::ActionSheetDelegate,
                      public platform::ImagePickerControllerDelegate {
 public:
  static constexpr int kMineTabIndex = 3;
  // The head-image source sheet's buttons, by index.
  static constexpr int kCameraButton = 1;
  static constexpr int kLibraryButton = 2;
  // The uploaded head image's side, in pixels.
  static constexpr double kHeadImageSide = 300;
  static constexpr const char* kFailureText = "请求失败，请稍后重试!";

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<HomeView_Top>& userView() const { return userView_; }
  const platform::Json& dataAry() const { return dataAry_; }
  int red_num() const { return red_num_; }
  const std::string& personMsgID() const { return personMsgID_; }
  bool useCamera() const { return useCamera_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfSections(platform::TableView&) override { return 3; }
  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 45; }
  double heightForHeader(platform::TableView&, int section) override;
  double heightForFooter(platform::TableView&, int section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  void loginAction();
  void homeView_TopViewBtnAction(int num) override;
  void QueryPersonMsgID();
  void persionMsgNotification(const platform::Notification& notification);
  void loginOutNotification(const platform::Notification& notification);

  // The head image: the source sheet, the picker, the upload.
  bool checkDeviceCamera();
  void actionSheetClickedButton(platform::ActionSheet& sheet, int index) override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      platform::ImagePickerController& picker, const platform::ImagePickerMediaInfo& info) override;
  void uploadImage(const platform::ImagePtr& image);
  void willShowViewController(platform::NavigationController&, platform::ViewController&,
                              bool) override;
  void didShowViewController(platform::NavigationController&, platform::ViewController&,
                             bool) override;

 private:
  void showHeadImageSources();
  void removeTabBadge();
  void setTabBadge(int count);

  std::shared_ptr<platform::TableView> tableView_;
  std::shared_ptr<HomeView_Top> userView_;
  platform::Json dataAry_ = platform::Json::array();
  int red_num_ = 0;
  std::string personMsgID_ = "0";
  bool useCamera_ = false;
  platform::Subscription personMsgObserver_, loginOutObserver_;
};

}  // namespace varsk
