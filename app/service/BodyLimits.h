#pragma once

#include <string_view>

#include "shared/Config.h"

namespace varsk {

// A whole number of bytes, at least one.
bool isByteCount(std::string_view value);

// The largest reply body the app takes, as decoded, by what it fetches: a reply of the service
// interface (and the advert script), a picture, a web page. A transfer past its limit fails.
inline constexpr Setting kServiceReplyLimit{"service_reply_limit_bytes", "8388608", false,
                                            isByteCount, "a whole number of bytes"};
inline constexpr Setting kPictureLimit{"picture_limit_bytes", "16777216", false, isByteCount,
                                       "a whole number of bytes"};
inline constexpr Setting kPageLimit{"page_limit_bytes", "5242880", false, isByteCount,
                                    "a whole number of bytes"};

// Gives the HTTP client every request goes through the limits of the settings.
void applyBodyLimits();

}  // namespace varsk
