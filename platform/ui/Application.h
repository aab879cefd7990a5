#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/ApplicationDelegate.h"

namespace platform {

class Window;

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default, LightContent };

inline constexpr double kBackgroundFetchIntervalMinimum = 0;
inline constexpr double kBackgroundFetchIntervalNever = std::numeric_limits<double>::max();

// The application: its delegate, its state, and what it asked of the system (background-fetch
// interval, badge number, status bar, notification registrations, URLs opened), kept so that
// tests and the console can see them. What the system does to the application (launch,
// activation, background fetch, pushes, URLs from other applications) is driven from here too.
class Application {
 public:
  static Application& shared();
  // A fresh application for the next test.
  static void resetShared();

  // The program's entry point: the sandbox from the arguments, the main loop on the system
  // clock, the delegate made and launched; then the loop runs until stop(). Returns the exit
  // status.
  static int main(int argc, char** argv,
                  const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate);
  // Launches as main() does, without running the loop. The state is inactive while the
  // delegate finishes launching, then active.
  bool launch(std::shared_ptr<ApplicationDelegate> delegate,
              const nlohmann::json& launchOptions = nullptr);
  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  ApplicationState applicationState() const { return state_; }
  std::shared_ptr<Window> keyWindow() const;

  // What the system does.
  void resignActive();
  void becomeActive();
  void enterBackground();
  void enterForeground();
  void terminate();
  // The system grants a background fetch (whatever the interval); `done` gets the result.
  void performBackgroundFetch(std::function<void(BackgroundFetchResult)> done = {});
  // Another application opens `url`; the delegate's answer is returned.
  bool openURLFromApplication(const std::string& url, const std::string& sourceApplication = {});
  // A push arrives. In the background or when `tapped` (the player opened it), the
  // application comes to the front and is inactive while the delegate hears of it.
  void receiveRemoteNotification(const nlohmann::json& payload, bool tapped = false,
                                 std::function<void(BackgroundFetchResult)> done = {});
  void handleRemoteNotificationAction(const std::string& identifier, const nlohmann::json& payload,
                                      std::function<void()> done = {});
  void receiveLocalNotification(const LocalNotification& notification);
  void handleLocalNotificationAction(const std::string& identifier,
                                     const LocalNotification& notification,
                                     std::function<void()> done = {});
  // Every loaded screen reachable from the windows, and the delegate, hear of it.
  void simulateMemoryWarning();

  // What the application asks.
  double minimumBackgroundFetchInterval() const { return fetchInterval_; }
  void setMinimumBackgroundFetchInterval(double interval) { fetchInterval_ = interval; }
  long applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(long number) { badge_ = number; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style, bool animated = false);

  // Opens the URL with the system: "tel:" calls (dialled by the phone stand-in without asking),
  // web addresses go to the browser, other
  // schemes to the application that handles them. Every URL asked for is recorded; the answer
  // is whether something could open it.
  bool openURL(const std::string& url);
  bool canOpenURL(const std::string& url) const;
  const std::vector<std::string>& openedURLs() const { return opened_; }
  // Which schemes something on this phone opens (a setting; tel, sms, mailto, http, https and
  // the store's by default).
  void setCanOpenScheme(const std::string& scheme, bool can);

  // Notification registration goes to the system's side (RemoteNotifications), which answers
  // the delegate on the main loop.
  void registerUserNotificationSettings(const UserNotificationSettings& settings);
  UserNotificationSettings currentUserNotificationSettings() const;
  void registerForRemoteNotificationTypes(int types);
  int enabledRemoteNotificationTypes() const;
  void registerForRemoteNotifications();
  bool isRegisteredForRemoteNotifications() const { return registeredRemote_; }
  void scheduleLocalNotification(const LocalNotification& notification);
  std::vector<LocalNotification> scheduledLocalNotifications() const;
  void cancelAllLocalNotifications();

 private:
  Application();
  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::Inactive;
  bool launched_ = false;
  double fetchInterval_ = kBackgroundFetchIntervalNever;
  long badge_ = 0;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  std::vector<std::string> opened_;
  std::map<std::string, bool> schemes_;
  bool registeredRemote_ = false;
  // What the services hand to the application; installed while this object lives.
  class Link;
  std::shared_ptr<Link> link_;
};

}  // namespace platform
