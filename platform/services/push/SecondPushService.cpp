#include "platform/services/push/SecondPushService.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/push/RemoteNotifications.h"

namespace platform {

SecondPushService& SecondPushService::shared() {
  static SecondPushService service;
  return service;
}

void SecondPushService::setupWithOption(const nlohmann::json& launchOptions,
                                        const std::string& appKey, const std::string& channel,
                                        bool apsForProduction) {
  appKey_ = appKey;
  channel_ = channel;
  production_ = apsForProduction;
  ServiceRecorder::shared().record(kService, "setup",
                                   {{"launchOptions", launchOptions},
                                    {"appKey", ServiceRecorder::hidden(appKey)},
                                    {"channel", channel},
                                    {"apsForProduction", apsForProduction}});
}

void SecondPushService::registerForRemoteNotificationTypes(
    int types, const std::vector<NotificationCategory>& categories) {
  ServiceRecorder::shared().record(kService, "registerForRemoteNotificationTypes",
                                   toJson(UserNotificationSettings{types, categories}));
}

void SecondPushService::setLogOff() {
  logging_ = false;
  ServiceRecorder::shared().record(kService, "setLogOff");
}

void SecondPushService::registerDeviceToken(const std::string& deviceToken) {
  deviceToken_ = deviceToken;
  ServiceRecorder::shared().record(kService, "registerDeviceToken",
                                   {{"token", RemoteNotifications::hex(deviceToken)}});
}

void SecondPushService::handleRemoteNotification(const nlohmann::json& payload) {
  handled_.push_back(payload);
  ServiceRecorder::shared().record(kService, "handleRemoteNotification", {{"payload", payload}});
}

void SecondPushService::deliverMessage(const nlohmann::json& message) {
  ServiceRecorder::shared().record(kService, "deliverMessage", {{"message", message}});
  dispatchMain([message] {
    NotificationCenter::defaultCenter().post(kDidReceiveMessageNotification, nullptr, message);
  });
}

}  // namespace platform
