#pragma once

#include "shared/Config.h"

namespace varsk {

// The maker's points-mall web host, as host or host:port; the mall is plain HTTP.
inline constexpr Setting kPointsMallWebHost{"points_mall_web_host", "127.0.0.1:8381"};

}  // namespace varsk
