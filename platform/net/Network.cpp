#include "platform/net/Network.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace platform {

namespace {
struct NetworkState {
  std::mutex mutex;
  std::string type{Network::kWifi};
  // Asked on every request: read without the lock and the copy of the type.
  std::atomic<bool> connected{true};
};
NetworkState& state() {
  static NetworkState s;
  return s;
}
}  // namespace

std::string Network::type() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.type;
}

bool Network::isConnected() { return state().connected.load(std::memory_order_relaxed); }

bool Network::setType(std::string_view type) {
  static constexpr std::array kKnown{kWifi, k4G, k3G, k2G, kNone, kUnknown};
  if (std::find(kKnown.begin(), kKnown.end(), type) == kKnown.end()) return false;
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.type = std::string(type);
  s.connected.store(type != kNone, std::memory_order_relaxed);
  return true;
}

}  // namespace platform
