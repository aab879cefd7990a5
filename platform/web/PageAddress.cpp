#include "platform/web/PageAddress.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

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

namespace {

// The pieces of an address made into one: a page's base may be megabytes long, and each of its
// links is one copy of it, made once.
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const auto piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const auto piece : pieces) out.append(piece);
  return out;
}

}  // namespace

std::string resolveURL(const std::string& base, const std::string& relative) {
  if (relative.empty()) return base;
  if (!urlScheme(relative).empty()) return relative;
  const std::string_view whole = base;
  const auto schemeEnd = whole.find("://");
  if (schemeEnd == std::string_view::npos) return relative;
  if (relative.rfind("//", 0) == 0) return joined({whole.substr(0, schemeEnd + 1), relative});
  const auto hostEnd = whole.find_first_of("/?#", schemeEnd + 3);
  const std::string_view origin = whole.substr(0, hostEnd);
  if (relative[0] == '/') return joined({origin, relative});
  // The path always starts with a slash, given when the base has none before its query.
  std::string_view path = hostEnd == std::string_view::npos ? "" : whole.substr(hostEnd);
  const std::string_view slash = path.starts_with('/') ? "" : "/";
  if (relative[0] == '#') return joined({origin, slash, path.substr(0, path.find('#')), relative});
  // Two searches for one character each: a search for either goes a character at a time.
  path = path.substr(0, std::min(path.find('?'), path.find('#')));
  if (relative[0] == '?') return joined({origin, slash, path, relative});
  const auto folderEnd = path.rfind('/');
  path = folderEnd == std::string_view::npos ? "" : path.substr(0, folderEnd + 1);
  return joined({origin, slash, path, relative});
}

std::string pictureName(const std::string& src) {
  std::string path = src.substr(0, src.find_first_of("?#"));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
