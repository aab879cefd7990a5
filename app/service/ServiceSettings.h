#pragma once

#include "shared/Config.h"

namespace varsk {

// Where the service client sends its commands: scheme, host and port of the service host,
// without a trailing slash. The interface path is added per request.
inline constexpr Setting kServiceBaseUrl{"service_base_url", "http://127.0.0.1:8380"};

// The static host that serves the advert slot script, same form.
inline constexpr Setting kAdvertHostBaseUrl{"advert_host_base_url", "http://127.0.0.1:8381"};

}  // namespace varsk
