/*
 * Keeps the login records in user defaults and the passwords of the credentials records in
 * keychain items through WQUserDataManager. Each keychain item is named by a service text built
 * from the record's key. Saving credentials writes the password item, then replaces the record.
 * Removing them deletes the item, then the record, and remove() sends both credentials keys down
 * that path so their password items go too. Session records are built from a login result and
 * stored through replace(). clear() and the two end functions remove records, and the end
 * functions then post the session-ended notification.
 */
#include "app/login/SessionRecords.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/database/FMDBTool.h"
#include "app/kit/Notifications.h"
#include "app/login/LoginSettings.h"
#include "app/login/WQUserDataManager.h"
#include "app/login/sso/SsoLoginResult.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"

namespace varsk {

namespace {

using platform::Json;

// Compares by content, so any text equal to either credentials key matches.
bool isCredentials(std::string_view key) {
  return key == SessionRecords::kAppCredentials || key == SessionRecords::kImCredentials;
}

// A zero-ended field read as UTF-8; bytes that are not UTF-8 give the empty text, as they give
// no text on a phone.
std::string utf8Text(const char* field, std::size_t size) {
  // strnlen stops at the field size, so a field with no zero byte is read in full and never past
  // its end.
  std::string text(field, strnlen(field, size));
  return platform::isValidUtf8(text) ? text : std::string();
}

}  // namespace

double SessionRecords::dateWithGMTOffset() {
  const double now = platform::RunLoop::main().now();
  // The calendar round trip works on the whole second, and the fraction is kept because the offset
  // is added to now itself. Example: in a zone eight hours ahead, now 1000.5 gives whole 1000. Its
  // wall-clock fields read as GMT give 29800, so the offset is 28800 and the result 29800.5; a
  // failed conversion gives offset 0.
  const double whole = std::floor(now);
  // The wall-clock fields of the device's zone read back in GMT give the zone's offset.
  auto asGmt = platform::dateFromCalendar(platform::calendarDate(whole), "GMT");
  const double offset = asGmt ? *asGmt - whole : 0;
  return now + offset;
}

std::string SessionRecords::passwordService(const char* key) {
  return std::string("com.drav.app.") + key;
}

void SessionRecords::saveCredentials(const char* key, const std::string& account, int type,
                                     const std::string& pwd) {
  Json record = {{"account", account}, {"type", type}, {"date", dateWithGMTOffset()}};
  WQUserDataManager::save(passwordService(key), Json(pwd));
  replace(key, std::move(record));
}

std::optional<SessionRecords::Credentials> SessionRecords::credentials(const char* key) {
  Json record = platform::UserDefaults::standard().dictionary(key);
  if (!record.is_object()) return std::nullopt;
  Credentials out;
  out.account = platform::jsonText(record, "account");
  // A record without a type or date reads it as 0; a missing or non-text password item leaves pwd
  // empty.
  out.type = static_cast<int>(platform::jsonInteger(record, "type").value_or(0));
  out.date = record.contains("date") ? platform::jsonDouble(record["date"]).value_or(0) : 0;
  if (auto stored = WQUserDataManager::load(passwordService(key)); stored && stored->is_string())
    out.pwd = stored->get<std::string>();
  return out;
}

void SessionRecords::replaceSavedPassword(const std::string& pwd) {
  // Only keys that already hold a record get the new password; no record is created here.
  for (const char* key : {kAppCredentials, kImCredentials})
    if (platform::UserDefaults::standard().dictionary(key).is_object())
      WQUserDataManager::save(passwordService(key), Json(pwd));
}

void SessionRecords::removeCredentials(const char* key) {
  WQUserDataManager::deleteItem(passwordService(key));
  auto& defaults = platform::UserDefaults::standard();
  defaults.remove(key);
  defaults.synchronize();
}

void SessionRecords::removeOrphanPasswords() {
  auto& defaults = platform::UserDefaults::standard();
  for (const char* key : {kAppCredentials, kImCredentials}) {
    // A key with a record keeps its item; only items whose record is gone are deleted, and a key
    // with no item is skipped without a log.
    if (defaults.dictionary(key).is_object()) continue;
    const auto service = passwordService(key);
    if (!WQUserDataManager::hasItem(service)) continue;
    WQUserDataManager::deleteItem(service);
    platform::log(std::string("SessionRecords: removed the password item of the missing ") + key);
  }
}

Json SessionRecords::sessionRecord(const SsoLoginResult& result, std::int32_t serviceId) {
  // 24 bytes hold the 20 digits of the largest 64-bit value and the terminating zero.
  char id[24];
  std::snprintf(id, sizeof id, "%" PRIu64, result.userId);
  std::string userName = serviceId == kImServiceId
                             ? utf8Text(result.userName, sizeof result.userName)
                             : utf8Text(result.accountNameText, sizeof result.accountNameText);
  return Json{
      {"id", id},
      {"ST", ToolForCoding::BASE64EncodedData(
                 {reinterpret_cast<const char*>(result.ticket), sizeof result.ticket})},
      {"platform", kLoginPlatform},
      {"srv_id", serviceId},
      {"userName", std::move(userName)},
  };
}

void SessionRecords::replace(const char* key, Json value) {
  auto& defaults = platform::UserDefaults::standard();
  // The old value is removed and written first, then the new one is set and written: two writes
  // per replacement.
  defaults.remove(key);
  defaults.synchronize();
  defaults.set(key, std::move(value));
  defaults.synchronize();
}

void SessionRecords::remove(const char* key) {
  // Credentials keys take their keychain item with them.
  if (isCredentials(key)) return removeCredentials(key);
  auto& defaults = platform::UserDefaults::standard();
  defaults.remove(key);
  defaults.synchronize();
}

void SessionRecords::clear() {
  // Each key goes through remove(), so the app credentials lose their password item too.
  for (const char* key : {kAppSession, kAppCredentials, kBaseInfo, kPersonMsgID, kImSession})
    remove(key);
  // The stored skins are the player's own; the next player must not see them.
  FMDBTool::instance().clearSkinTable();
}

void SessionRecords::endSession() {
  clear();
  // Posted only after clear() has returned, so listeners find the records already gone.
  platform::NotificationCenter::defaultCenter().post(notifications::kSessionEnded);
}

void SessionRecords::endImSession() {
  remove(kImSession);
  platform::NotificationCenter::defaultCenter().post(notifications::kSessionEnded);
}

bool SessionRecords::hasAppSession() { return platform::UserDefaults::standard().has(kAppSession); }

bool SessionRecords::hasUserInfo() { return platform::UserDefaults::standard().has(kBaseInfo); }

}  // namespace varsk
