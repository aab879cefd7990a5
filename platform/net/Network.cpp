#include "platform/net/Network.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace platform {

namespace {
struct NetworkState {
  std::mutex mutex;
  std::string type{Network::kWifi};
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

bool Network::isConnected() { return type() != kNone; }

bool Network::setType(std::string_view type) {
  static constexpr std::array kKnown{kWifi, k4G, k3G, k2G, kNone, kUnknown};
  if (std::find(kKnown.begin(), kKnown.end(), type) == kKnown.end()) return false;
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.type = std::string(type);
  return true;
}

}  // namespace platform
