#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace console {

// Whether the simulated services the console was pointed at still answer: a connect to one of
// their ports, at most once a second of the loop's clock. Once they refuse, the player is told
// at once and once, rather than left to read the app's network errors.
class ServiceWatch {
 public:
  static constexpr double kCheckSeconds = 1;

  ServiceWatch(std::string host, std::uint16_t port);

  // The line that says the services stopped, the first time they are found gone; else empty.
  std::string check(double now);

 private:
  bool refused() const;

  std::string host_;
  std::uint16_t port_;
  std::optional<double> checkedAt_;
  bool gone_ = false;
};

}  // namespace console
