#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/JsonFwd.h"

namespace varsk {

struct SsoLoginResult;

// The session records every part of the app reads from user defaults, and the operations that
// write and remove them. Every change is written to storage at once. The password of a
// credentials record never goes into user defaults: it lives in a keychain item of its own,
// which goes when the record goes. Class operations only; main loop only.
class SessionRecords {
 public:
  SessionRecords() = delete;

  // App session: `id`, `ST`, `platform`, `srv_id`, `userName`. Its presence means logged in.
  static constexpr const char* kAppSession = "sso_verify";
  // IM session, the same fields.
  static constexpr const char* kImSession = "sso_verify_2";
  // Credentials of the last app and IM logins: `account`, `type`, `date` (seconds since 1970
  // of the attempt, plus the device's offset from GMT); the password is in the keychain.
  static constexpr const char* kAppCredentials = "userSavedPwd";
  static constexpr const char* kImCredentials = "userSavedPwd_2";
  static constexpr const char* kBaseInfo = "baseInfo";
  static constexpr const char* kPersonMsgID = "PersonMsgID";
  static constexpr const char* kImIP = "imIP";

  struct Credentials {
    std::string account;
    int type = 0;
    // Empty when the keychain holds no password for the record.
    std::string pwd;
    double date = 0;
  };

  // Now, plus the device's current offset from GMT: the local wall-clock time read as GMT.
  static double dateWithGMTOffset();

  // Replaces the record under `key` (kAppCredentials or kImCredentials) with one dated now,
  // and its password item.
  static void saveCredentials(const char* key, const std::string& account, int type,
                              const std::string& pwd);
  // The record under `key` with its password; nothing without a record.
  static std::optional<Credentials> credentials(const char* key);
  // The record and its password item.
  static void removeCredentials(const char* key);
  // After a password change: the password of each credentials record there is, replaced;
  // their dates stay, so the renewals keep their time and log in with the new password.
  static void replaceSavedPassword(const std::string& pwd);
  // Removes the password items of the app and IM credentials that no record names any more
  // (records lost with unreadable user defaults): a secret is kept no longer than its record.
  static void removeOrphanPasswords();

  // The session record of a successful login for a service: the user id in decimal, the
  // ticket in standard Base64, platform, service id, and as `userName` the result's account
  // name text (app service) or its user name (IM service), read as UTF-8.
  static platform::Json sessionRecord(const SsoLoginResult& result, std::int32_t serviceId);

  // Replaces a record: removed, written, then stored anew and written.
  static void replace(const char* key, platform::Json value);
  // Removes a record (a credentials record with its password) and writes the defaults.
  static void remove(const char* key);

  // The session clear: `sso_verify`, `userSavedPwd`, `baseInfo`, `PersonMsgID` and
  // `sso_verify_2` removed in this order, each removal written. The failed app login, the
  // forced logout, the settings logout and the IM kick-out all end a session through it.
  // The stored skins of the player go with it.
  static void clear();

  // The end of a session: clear(), then kSessionEnded posted, on which the IM client logs
  // out. The failed app login, the forced logout and the settings logout end a session here.
  static void endSession();
  // The end of the IM session alone (a failed IM login): its record removed, then kSessionEnded.
  static void endImSession();

  // Which login a page checks, as its Part says: the app login (`sso_verify`, written by the
  // login exchange) or the user information (`baseInfo`, written once "GetUserLoginInfo" has
  // answered). A page that needs the player's records checks the second.
  static bool hasAppSession();
  static bool hasUserInfo();

 private:
  static std::string passwordService(const char* key);
};

}  // namespace varsk
