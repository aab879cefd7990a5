/*
 * Records IM requests under a mutex so a test thread can read them while a service thread adds
 * them. Each frame is cut with loggedPrefix before it is stored, and both counts scan only what
 * the RequestLog still holds.
 */
#include "sim/im/ImJournal.h"

#include <algorithm>

namespace sim {

void ImJournal::add(ImRequest request) {
  std::lock_guard lock(mutex_);
  request.frame = loggedPrefix(request.frame);
  // Measured after the cut, so the log is charged for the bytes it actually keeps.
  const std::size_t bytes = request.frame.size();
  requests_.add(std::move(request), bytes);
}

std::vector<ImRequest> ImJournal::requests() const {
  std::lock_guard lock(mutex_);
  return requests_.entries();
}

std::size_t ImJournal::count(varsk::IMCommand command) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      requests_.begin(), requests_.end(), [&](const auto& r) { return r.command == command; }));
}

std::size_t ImJournal::count(varsk::IMCommand command, std::uint32_t userId) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(requests_.begin(), requests_.end(),
                    [&](const auto& r) { return r.command == command && r.userId == userId; }));
}

}  // namespace sim
