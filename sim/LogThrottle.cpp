#include "sim/LogThrottle.h"

#include "platform/foundation/Log.h"

namespace sim {

void LogThrottle::note(std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  ++unsaid_;
  if (now < nextLine_) return;
  platform::log(unsaid_ == 1
                    ? line_
                    : line_ + " (" + std::to_string(unsaid_) + " times since the last such line)");
  unsaid_ = 0;
  nextLine_ = now + interval_;
}

}  // namespace sim
