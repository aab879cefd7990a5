#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/RequestLog.h"

namespace sim {

// What the login host handed out in one exchange that reached the service ticket.
struct LoginIssue {
  std::uint64_t userId = 0;
  std::uint32_t serviceId = 0;
  std::string account;     // the account record's name
  std::string serviceKey;  // 16 bytes
  std::uint32_t word1 = 0;
  std::uint32_t word2 = 0;
  std::string ticket;  // 512 bytes
  std::uint32_t word3 = 0;
  std::uint32_t word4 = 0;
  std::uint32_t word5 = 0;
  std::uint8_t flagByte = 0;
  bool serviceLoginAccepted = false;
};

// What the login host saw and did, for tests to read from another thread: the newest requests
// (each cut to the log's prefix) and issues.
class LoginJournal {
 public:
  // One request as it arrived: the text header and the body.
  void addRequest(std::string bytes);
  // Returns the issue's number for acceptIssue.
  std::size_t addIssue(LoginIssue issue);
  void acceptIssue(std::size_t number, std::uint32_t word5);
  void countConnection();

  std::vector<std::string> requests() const;
  std::vector<LoginIssue> issues() const;
  std::optional<LoginIssue> lastIssue() const;
  std::size_t connections() const;

 private:
  mutable std::mutex mutex_;
  RequestLog<std::string> requests_;
  RequestLog<LoginIssue> issues_;
  std::size_t connections_ = 0;
};

}  // namespace sim
