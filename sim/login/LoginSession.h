#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/ConnectionRoster.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/login/LoginAccounts.h"
#include "sim/login/LoginFaults.h"
#include "sim/login/LoginJournal.h"

namespace sim {

// The login host's side of one connection: reads the five requests of the exchange in their
// order, checks every field, and answers each with its reply (changed as the faults say).
// A request that breaks the framing or the record layout ends the connection, and so does a
// client that keeps the host waiting past a deadline.
class LoginSession {
 public:
  struct Secrets {
    std::uint32_t answerAddend = 0;
    std::string salt1;
    std::string salt2;
  };
  // How long the client may take, in seconds of real time. The client sends each request as
  // soon as it read the reply before it, whole, and closes after the last.
  struct Deadlines {
    double idleSeconds = 5;     // for the first byte of each request, and to leave after the last
    double requestSeconds = 5;  // for the whole request, from its first byte
  };
  // How long a stall (LoginFaults::stallAt) holds the connection at most: past any client's
  // budget, so that the client is the one to give up.
  static constexpr double kStallSeconds = 60;

  // Takes over `fd` and closes it when done, leaving `place` first; `stopFd` becomes readable
  // when the host stops.
  LoginSession(int fd, int stopFd, ConnectionRoster::Place place, Deadlines deadlines,
               const LoginAccounts& accounts, Tickets& tickets, LoginJournal& journal,
               LoginFaults faults, Secrets secrets);
  ~LoginSession();
  LoginSession(const LoginSession&) = delete;
  LoginSession& operator=(const LoginSession&) = delete;

  void serve();

 private:
  using Bytes = std::vector<std::uint8_t>;
  using Clock = std::chrono::steady_clock;
  enum class Next { kGoOn, kFinish, kDrop };

  std::optional<Bytes> readRequest();
  // Whether the client sent something (or closed) before `deadline`; false when it did not, or
  // the host stops.
  bool waitReadable(Clock::time_point deadline);
  bool writeAll(const std::uint8_t* data, std::size_t size);
  // Sends a reply body framed as the client expects, changed as the faults say for `step`.
  // False when the faults end the connection instead.
  bool reply(int step, Bytes message);
  // Waits for the client to go away (or the host to stop, or `seconds` to pass), discarding what
  // it sends.
  void waitUntilGone(double seconds);

  Next onLoginRequest(const Bytes& body);
  Next onChallengeAnswer(const Bytes& body);
  Next onTicketRequest(const Bytes& body);
  Next onSecondAnswer(const Bytes& body);
  Next onServiceLogin(const Bytes& body);

  Next refuseLogin(std::uint32_t code, const std::string& text);
  Next refuseAuthentication(std::uint32_t result, const std::string& text);
  Bytes accountRecords() const;
  std::string expectedNameField() const;

  int fd_;
  int stopFd_;
  ConnectionRoster::Place place_;
  Deadlines deadlines_;
  const LoginAccounts& accounts_;
  Tickets& tickets_;
  LoginJournal& journal_;
  LoginFaults faults_;
  Secrets secrets_;
  std::string pending_;
  bool firstRequest_ = true;

  const SimAccount* account_ = nullptr;
  std::uint16_t platform_ = 0;
  int loginType_ = 0;
  std::uint8_t passwordKey_[32] = {};
  bool identityOk_ = false;
  std::uint32_t challenge_ = 0;
  std::uint32_t cookie_ = 0;
  std::uint8_t sessionKey_[16] = {};
  std::uint8_t firstTicket_[8 + 512] = {};
  std::uint32_t serviceId_ = 0;
  std::uint32_t secondChallenge_ = 0;
  std::uint32_t secondCookie_ = 0;
  LoginIssue issue_;
  std::size_t issueIndex_ = 0;
};

}  // namespace sim
