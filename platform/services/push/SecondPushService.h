#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/push/NotificationTypes.h"

namespace platform {

// The second push service: set up with its app key, a channel name and the production flag;
// takes the registration, the device token and the received pushes. Its in-app messages
// (sent through its own connection, not as pushes) are posted on the notification centre.
class SecondPushService {
 public:
  static constexpr const char* kService = "secondPush";
  // Posted with the message as the user info.
  static constexpr const char* kDidReceiveMessageNotification = "SecondPushDidReceiveMessage";

  static SecondPushService& shared();
  // Back to a fresh process's service: not set up, nothing handled.
  void reset() { *this = SecondPushService(); }

  void setupWithOption(const nlohmann::json& launchOptions, const std::string& appKey,
                       const std::string& channel, bool apsForProduction);
  void registerForRemoteNotificationTypes(int types,
                                          const std::vector<NotificationCategory>& categories);
  void setLogOff();
  void registerDeviceToken(const std::string& deviceToken);
  void handleRemoteNotification(const nlohmann::json& payload);

  // An in-app message arrives (the console or a test sends one).
  void deliverMessage(const nlohmann::json& message);

  const std::string& appKey() const { return appKey_; }
  const std::string& channel() const { return channel_; }
  bool apsForProduction() const { return production_; }
  bool loggingOn() const { return logging_; }
  const std::string& deviceToken() const { return deviceToken_; }
  const std::vector<nlohmann::json>& handledPayloads() const { return handled_; }

 private:
  std::string appKey_;
  std::string channel_;
  bool production_ = false;
  bool logging_ = true;
  std::string deviceToken_;
  std::vector<nlohmann::json> handled_;
};

}  // namespace platform
