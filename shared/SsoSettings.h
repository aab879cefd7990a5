#pragma once

#include <cstdint>

#include "shared/Config.h"

namespace varsk {

// The value added to each challenge of the login exchange, modulo 2^32; the login host checks
// the answer with the same value. Both sides read this one declaration.
inline constexpr Setting kSsoAnswerAddend{"sso_answer_addend", "1831565813", true};

inline std::uint32_t ssoAnswerAddend() {
  return static_cast<std::uint32_t>(Config::shared().unsignedInteger(kSsoAnswerAddend));
}

}  // namespace varsk
