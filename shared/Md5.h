#pragma once

#include <string>
#include <string_view>

namespace varsk {

// MD5 of the bytes as 32 lower-case hexadecimal digits; empty if OpenSSL cannot make it.
std::string md5Hex(std::string_view bytes);

}  // namespace varsk
