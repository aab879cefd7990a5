/*
 * Stores JSON objects in keychain items, one item per service text, with the item's service and
 * account both set to that text. save() wraps the object in an archive document naming its format
 * and version, replacing any item already there. load() reads the item back and accepts only an
 * archive of that exact format and version. The device id is one such object: a dictionary with a
 * single key, under its own service.
 */
#include "app/login/WQUserDataManager.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"

namespace varsk {

namespace {

using platform::Json;

// The archive is a small JSON document; only this class ever reads it back.
constexpr const char* kArchiveFormat = "WQKeyedArchive";
constexpr int kArchiveVersion = 1;

std::string archive(const Json& object) {
  return Json{{"$archiver", kArchiveFormat}, {"$version", kArchiveVersion}, {"root", object}}
      .dump();
}

// reason is set only on failure; unparsable text, a non-object, another format or version, or a
// missing root all give nothing.
std::optional<Json> unarchive(const std::string& bytes, std::string& reason) {
  auto parsed = platform::parseJson(bytes);
  if (!parsed || !parsed->is_object()) {
    reason = "not an archive";
    return std::nullopt;
  }
  if (parsed->value("$archiver", "") != kArchiveFormat ||
      parsed->value("$version", 0) != kArchiveVersion || !parsed->contains("root")) {
    reason = "unknown archive format";
    return std::nullopt;
  }
  return (*parsed)["root"];
}

struct Item {
  std::string service;
  std::string account;
};

// Reads service and account back out of the query getKeychainQuery built, so every operation uses
// the same pair.
Item itemOf(const Json& query) {
  return {platform::jsonText(query, "service"), platform::jsonText(query, "account")};
}

}  // namespace

void WQUserDataManager::savePassWord(const std::string& deviceId) {
  save(kDeviceIdService, Json{{kDeviceIdKey, deviceId}});
}

std::optional<std::string> WQUserDataManager::readPassWord() {
  auto stored = load(kDeviceIdService);
  if (!stored) return std::nullopt;
  return platform::jsonString(*stored, kDeviceIdKey);
}

void WQUserDataManager::deletePassWord() { deleteItem(kDeviceIdService); }

Json WQUserDataManager::getKeychainQuery(const std::string& service) {
  return Json{{"class", "genericPassword"},
              {"service", service},
              {"account", service},
              {"accessible", "afterFirstUnlock"}};
}

void WQUserDataManager::save(const std::string& service, const Json& data) {
  auto item = itemOf(getKeychainQuery(service));
  auto& keychain = platform::Keychain::standard();
  // The old item is removed before the new one is set, so when the set fails only the log remains
  // and no item is left.
  keychain.remove(item.service, item.account);
  if (!keychain.set(item.service, item.account, archive(data)))
    platform::log("Keychain: could not store the item of " + service);
}

std::optional<Json> WQUserDataManager::load(const std::string& service) {
  auto item = itemOf(getKeychainQuery(service));
  auto bytes = platform::Keychain::standard().get(item.service, item.account);
  if (!bytes) return std::nullopt;
  std::string reason;
  auto object = unarchive(*bytes, reason);
  // A readable item whose archive cannot be read is logged and reported as nothing, the same as no
  // item.
  if (!object) platform::log("Unarchive of " + service + " failed: " + reason);
  return object;
}

void WQUserDataManager::deleteItem(const std::string& service) {
  auto item = itemOf(getKeychainQuery(service));
  platform::Keychain::standard().remove(item.service, item.account);
}

bool WQUserDataManager::hasItem(const std::string& service) {
  auto item = itemOf(getKeychainQuery(service));
  return platform::Keychain::standard().contains(item.service, item.account);
}

}  // namespace varsk
