/*
 * Implements the password-change data cipher on OpenSSL's EVP interface. Both directions go
 * through runCipher, which rejects a key or vector that is not 16 bytes and runs one AES-128-CBC
 * pass with PKCS#7 padding. Encryption then Base64-encodes the cipher text; decryption first
 * requires strict Base64.
 */
#include "app/toolbox/AES.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

#include "platform/foundation/Log.h"
#include "shared/Base64.h"
#include "shared/Config.h"
#include "shared/EncodingSettings.h"

namespace varsk {

namespace {
constexpr std::size_t kBlockSize = 16;

// This deleter lets unique_ptr free the cipher context on every return path, including the
// failures.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::optional<std::string> runCipher(std::string_view input, bool encrypt) {
  // Read on every call, so a changed setting takes effect at once. Never logged.
  const std::string key = Config::shared().string(kAesKey);
  const std::string iv = Config::shared().string(kAesIv);
  if (key.size() != kBlockSize || iv.size() != kBlockSize) {
    platform::log("AES: the configured key and vector must be 16 bytes each");
    return std::nullopt;
  }
  // OpenSSL takes lengths as int, so the input plus one padding block must fit within INT_MAX.
  if (input.size() > static_cast<std::size_t>(INT_MAX) - kBlockSize) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes, ivBytes,
                        encrypt ? 1 : 0) != 1)
    return std::nullopt;
  // Room for the one block PKCS#7 may add.
  std::string out(input.size() + kBlockSize, '\0');
  int written = 0;
  if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                       reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1)
    return std::nullopt;
  int last = 0;
  // When encrypting, this writes the padded last block. When decrypting, it strips the padding and
  // fails if the padding does not check out.
  if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                         &last) != 1)
    return std::nullopt;
  // Trims to the bytes produced. A 20-byte input encrypts to 32 bytes, and a 16-byte one also to
  // 32, since PKCS#7 always adds at least one byte.
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}
}  // namespace

std::optional<std::string> AES::AES128ParmEncrypt(std::string_view data) {
  auto cipher = runCipher(data, true);
  if (!cipher) return std::nullopt;
  return Base64::encode(*cipher);
}

std::optional<std::string> AES::AES128ParmDecrypt(std::string_view base64) {
  auto cipher = Base64::decodeStrict(base64);
  if (!cipher) return std::nullopt;
  return runCipher(*cipher, false);
}

}  // namespace varsk
