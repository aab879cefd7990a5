#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonFwd.h"

namespace varsk {

// Keychain items of the app, one per service text (the item's service and account are both
// that text), each holding an archived object. Class operations only.
class WQUserDataManager {
 public:
  WQUserDataManager() = delete;

  // The item of the persistent device id, and its key inside the archived dictionary.
  static constexpr const char* kDeviceIdService = "com.drav.app.allinfo";
  static constexpr const char* kDeviceIdKey = "com.drav.app.password";

  // The device id (despite the names, no password of the player).
  static void savePassWord(const std::string& deviceId);
  static std::optional<std::string> readPassWord();
  static void deletePassWord();

  // Class generic password, service and account both `service`, accessible after first unlock.
  static platform::Json getKeychainQuery(const std::string& service);
  // Replaces the item with one holding the archive of `data`.
  static void save(const std::string& service, const platform::Json& data);
  // The object the item holds; nothing without an item or when its archive cannot be read.
  static std::optional<platform::Json> load(const std::string& service);
  static void deleteItem(const std::string& service);
  static bool hasItem(const std::string& service);
};

}  // namespace varsk
