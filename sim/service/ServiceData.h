#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "sim/service/OrderBook.h"

namespace sim {

// Everything the simulated service interface knows: the data set read from the JSON files of
// one folder, and what the commands change while the sim runs (kept in memory only).
// Accounts are keyed by user id, so accounts of other sims plug in by id.
class ServiceData {
 public:
  using Json = platform::Json;

  // A code sent by SMS (mobile binding, unbinding, secure login, new device), with the text
  // the phone received.
  struct SmsCode {
    long long id = 0;
    std::string purpose;
    std::string userId;
    std::string mobile;
    std::string code;
    std::string sign;
    std::string text;
    double time = 0;
    bool used = false;
    int failedTries = 0;
  };
  struct DeviceCheck {
    std::string userId;
    std::string devid;
    std::string mobile;
  };
  struct Feedback {
    std::string userId;
    std::string text;
    double time = 0;
  };
  struct OperationAnswer {
    std::string userId;
    long long optid = 0;
    long long optrst = 0;
  };
  // A QR-code login key: from the data set, usable until it is used; or shown by the PC client,
  // usable while it is the client's current code and younger than kPcKeyLifetime.
  struct QrKey {
    std::optional<double> shownAt;
    std::optional<std::string> confirmedBy;  // the session's account name, as it was sent
  };
  struct SignUp {
    std::string userId;
    int signIn = 0;
    double time = 0;
  };
  // Wrong old passwords given for an account in a row, and until when it takes none.
  struct PasswordTries {
    int wrong = 0;
    double lockedUntil = 0;
  };

  // Reads the data set of `serviceDir`; throws std::runtime_error naming the file at fault.
  static ServiceData load(const std::filesystem::path& serviceDir);
  // The data set next to the sources: sim/data.
  static std::filesystem::path defaultDataDir();

  // Seconds a code shown by the PC client stays usable.
  static constexpr double kPcKeyLifetime = 120;

  // Account record of a user id, or null.
  Json* account(const std::string& userId);
  // By account name (`UserName`, as `baseInfo` gives it), or null.
  Json* accountByName(const std::string& userName);
  // Makes an account from the template for a user id the login host knows but the data set
  // does not.
  Json& addAccount(const std::string& userId, const std::string& userName);

  // Whether a QR-code login with the key may still be confirmed at `now`.
  bool qrKeyUsable(const std::string& key, double now) const;
  // The kind-13 message of a user's operation, or null.
  const Json* operationMessage(const std::string& userId, long long optid) const;

  // Data set.
  std::map<std::string, Json> accounts;
  Json accountTemplate;
  std::map<std::string, std::vector<Json>> personalMessages;
  std::vector<Json> systemMessages;
  Json recharge;
  Json news;
  Json videos;
  Json version;
  Json heroes;
  Json items;
  Json soul;
  Json skins;
  std::vector<Json> activities;
  Json welfare;
  Json misc;

  // Run-time state.
  std::map<std::string, std::map<std::string, SignUp>> signUps;  // ActId -> user id -> sign-up
  // The SMS outbox, oldest first.
  std::vector<SmsCode> smsCodes;
  std::map<std::string, DeviceCheck> deviceChecks;  // take -> check
  std::map<std::string, QrKey> qrKeys;
  std::string pcKey;  // the code the PC client shows now
  std::vector<Feedback> feedback;
  std::map<std::string, std::string> deviceTokens;  // token -> user id ("0" without session)
  std::vector<OperationAnswer> operationAnswers;
  OrderBook orders;
  std::set<std::string> claims;                        // user id | claim kind | day
  std::map<std::string, std::string> uploads;          // path -> bytes
  std::map<std::string, PasswordTries> passwordTries;  // user id -> tries
  std::mt19937_64 random{std::random_device{}()};
  long long nextMessageId = 1;
  long long nextOperationId = 1;
  long long nextSmsId = 1;
  long long nextUpload = 1;
};

}  // namespace sim
