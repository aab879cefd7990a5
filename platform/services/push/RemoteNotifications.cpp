#include "platform/services/push/RemoteNotifications.h"

#include <algorithm>
#include <random>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/services/ApplicationLink.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

namespace {
bool allowed() {
  return ServiceSettings::shared().flag(RemoteNotifications::kAllowedSetting, true);
}

std::filesystem::path tokenFile() { return Sandbox::library() / "Services" / "device-token"; }

std::string fromHex(std::string_view text) {
  std::string bytes;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return {};
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}
}  // namespace

RemoteNotifications& RemoteNotifications::shared() {
  static RemoteNotifications system;
  return system;
}

void RemoteNotifications::reset() {
  for (auto& [id, entry] : scheduled_) entry.timer->invalidate();
  *this = RemoteNotifications();
}

void RemoteNotifications::registerUserNotificationSettings(
    const UserNotificationSettings& settings) {
  registered_ = settings;
  ServiceRecorder::shared().record(kService, "registerUserNotificationSettings", toJson(settings));
  dispatchMain([this] {
    if (auto app = ApplicationLink::current())
      app->didRegisterUserNotificationSettings(currentUserNotificationSettings());
  });
}

UserNotificationSettings RemoteNotifications::currentUserNotificationSettings() const {
  UserNotificationSettings current = registered_;
  if (!allowed()) current.types = kNotificationTypeNone;
  return current;
}

void RemoteNotifications::registerForRemoteNotifications() {
  ServiceRecorder::shared().record(kService, "registerForRemoteNotifications");
  dispatchMain([this] {
    auto app = ApplicationLink::current();
    if (!app) return;
    auto error = ServiceSettings::shared().text(kRegistrationErrorSetting, "");
    if (!error.empty()) {
      app->didFailToRegisterForRemoteNotifications(error);
      return;
    }
    app->didRegisterForRemoteNotifications(deviceToken());
  });
}

void RemoteNotifications::registerForRemoteNotificationTypes(int types) {
  legacyTypes_ = types;
  ServiceRecorder::shared().record(kService, "registerForRemoteNotificationTypes",
                                   {{"types", types}});
  registerForRemoteNotifications();
}

int RemoteNotifications::enabledRemoteNotificationTypes() const {
  return allowed() ? legacyTypes_ : kNotificationTypeNone;
}

void RemoteNotifications::scheduleLocalNotification(const LocalNotification& notification) {
  ServiceRecorder::shared().record(kService, "scheduleLocalNotification", toJson(notification));
  std::uint64_t id = nextId_++;
  double delay = std::max(0.0, notification.fireDate - RunLoop::main().now());
  Scheduled entry{notification, nullptr};
  entry.timer = Timer::scheduled(delay, false, [this, id](Timer&) { fire(id); });
  scheduled_.emplace_back(id, std::move(entry));
}

void RemoteNotifications::fire(std::uint64_t id) {
  auto it = std::find_if(scheduled_.begin(), scheduled_.end(),
                         [id](const auto& entry) { return entry.first == id; });
  if (it == scheduled_.end()) return;
  LocalNotification notification = it->second.notification;
  if (notification.repeatInterval > 0) {
    // A repeating one stays scheduled: next at its date plus the interval.
    it->second.notification.fireDate += notification.repeatInterval;
    it->second.timer =
        Timer::scheduled(notification.repeatInterval, false, [this, id](Timer&) { fire(id); });
  } else {
    scheduled_.erase(it);
  }
  ServiceRecorder::shared().record(kService, "localNotificationFired", toJson(notification));
  if (auto app = ApplicationLink::current()) app->didReceiveLocalNotification(notification);
}

void RemoteNotifications::cancelAllLocalNotifications() {
  ServiceRecorder::shared().record(kService, "cancelAllLocalNotifications");
  for (auto& [id, entry] : scheduled_) entry.timer->invalidate();
  scheduled_.clear();
}

std::vector<LocalNotification> RemoteNotifications::scheduledLocalNotifications() const {
  std::vector<LocalNotification> list;
  for (const auto& [id, entry] : scheduled_) list.push_back(entry.notification);
  return list;
}

std::string RemoteNotifications::deviceToken() {
  if (auto saved = readFile(tokenFile())) {
    auto bytes = fromHex(*saved);
    if (bytes.size() == kDeviceTokenLength) return bytes;
  }
  std::random_device random;
  std::string bytes;
  for (std::size_t i = 0; i < kDeviceTokenLength; ++i)
    bytes.push_back(static_cast<char>(random() & 0xff));
  setDeviceToken(bytes);
  return bytes;
}

void RemoteNotifications::setDeviceToken(const std::string& bytes) {
  writeFileAtomically(tokenFile(), hex(bytes));
}

std::string RemoteNotifications::hex(std::string_view bytes) { return hexString(bytes); }

void RemoteNotifications::deliver(const nlohmann::json& payload, bool byTap) {
  ServiceRecorder::shared().record(kService, "deliver", {{"payload", payload}, {"byTap", byTap}});
  dispatchMain([payload, byTap] {
    if (auto app = ApplicationLink::current()) app->didReceiveRemoteNotification(payload, byTap);
  });
}

void RemoteNotifications::chooseAction(const std::string& identifier,
                                       const nlohmann::json& payload) {
  ServiceRecorder::shared().record(kService, "chooseAction",
                                   {{"identifier", identifier}, {"payload", payload}});
  dispatchMain([identifier, payload] {
    if (auto app = ApplicationLink::current())
      app->handleRemoteNotificationAction(identifier, payload);
  });
}

}  // namespace platform
