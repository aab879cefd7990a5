#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace sim {

// Says an event that may come in floods (junk from the network, clients cut off) in one log
// line per interval at most: the first at once, the ones after it counted into the next line
// due. Safe from any thread.
class LogThrottle {
 public:
  static constexpr std::chrono::seconds kInterval{10};

  explicit LogThrottle(std::string line, std::chrono::steady_clock::duration interval = kInterval)
      : line_(std::move(line)), interval_(interval) {}

  void note() { note(std::chrono::steady_clock::now()); }
  // As at `now`, which a test gives to step past the interval without waiting for it.
  void note(std::chrono::steady_clock::time_point now);

 private:
  const std::string line_;
  const std::chrono::steady_clock::duration interval_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point nextLine_{};
  std::size_t unsaid_ = 0;
};

}  // namespace sim
