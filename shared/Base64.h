#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varsk {

// Standard Base64 (RFC 4648 alphabet, "=" padding) for the app's encoding operations.
// Bytes travel in std::string, as everywhere in the app.
class Base64 {
 public:
  Base64() = delete;

  // Decodes text that may carry line breaks (LF, or CR directly followed by LF) between its
  // characters. Anything else outside the alphabet, a character after "=", a third "=", or
  // text with no significant character gives empty bytes.
  static std::string decodeString(std::string_view text);

  // The whole text as one line, padded with "=".
  static std::string encode(std::string_view bytes);
  // Strict: groups of four alphabet characters, "=" only to pad the last group, no white
  // space or line breaks. Nothing when the text is not such Base64.
  static std::optional<std::string> decodeStrict(std::string_view text);
  // Decodes a run of alphabet characters without padding: a last group of two or three
  // characters gives one or two bytes, a lone last character gives none.
  static std::string decodeAlphabet(std::string_view characters);
  static bool isAlphabet(char c);
};

}  // namespace varsk
