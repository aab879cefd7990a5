/*
 * Reads and writes the player's city under one user-defaults key, with a fixed fallback city.
 */
#include "app/location/UserLocation.h"

#include "platform/foundation/UserDefaults.h"

namespace varsk {

std::optional<std::string> UserLocation::stored() {
  return platform::UserDefaults::standard().string(kKey);
}

// The default is used only when nothing is stored under the key.
std::string UserLocation::city() { return stored().value_or(kDefaultCity); }

void UserLocation::store(const std::string& city) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.set(kKey, city);
  defaults.synchronize();
}

}  // namespace varsk
