#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/services/push/NotificationTypes.h"

namespace platform {

class Application;

enum class BackgroundFetchResult { NewData, NoData, Failed };

// Keys of the launch options.
inline constexpr const char* kLaunchOptionsRemoteNotificationKey = "remoteNotification";
inline constexpr const char* kLaunchOptionsURLKey = "url";
inline constexpr const char* kLaunchOptionsSourceApplicationKey = "sourceApplication";

// What the application tells its delegate. Where a phone calls the newest form of an entry
// point the delegate answers to, the default of each form here calls the older one.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  virtual bool didFinishLaunching(Application&, const nlohmann::json& /*launchOptions*/) {
    return true;
  }
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidEnterBackground(Application&) {}
  virtual void applicationWillEnterForeground(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
  virtual void applicationDidReceiveMemoryWarning(Application&) {}
  // The system grants a background fetch; the completion says what came of it.
  virtual void performFetch(Application&, std::function<void(BackgroundFetchResult)> completion) {
    completion(BackgroundFetchResult::NoData);
  }

  // Another application opens a URL of ours.
  virtual bool openURLWithOptions(Application& app, const std::string& url,
                                  const nlohmann::json& options);
  virtual bool openURLFromSource(Application& app, const std::string& url,
                                 const std::string& sourceApplication,
                                 const nlohmann::json& annotation);
  virtual bool handleOpenURL(Application&, const std::string&) { return false; }

  virtual void didRegisterUserNotificationSettings(Application&, const UserNotificationSettings&) {}
  // The device token as raw bytes.
  virtual void didRegisterForRemoteNotifications(Application&, const std::string& /*token*/) {}
  virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string& /*error*/) {
  }
  virtual void didReceiveRemoteNotification(Application&, const nlohmann::json& /*payload*/) {}
  virtual void didReceiveRemoteNotificationWithCompletion(
      Application& app, const nlohmann::json& payload,
      std::function<void(BackgroundFetchResult)> completion);
  virtual void handleActionForRemoteNotificationWithResponse(Application& app,
                                                             const std::string& identifier,
                                                             const nlohmann::json& payload,
                                                             const nlohmann::json& responseInfo,
                                                             std::function<void()> completion);
  virtual void handleActionForRemoteNotification(Application&, const std::string& /*identifier*/,
                                                 const nlohmann::json& /*payload*/,
                                                 std::function<void()> completion) {
    completion();
  }
  virtual void handleActionForLocalNotificationWithResponse(Application& app,
                                                            const std::string& identifier,
                                                            const LocalNotification& notification,
                                                            const nlohmann::json& responseInfo,
                                                            std::function<void()> completion);
  virtual void handleActionForLocalNotification(Application&, const std::string& /*identifier*/,
                                                const LocalNotification&,
                                                std::function<void()> completion) {
    completion();
  }
  virtual void didReceiveLocalNotification(Application&, const LocalNotification&) {}
};

}  // namespace platform
