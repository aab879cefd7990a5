#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varsk {

// Base64 on bytes as the sharing and analytics services speak it: a lenient decoder and an
// encoder that can break lines.
class NSDataBase64Additions {
 public:
  NSDataBase64Additions() = delete;

  static std::string dataWithBase64EncodedString(std::optional<std::string_view> text);
  // Lenient: bytes outside the alphabet are skipped and the first "=" ends the text; a last
  // group cut short without "=" is dropped. Text that is not ASCII, or none, gives no bytes.
  static std::string initWithBase64EncodedString(std::optional<std::string_view> text);

  static std::string base64Encoding(std::string_view data);
  // With a non-zero line length, "\n" follows every group of four at which the characters
  // written since the last break reach or pass the length.
  static std::string base64EncodingWithLineLength(std::string_view data, unsigned long lineLength);
};

}  // namespace varsk
