#pragma once

#include <memory>
#include <optional>
#include <string>

#include "home/HomeView_Function.h"
#include "home/HomeView_User.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
struct Notification;
}

namespace varsk {

// The home tab's root: the user bar and the function grid over the recommended news and
// videos. At load it checks for a newer version; at every appearance it refreshes the user bar
// and prefetches the launch adverts on Wi-Fi. It also answers the forced logout, the
// operation-confirmation message of the poll and a tapped news push, from its first
// appearance on, whichever tab is in front.
class HomeVC_first : public platform::ViewController,
                     public platform::TableViewDataSource,
                     public platform::TableViewDelegate,
                     public platform::AlertViewDelegate,
                     public HomeView_UserDelegate,
                     public HomeView_FunctionDelegate {
 public:
  static constexpr int kLoginAlertTag = 80000;
  static constexpr int kUpdateAlertTag = 80001;
  static constexpr int kForcedUpdateAlertTag = 80011;
  static constexpr double kTopHeight = 280;
  static constexpr double kRowHeight = 70;
  static constexpr double kHeaderHeight = 30;
  static constexpr const char* kHeaderTitle = "猜你喜欢";
  static constexpr const char* kFailureText = "请求失败，请稍后重试!";
  static constexpr const char* kLoadingText = "加载中...";
  static constexpr const char* kLocatedText = "定位成功";
  static constexpr const char* kLocateFailedText = "定位失败，请稍后重试";
  // Asked for when no category is named "综合".
  static constexpr const char* kDefaultNewsCategories = "1,2,3,4,9";
  static constexpr int kTopCount = 3;

  const std::shared_ptr<platform::View>& topView() const { return topView_; }
  const std::shared_ptr<HomeView_User>& userView() const { return userView_; }
  const std::shared_ptr<HomeView_Function>& functionView() const { return functionView_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  // Feed rows: news rows first, then video rows.
  const platform::Json& dataAry() const { return dataAry_; }
  const std::string& downloadPath() const { return downloadPath_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfRows(platform::TableView&, int) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return kRowHeight;
  }
  double heightForHeader(platform::TableView&, int) override { return kHeaderHeight; }
  double heightForFooter(platform::TableView&, int) override { return 0; }
  std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  void userHeadBtnAction(int code) override;
  void optionActionWithNum(int num) override;
  void alertViewClickedButton(platform::AlertView& alert, int index) override;
  void loginAction();
  void citySelectNotification(const platform::Notification& notification);
  void loginOutNotification(const platform::Notification& notification);
  void emergencyNotification(const platform::Notification& notification);
  void showNewsNotification(const platform::Notification& notification);
  void newsPushShowWithDic(const platform::Json& payload);

  // The version check, once per load.
  void checkVersion();
  // The feed load, step by step; the header's pull starts it.
  void addRefresh();
  void getNewsCategory();
  void getServerFavNewsWithAry(const platform::Json& categories);
  void getVideoCategory();
  void getServerFavVideosWithAry(const platform::Json& categories);
  // The advert prefetch, at every appearance.
  void addServerRequest();
  // Orders the rows newest first by their dates; the feed load keeps news before videos and
  // does not call it.
  void sortData();
  // Whether the first service date ("/Date(ms)/") is strictly later than the second; a text
  // without a date counts as 1970.
  static bool compareWithTime(const std::string& first, const std::string& second);

  // Whether `latest` is a newer version than `installed`: major, minor and patch numbers
  // compared in that order, a missing number counting as 0.
  static bool isNewerVersion(const std::string& latest, const std::string& installed);
  // The advert list in the slot script's text (the first list it holds); nothing when the
  // text holds none or it is not JSON.
  static std::optional<platform::Json> advertsInScript(const std::string& script);
  // The feed rows of a reply, flagged by their categories.
  static platform::Json newsRows(const platform::Json& items, const platform::Json& categories);
  static platform::Json videoRows(const platform::Json& items, const platform::Json& categories);

 private:
  void feedFailed();

  std::shared_ptr<platform::View> topView_;
  std::shared_ptr<HomeView_User> userView_;
  std::shared_ptr<HomeView_Function> functionView_;
  std::shared_ptr<platform::TableView> tableView_;
  platform::Json dataAry_ = platform::Json::array();
  std::string downloadPath_;
  std::shared_ptr<platform::ProgressHUD> hud_;
  platform::Subscription loginOutObserver_, emergencyObserver_, newsObserver_, cityObserver_;
};

}  // namespace varsk
