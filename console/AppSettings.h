#pragma once

#include <string>
#include <vector>

#include "shared/Config.h"

namespace console {

// The app's deployment settings the console shows (secrets masked) and points at the
// simulated services.
const std::vector<const varsk::Setting*>& knownAppSettings();

// "key = value" lines of the known settings in their current values, secrets masked.
std::string describeAppSettings();

}  // namespace console
