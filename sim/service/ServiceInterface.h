#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonFwd.h"
#include "sim/ReplyGate.h"
#include "sim/RequestLog.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/service/CommandContext.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceMessages.h"
#include "sim/service/SessionTickets.h"

namespace sim {

// The maker's service interface, independent of the transport: every request of the one
// interface URL names its command in the form field `command` and is answered from the data
// set in the envelope (`code`, `msg`, `content`). Commands that carry a session (`ST` with the
// user's id, or with the account name where no id is sent) are refused with code 1100 unless
// the login host vouches for the ticket. Commands that change things change the data set in
// memory. Tests script replies per command and read the log of what arrived.
// Thread-safe: the HTTP server answers on its own threads.
class ServiceInterface {
 public:
  // Where the interface is mounted on the service host.
  static constexpr const char* kPath = "/APPMobileZRInterface/";
  // The service id the login host issues this interface's tickets for.
  static constexpr std::uint32_t kServiceId = 30010;

  using SessionCheck = std::function<bool(const std::string& key, const std::string& st)>;

  // Reads the data set in `dataDir`/service (`dataDir` is sim/data or a copy of it). Throws
  // std::runtime_error when a file is missing or malformed.
  explicit ServiceInterface(const std::filesystem::path& dataDir);
  ~ServiceInterface();
  ServiceInterface(const ServiceInterface&) = delete;
  ServiceInterface& operator=(const ServiceInterface&) = delete;

  ServiceReply handle(const ServiceRequest& request);
  // The names of every command the interface answers.
  std::vector<std::string> commands() const;

  // Session checks by user id and by account name; without them the tickets below decide.
  void setSessionCheckById(SessionCheck check);
  void setSessionCheckByName(SessionCheck check);
  SessionTickets& tickets() { return tickets_; }
  // Sets both session checks to the tickets the login host issued for this service: by user
  // id, and by account name through `accounts` (the login host's). `tickets` must outlive the
  // interface.
  void checkSessionsWith(const Tickets& tickets, SimAccounts accounts);
  // Where passwords live when the login host keeps them; else in the account records.
  void setPasswordHooks(std::function<bool(const std::string&, const std::string&)> verify,
                        std::function<void(const std::string&, const std::string&)> store);
  // Seconds since 1970 for daily gifts, SMS intervals and order numbers (default: system time).
  void setClock(std::function<double()> clock);
  // The IM lookup address handed out with the user information.
  void setImLookupHost(const std::string& host);

  void script(const std::string& command, ScriptedReply reply);
  void clearScripts();
  // Holds the replies to the next `count` requests of `command` (every later one with a count
  // below 1) until the hold is released or goes; the requests are logged as they arrive. A new
  // hold on the command releases the one before.
  ReplyHold hold(const std::string& command, int count = 1);
  // Lets every held reply go (the host stops).
  void releaseHolds();

  std::vector<LoggedRequest> requests() const;
  std::vector<LoggedRequest> requests(const std::string& command) const;
  std::optional<LoggedRequest> lastRequest(const std::string& command) const;
  void clearLog();

  // State, for tests and the device console.
  platform::Json account(const std::string& userId) const;
  // Sets fields of an account record (`IsBindMobile`, `Mobile`, `SaferFlag`, `battles`, ...).
  void patchAccount(const std::string& userId, const platform::Json& fields);
  // The last code sent by SMS to a mobile number.
  std::optional<std::string> smsCode(const std::string& mobile) const;
  // Every SMS sent to a mobile number, oldest first.
  std::vector<ServiceData::SmsCode> smsSentTo(const std::string& mobile) const;
  // A personal message dated now; answers its id. `inner` becomes the message's `msg` text.
  long long postPersonalMessage(const std::string& userId, int subType,
                                const platform::Json& inner);
  void addQrKey(const std::string& key);
  // The maker publishes a new soul-item list (`items`, `types`, `quals`, `attrtypes` or
  // `attrshow`): it replaces the old one and its kind's version moves on. False for another
  // name.
  bool publishSoulList(const std::string& list, const platform::Json& rows);
  // The session account name that confirmed a QR-code key, once one did.
  std::optional<std::string> qrKeyConfirmedBy(const std::string& key) const;
  // The PC client's login code: the key it shows now, a fresh one when it showed none yet or
  // its code has outlived its lifetime (ServiceData::kPcKeyLifetime). A confirmed code stays
  // until the client is asked for a new one.
  std::string pcLoginKey();
  // The PC client shows a fresh code; the one before it can no longer be confirmed.
  std::string renewPcLoginKey();
  enum class QrKeyState { kUnknown, kWaiting, kApproved, kExpired };
  QrKeyState qrKeyState(const std::string& key) const;
  // An operation of the player's account waits for the player's confirmation: a kind-13
  // personal message with a fresh `optid`, a signature `optsign`, and `opttitle`, `opttext`,
  // `options` and `opttimeout` from `operation` (defaults where absent). Answers the message's
  // inner object, with `mid` added.
  platform::Json queueOperation(const std::string& userId, const platform::Json& operation);
  std::vector<ServiceData::Feedback> feedback() const;
  // Push tokens and the user id each belongs to ("0" when registered without a session).
  std::map<std::string, std::string> deviceTokens() const;
  std::vector<ServiceData::OperationAnswer> operationAnswers() const;
  // An uploaded head image by its path ("/uploads/...").
  std::optional<std::string> upload(const std::string& path) const;
  // The payment app reports a payment (the form fields it posts to OrderBook::kNotifyPath).
  OrderBook::NotifyResult paymentNotify(const std::map<std::string, std::string>& fields);
  // An order's state, for tests and the device console.
  std::optional<OrderBook::State> orderState(const std::string& orderId) const;

 private:
  Envelope run(const std::string& command, const ServiceRequest& request, double now);
  bool sessionValid(const ServiceRequest& request) const;
  bool sessionValidByName(const ServiceRequest& request) const;
  std::optional<ScriptedReply> takeScript(const std::string& command);
  // With the mutex held.
  long long addPersonalMessage(const std::string& userId, int subType, const platform::Json& inner);
  std::string issuePcKey();

  mutable std::mutex mutex_;
  std::unique_ptr<ServiceData> data_;
  CommandTable commands_;
  ServiceSettings settings_;
  SessionTickets tickets_;
  SessionCheck checkById_;
  SessionCheck checkByName_;
  std::function<double()> clock_;
  std::map<std::string, ScriptedReply> scripts_;
  std::map<std::string, std::shared_ptr<ReplyGate>> holds_;
  RequestLog<LoggedRequest> log_;
};

// The text of an envelope with "{host}" in its texts replaced by `host`.
std::string envelopeText(const Envelope& envelope, const std::string& host);

}  // namespace sim
