#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/foundation/Json.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceMessages.h"

namespace sim {

// The reply envelope of the service interface: `code`, `msg`, `content`.
struct Envelope {
  int code = 0;
  std::string msg;
  platform::Json content;
};

// A refusal thrown by a command (or by a field it cannot read) and answered as an envelope.
struct CommandError : std::runtime_error {
  CommandError(int code, const std::string& msg) : std::runtime_error(msg), code(code) {}
  int code;
};

// Envelope codes of the service interface that the sim answers with.
namespace codes {
inline constexpr int kOk = 0;
inline constexpr int kBadField = 1001;
inline constexpr int kUnknownCommand = 1002;
inline constexpr int kNoAccount = 1003;
inline constexpr int kLoginExpired = 1100;
inline constexpr int kBadNewPassword = 1702;
inline constexpr int kNoSecondaryPassword = 1703;
inline constexpr int kWrongOldPassword = 1705;
inline constexpr int kOneYuanBoughtToday = 2612;
inline constexpr int kOneYuanGranted = 2613;
inline constexpr int kVoucherNotMet = 2616;
inline constexpr int kMobileTaken = 3507;
inline constexpr int kSmsTooOften = 3510;
inline constexpr int kWrongSmsCode = 3502;
inline constexpr int kNewDevice = 7007;
inline constexpr int kServerFault = 9999;
}  // namespace codes

// Settings and outside hooks the commands read; owned by the service interface.
struct ServiceSettings {
  // Key and vector of the parameter encryption (16 bytes each).
  std::string aesKey;
  std::string aesIv;
  // Passwords live with the login host when one is wired in; else in the account records.
  std::function<bool(const std::string& userId, const std::string& password)> verifyPassword;
  std::function<void(const std::string& userId, const std::string& password)> storePassword;
};

// What a command handler works with: the request's fields, the data set, the time.
class CommandContext {
 public:
  using Json = platform::Json;

  CommandContext(const ServiceRequest& request, ServiceData& data, const ServiceSettings& settings,
                 double now, bool sessionChecked);

  const ServiceRequest& request() const { return request_; }
  ServiceData& data() { return data_; }
  const ServiceSettings& settings() const { return settings_; }
  double now() const { return now_; }

  bool has(const std::string& name) const;
  // A required field; a missing one is refused with code 1001.
  std::string text(const std::string& name) const;
  std::string textOr(const std::string& name, const std::string& fallback) const;
  // A required whole number (decimal, as the client writes integers).
  long long integer(const std::string& name) const;
  std::optional<long long> optionalInteger(const std::string& name) const;
  // A required number: plain decimal digits with an optional sign and fraction.
  double number(const std::string& name) const;

  // The user id the request names: the first of `id`, `uid`, `UserId`, `userId`.
  std::string userId() const;
  // The named user's account; refused with code 1003 when there is none. An account the login
  // host vouched for (a checked session) is made from the template on first use.
  Json& account();
  Json& accountOf(const std::string& userId);

  // Today as "yyyy-MM-dd" in the service's time zone, and a daily claim of a user.
  std::string today() const;
  bool claimedToday(const std::string& userId, const std::string& kind) const;
  void claimToday(const std::string& userId, const std::string& kind);
  // The entry of ServiceData::claims for a user's claim on a day ("yyyy-MM-dd").
  static std::string claimKey(const std::string& userId, const std::string& kind,
                              const std::string& day);

  // Random decimal digits (the first never 0) and lower-case hexadecimal digits.
  std::string randomDigits(int count);
  std::string randomHex(int count);

 private:
  const ServiceRequest& request_;
  ServiceData& data_;
  const ServiceSettings& settings_;
  double now_;
  bool sessionChecked_;
};

// How a command's session is checked against the login host's tickets.
enum class SessionRule {
  kNone,      // no session fields: answered without a check
  kRequired,  // carries `ST` and a user: a wrong or missing ticket is refused with 1100
  kOptional,  // checked only when it carries `ST` (sent with or without a session)
  // Carries `ST` and the account name `userName`, and acts for that name: the ticket must be
  // that account's, whatever user id the request also names.
  kRequiredByName,
};

struct CommandSpec {
  SessionRule session = SessionRule::kNone;
  std::function<Envelope(CommandContext&)> handler;
};

using CommandTable = std::map<std::string, CommandSpec>;

Envelope okReply(platform::Json content = nullptr, std::string msg = "操作成功");

// A member of a JSON object by reference; JSON null when there is none.
const platform::Json& member(const platform::Json& object, const std::string& key);

}  // namespace sim
