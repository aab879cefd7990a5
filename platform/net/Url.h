#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The parts of an absolute URL as libcurl's URL parser reads it: scheme and host in lower
// case, the port when one is written, the path ("/" at least) and the query without its "?".
struct UrlParts {
  std::string scheme;
  std::string host;
  std::optional<int> port;
  std::string path;
  std::string query;
};

// Nothing for text that is not an absolute URL of a scheme libcurl knows (blanks, a missing
// scheme or host, a bad port...).
std::optional<UrlParts> parseUrl(std::string_view text);

}  // namespace platform
