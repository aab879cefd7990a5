#pragma once

#include "shared/Config.h"

namespace varsk {

// The maker's user-centre web host of the password-retrieval site, as host or host:port; the
// pages are plain HTTP.
inline constexpr Setting kUserCentreWebHost{"user_centre_web_host", "127.0.0.1:8381"};

}  // namespace varsk
