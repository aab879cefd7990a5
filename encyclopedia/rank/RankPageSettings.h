#pragma once

#include "shared/Config.h"

namespace varsk {

// The maker's activity web host of the ranking pages, as host or host:port; the pages are
// plain HTTP.
inline constexpr Setting kActivityWebHost{"activity_web_host", "127.0.0.1:8381"};

}  // namespace varsk
