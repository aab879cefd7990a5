#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/push/NotificationTypes.h"

namespace platform {

// The first push service: started with its app key; takes the notification registration, the
// device token and the received pushes; keeps aliases, each with its alias type.
//
// Setting: "firstPush.aliasSucceeds" (bool, default true) how the service answers alias
// changes.
class FirstPushService {
 public:
  static constexpr const char* kService = "firstPush";
  static constexpr const char* kAliasSucceedsSetting = "firstPush.aliasSucceeds";
  using AliasCompletion = std::function<void(bool ok, const std::string& alias)>;

  static FirstPushService& shared();
  // Back to a fresh process's service: not started, no aliases, pushes or click reports.
  void reset() { *this = FirstPushService(); }

  void startWithAppKey(const std::string& appKey, const nlohmann::json& launchOptions);
  void registerForRemoteNotificationTypes(int types);
  void registerRemoteNotificationSettings(const UserNotificationSettings& settings);
  // Whether the service shows its own alert for a push that arrives in front.
  void setAutoAlert(bool enabled);
  // Whether the service clears the application's badge.
  void setBadgeClear(bool enabled);
  void registerDeviceToken(const std::string& deviceToken);
  void didReceiveRemoteNotification(const nlohmann::json& payload);
  void sendClickReportForRemoteNotification(const nlohmann::json& payload);
  // The answer comes later on the main loop; a failed change leaves the aliases as they were.
  void setAlias(const std::string& alias, const std::string& type, AliasCompletion completion = {});
  void removeAlias(const std::string& alias, const std::string& type,
                   AliasCompletion completion = {});

  bool isStarted() const { return started_; }
  const std::string& appKey() const { return appKey_; }
  bool autoAlert() const { return autoAlert_; }
  bool badgeClear() const { return badgeClear_; }
  const std::string& deviceToken() const { return deviceToken_; }
  const std::set<std::pair<std::string, std::string>>& aliases() const { return aliases_; }
  const std::vector<nlohmann::json>& receivedPayloads() const { return received_; }
  const std::vector<nlohmann::json>& clickReports() const { return clicks_; }

 private:
  void changeAlias(bool add, const std::string& alias, const std::string& type,
                   AliasCompletion completion);

  bool started_ = false;
  std::string appKey_;
  bool autoAlert_ = true;
  bool badgeClear_ = false;
  std::string deviceToken_;
  std::set<std::pair<std::string, std::string>> aliases_;
  std::vector<nlohmann::json> received_;
  std::vector<nlohmann::json> clicks_;
};

}  // namespace platform
