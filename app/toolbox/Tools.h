#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varsk {

// Operations on texts: percent-encodings, case changes, a substring test, Base64, MD5 and
// HMAC-SHA1. Each takes the text it works on as its first argument.
class Tools {
 public:
  Tools() = delete;

  // UTF-8 percent-encoding that leaves only letters, digits and "-._~" as they are.
  static std::string URLEncodedString(std::string_view text);
  // Every percent escape replaced; the text as it came when an escape is malformed or the
  // result is not UTF-8.
  static std::string URLDecodedString(std::string_view text);
  // UTF-8 percent-encoding of everything a URL query does not allow ("=", "&" and "/" stay).
  static std::string UTF8EncodedString(std::string_view text);
  // Nothing when an escape is malformed or the result is not UTF-8.
  static std::optional<std::string> UTF8DecodedString(std::string_view text);

  static std::string changeToUp(std::string_view text);
  static std::string changeToLow(std::string_view text);
  // Whether `part` occurs in the text; never for an empty part.
  static bool checkSubStrWithStr(std::string_view text, std::string_view part);

  static std::string BASE64EncodedString(std::string_view text);
  // Strict Base64 (no white space) whose bytes must be UTF-8; nothing otherwise.
  static std::optional<std::string> BASE64DecodedString(std::string_view text);

  // 32 lower-case hexadecimal digits.
  static std::string MD5Encrypt(std::string_view text);
  // HMAC-SHA1 keyed with `key`, as Base64.
  static std::string SHA1EncryptWithKey(std::string_view text, std::string_view key);
};

}  // namespace varsk
