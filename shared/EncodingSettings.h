#pragma once

#include "shared/Config.h"

namespace varsk {

// Key and initialisation vector of the parameter encryption that the password change applies
// (AES-128-CBC, PKCS#7): 16 ASCII characters each, used as the raw bytes. The service decrypts
// with the same pair, so a deployment changes both sides together.
inline constexpr Setting kAesKey{"aes_key", "9z8y7x6w5v4u3t2s", true};
inline constexpr Setting kAesIv{"aes_iv", "qrstuvwx13572468", true};

}  // namespace varsk
