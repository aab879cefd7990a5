#pragma once

#include <string>

namespace platform {

// The scheme an address starts with (a letter, then letters, digits, "+", "-" or "."), lower
// case; empty when it starts with none, so "a?b=http://c" is relative.
std::string urlScheme(const std::string& url);
// An address resolved against a base address: one with a scheme of its own stays as it is
// ("javascript:...", "tel:..."); "//h/p" takes the base's scheme, "/a" its host, "b" its
// folder, "?q" its path and "#f" its path and query.
std::string resolveURL(const std::string& base, const std::string& relative);
// The last part of a picture's address, without its query: what the page's structure calls it.
std::string pictureName(const std::string& src);

}  // namespace platform
