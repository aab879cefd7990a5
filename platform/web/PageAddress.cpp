#include "platform/web/PageAddress.h"

#include <algorithm>
#include <cctype>

namespace platform {

std::string urlScheme(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return {};
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

std::string resolveURL(const std::string& base, const std::string& relative) {
  if (relative.empty()) return base;
  if (!urlScheme(relative).empty()) return relative;
  auto schemeEnd = base.find("://");
  if (schemeEnd == std::string::npos) return relative;
  if (relative.rfind("//", 0) == 0) return base.substr(0, schemeEnd + 1) + relative;
  auto hostEnd = base.find_first_of("/?#", schemeEnd + 3);
  std::string origin = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
  if (relative[0] == '/') return origin + relative;
  std::string path = hostEnd == std::string::npos ? "/" : base.substr(hostEnd);
  if (path[0] != '/') path = "/" + path;
  auto fragment = path.find('#');
  if (relative[0] == '#') return origin + path.substr(0, fragment) + relative;
  auto cut = path.find_first_of("?#");
  if (cut != std::string::npos) path = path.substr(0, cut);
  if (relative[0] == '?') return origin + path + relative;
  path = path.substr(0, path.rfind('/') + 1);
  return origin + path + relative;
}

std::string pictureName(const std::string& src) {
  std::string path = src.substr(0, src.find_first_of("?#"));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
