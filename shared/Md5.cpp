/*
 * Hashes the bytes with OpenSSL's one-shot EVP_Digest using MD5 and renders the digest as hex,
 * returning an empty string when the digest call fails.
 */
#include "shared/Md5.h"

#include <openssl/evp.h>

#include "platform/foundation/Text.h"

namespace varsk {

std::string md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) return {};
  return platform::hexString(std::string_view(reinterpret_cast<const char*>(digest), size));
}

}  // namespace varsk
