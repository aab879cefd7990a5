#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varsk {

// The data encryption of the password-change command: AES-128 in CBC mode with PKCS#7 padding
// under the key and vector of the settings kAesKey and kAesIv (shared/EncodingSettings.h),
// each 16 bytes used as they stand.
class AES {
 public:
  AES() = delete;

  // The cipher text as one line of Base64; nothing when the cipher fails or the configured key
  // or vector is not 16 bytes long.
  static std::optional<std::string> AES128ParmEncrypt(std::string_view data);
  // The exact inverse: the Base64 text of AES128ParmEncrypt back to the plain bytes; nothing
  // when the text is not strict Base64 or the padding does not check out.
  static std::optional<std::string> AES128ParmDecrypt(std::string_view base64);
};

}  // namespace varsk
