#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/services/push/NotificationTypes.h"

namespace platform {

// What outside services hand to the running application: the entry points of its delegate that
// the system calls. The screen kit's application object implements this and installs itself at
// launch; a test may install its own. Every call arrives on the main run loop.
class ApplicationLink {
 public:
  virtual ~ApplicationLink() = default;

  virtual void didRegisterForRemoteNotifications(const std::string& deviceToken);
  virtual void didFailToRegisterForRemoteNotifications(const std::string& error);
  virtual void didRegisterUserNotificationSettings(const UserNotificationSettings& settings);
  // `byTap`: the player opened the application by tapping the notification, so the application
  // is not active when it arrives; otherwise it arrived while the application was in front.
  virtual void didReceiveRemoteNotification(const nlohmann::json& payload, bool byTap);
  virtual void didReceiveLocalNotification(const LocalNotification& notification);
  // The player chose an action button of an interactive notification.
  virtual void handleRemoteNotificationAction(const std::string& identifier,
                                              const nlohmann::json& payload);
  virtual void handleLocalNotificationAction(const std::string& identifier,
                                             const LocalNotification& notification);
  // Another application (payment app, share target) opens this one with a URL of its scheme.
  virtual bool openURL(const std::string& url, const std::string& sourceApplication);

  // Held weakly: the application object owns itself.
  static void install(std::weak_ptr<ApplicationLink> link);
  static std::shared_ptr<ApplicationLink> current();
};

}  // namespace platform
