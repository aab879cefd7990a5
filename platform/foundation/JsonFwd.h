#pragma once

// The JSON type by name only, for headers that take or return it by reference. Sources that
// build, read or copy values include "platform/foundation/Json.h".
#include <nlohmann/json_fwd.hpp>

namespace platform {

using Json = nlohmann::json;

}  // namespace platform
