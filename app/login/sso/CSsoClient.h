#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "app/login/sso/CKKSock.h"
#include "app/login/sso/SsoExchange.h"

namespace varsk {

// One login client: connects to the login host and runs the eight steps of the exchange on
// one connection, blocking its caller for at most the time budget (plus host-name resolution).
// The connection stays open after a run until the next run or the destruction closes it.
// A client must not be used from two threads at once; different clients may run together.
class CSsoClient {
 public:
  static constexpr int kMinimumBudgetMs = 5000;

  CSsoClient();
  ~CSsoClient();
  CSsoClient(const CSsoClient&) = delete;
  CSsoClient& operator=(const CSsoClient&) = delete;

  // One login exchange; the result code, also kept for errorText().
  int run(const char* host, std::uint16_t port, const char* account, const char* password,
          std::int32_t budgetMs, std::int16_t loginType, std::int16_t platform,
          std::int32_t serviceId);

  const SsoLoginResult& result() const { return exchange_.result(); }
  // The server's text of the last run, else the fixed text of its result code.
  const char* errorText();
  int resultCode() const { return static_cast<int>(resultCode_); }
  // What remains of the budget of the current or last run.
  int budgetMs() const { return budgetMs_; }
  // Clears the connected flag and closes the connection.
  void disconnect();

 private:
  using Clock = std::chrono::steady_clock;

  void clear();
  int finish(int code);
  int runStep(int step, Clock::time_point deadline);
  bool sendRequest(std::size_t (SsoExchange::*build)(std::uint8_t*) const,
                   Clock::time_point deadline);
  // The reply body's offset and size inside `packet`; false when nothing usable arrived.
  bool receiveReply(std::uint8_t* packet, std::size_t& bodyAt, std::size_t& bodySize,
                    Clock::time_point deadline);

  bool connected_;
  CKKSock socket_;
  std::int32_t budgetMs_;
  char host_[64];
  std::uint16_t port_;
  SsoExchange exchange_;
  std::uint32_t resultCode_;
};

}  // namespace varsk
