#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/AppState.h"
#include "app/shell/AppEntry.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Subscription.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Responder.h"

namespace platform {
class TabBarController;
class ViewController;
class Window;
struct Notification;
}  // namespace platform

namespace varsk {

// The application's delegate: the launch sequence with its festival skin and four-tab shell,
// the 15-second personal-message poll, the daily renewal of the saved logins, and whatever
// reaches the application from outside (device token, pushes, notification actions, URLs of
// the payment app and the share targets). Other screens reach its flags through shared().
class AppDelegate : public platform::Responder,
                    public platform::ApplicationDelegate,
                    public platform::AlertViewDelegate,
                    public AppShell,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  // The festival skin's days (the skin switch itself: app/kit/Skin.h).
  static constexpr const char* kFestivalEnd = "2016-07-31 23:59:00";
  static constexpr const char* kFestivalStart = "2016-07-21 10:00:00";

  static constexpr double kPollInterval = 15;
  // Said at the end, after the number of chat messages a full disk kept from being stored.
  static constexpr const char* kHeldMessagesLostText = "条消息未能保存，请清理手机存储空间!";
  // Said once a damaged store was salvaged: how many chat messages came back, the rest lost.
  static std::string storeSalvagedText(long long messages);
  // Saved logins older than this are renewed when the application comes back.
  static constexpr double kRenewalAge = 86400;

  // Push alerts, by the kind of the push.
  static constexpr int kNoticeAlertTag = 20161;
  static constexpr int kNewsAlertTag = 20162;
  static constexpr int kOtherAlertTag = 20163;

  AppDelegate();
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The application's delegate when it is one of these, else null. Screens never need it:
  // what they share lives in app/kit.
  static std::shared_ptr<AppDelegate> shared();

  const std::shared_ptr<platform::Window>& window() const override { return window_; }
  const std::shared_ptr<platform::TabBarController>& tabBarVC() const override { return tabBarVC_; }
  // The flags the delegate carries for other screens, kept in the app state they share.
  const std::optional<std::string>& device_token() const { return AppState::shared().device_token; }
  void setDevice_token(std::optional<std::string> token) {
    AppState::shared().device_token = std::move(token);
  }
  bool isOpenNotification() const { return AppState::shared().isOpenNotification; }
  void setIsOpenNotification(bool open) { AppState::shared().isOpenNotification = open; }
  bool isBuildHomeFourth() const { return AppState::shared().isBuildHomeFourth; }
  void setIsBuildHomeFourth(bool built) { AppState::shared().isBuildHomeFourth = built; }
  // The last push payload handled (null when none).
  const platform::Json& userInfoDic() const override { return userInfoDic_; }
  platform::Timer* connectTimer() const { return connectTimer_.get(); }

  // Launch.
  bool didFinishLaunching(platform::Application& app, const platform::Json& launchOptions) override;
  void checkTimeWithStr(const std::string& endTime);
  bool openPiFuWithTimeStr(const std::string& startTime) const;
  void settingAppWithOptions(const platform::Json& launchOptions);
  void settingNavgationBarStyle();
  void settingTabBarStyle();
  void addTabBarWithVCAry(const std::vector<std::shared_ptr<platform::ViewController>>& vcAry,
                          const std::vector<std::string>& titleAry,
                          const std::vector<std::string>& imgNameAry,
                          const std::vector<std::string>& selectedImgNameAry);
  void settingTabBarItemWithVc(platform::ViewController& vc, const std::string& title,
                               const std::string& imgName, const std::string& selectedImgName,
                               int type);
  void analytics();
  void networkDidReceiveMessage(const platform::Notification& notification);
  void storeSalvaged(const platform::Notification& notification);

  // Message poll and life cycle.
  void emergencyNotification() override;
  void QueryPersonMsgID();
  void GetPersonMsgListWithMaxId(long long maxId);
  void checkSysMsgID();
  void checkSysMsgWithMid(long long mid);
  void applicationDidBecomeActive(platform::Application& app) override;
  void applicationDidEnterBackground(platform::Application& app) override;
  void applicationWillTerminate(platform::Application& app) override;
  void performFetch(platform::Application& app,
                    std::function<void(platform::BackgroundFetchResult)> completion) override;
  void needRefreshInBackground();
  void updateSSO();
  void IMSSOUpdate();
  void startSocket();

  // Pushes and notifications.
  void didRegisterForRemoteNotifications(platform::Application& app,
                                         const std::string& token) override;
  bool isAllowedNotification() const;
  void registerDeviceToken(const std::string& record);
  void deleteToken();
  void didReceiveRemoteNotification(platform::Application& app,
                                    const platform::Json& payload) override;
  void didReceiveRemoteNotificationWithCompletion(
      platform::Application& app, const platform::Json& payload,
      std::function<void(platform::BackgroundFetchResult)> completion) override;
  void handleAcceptRemoteNotification(const platform::Json& payload);
  void alertViewClickedButton(platform::AlertView& alert, int index) override;
  void handleActionForRemoteNotification(platform::Application& app, const std::string& identifier,
                                         const platform::Json& payload,
                                         std::function<void()> completion) override;
  void handleActionForRemoteNotificationWithResponse(platform::Application& app,
                                                     const std::string& identifier,
                                                     const platform::Json& payload,
                                                     const platform::Json& responseInfo,
                                                     std::function<void()> completion) override;
  void handleActionForLocalNotification(platform::Application& app, const std::string& identifier,
                                        const platform::LocalNotification& notification,
                                        std::function<void()> completion) override;
  void handleActionForLocalNotificationWithResponse(platform::Application& app,
                                                    const std::string& identifier,
                                                    const platform::LocalNotification& notification,
                                                    const platform::Json& responseInfo,
                                                    std::function<void()> completion) override;
  void didReceiveLocalNotification(platform::Application& app,
                                   const platform::LocalNotification& notification) override;
  void scheduleAlarm() override;

  // URLs from the payment app and the share targets.
  bool handleOpenURL(platform::Application& app, const std::string& url) override;
  bool openURLFromSource(platform::Application& app, const std::string& url,
                         const std::string& sourceApplication,
                         const platform::Json& annotation) override;
  bool openURLWithOptions(platform::Application& app, const std::string& url,
                          const platform::Json& options) override;

 private:
  // What the notification actions and local notifications all do.
  void clearBadgeAndLocalNotifications();
  bool openReturnURL(const std::string& url);
  void showPushAlert(int tag, const std::string& title, const std::string& message,
                     const std::string& cancel, std::vector<std::string> others = {});
  // Seconds since the saved credentials of a login were dated; nothing without them.
  static std::optional<double> savedLoginAge(const char* recordKey);

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::TabBarController> tabBarVC_;
  platform::Json userInfoDic_;
  platform::ScopedTimer connectTimer_;
  platform::Subscription pushMessageObserver_;
  platform::Subscription salvageObserver_;
};

}  // namespace varsk
