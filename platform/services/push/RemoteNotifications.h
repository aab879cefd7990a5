#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/services/push/NotificationTypes.h"

namespace platform {

class Timer;

// The system's side of notifications: registration of notification settings and for remote
// notifications (the device token), local notifications, and the arrival of pushes. What the
// system hands back goes to the application through ApplicationLink, on the main loop.
//
// Settings: "push.allowed" (bool, default true) whether the player allows notifications;
// "push.registrationError" (text, default empty) when set, registration for remote
// notifications fails with it.
class RemoteNotifications {
 public:
  static constexpr const char* kService = "notifications";
  static constexpr const char* kAllowedSetting = "push.allowed";
  static constexpr const char* kRegistrationErrorSetting = "push.registrationError";
  static constexpr std::size_t kDeviceTokenLength = 32;

  static RemoteNotifications& shared();
  // Back to a fresh process's system side: nothing registered, no local notification
  // scheduled. The device token stays with its sandbox.
  void reset();

  void registerUserNotificationSettings(const UserNotificationSettings& settings);
  // The types are none while the player does not allow notifications.
  UserNotificationSettings currentUserNotificationSettings() const;
  void registerForRemoteNotifications();
  // The registration of systems before 8: types only, and the token follows.
  void registerForRemoteNotificationTypes(int types);
  int enabledRemoteNotificationTypes() const;

  void scheduleLocalNotification(const LocalNotification& notification);
  void cancelAllLocalNotifications();
  std::vector<LocalNotification> scheduledLocalNotifications() const;

  // The device's token: 32 random bytes made once per sandbox and kept, as a phone keeps it
  // across launches. Tests may replace it.
  std::string deviceToken();
  void setDeviceToken(const std::string& bytes);
  static std::string hex(std::string_view bytes);

  // A push arrives: in front, or opened by the player's tap.
  void deliver(const nlohmann::json& payload, bool byTap);
  // The player picks an action button of an interactive push.
  void chooseAction(const std::string& identifier, const nlohmann::json& payload);

 private:
  struct Scheduled {
    LocalNotification notification;
    std::shared_ptr<Timer> timer;
  };
  void fire(std::uint64_t id);

  UserNotificationSettings registered_;
  int legacyTypes_ = kNotificationTypeNone;
  std::vector<std::pair<std::uint64_t, Scheduled>> scheduled_;
  std::uint64_t nextId_ = 1;
};

}  // namespace platform
