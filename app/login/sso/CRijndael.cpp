/*
 * Holds one AES key and chain block set by makeKey() and runs OpenSSL's EVP cipher over whole
 * blocks in ECB, CBC or CFB-128 mode, choosing the AES variant from the key length. Each encrypt
 * or decrypt uses a new context initialised from the stored key. The chain block is therefore the
 * same starting value for every call, and calls do not carry on from one another. The key bytes
 * are wiped when replaced and on destruction.
 */
#include "app/login/sso/CRijndael.h"

#include <climits>
#include <cstring>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace varsk {

namespace {

const EVP_CIPHER* cipherFor(std::size_t keyLength, int mode) {
  switch (mode) {
    case CRijndael::kEcb:
      // Lengths reach here only as 16, 24 or 32, since makeKey rejects the rest; 32 takes the last
      // branch.
      return keyLength == 16   ? EVP_aes_128_ecb()
             : keyLength == 24 ? EVP_aes_192_ecb()
                               : EVP_aes_256_ecb();
    case CRijndael::kCbc:
      return keyLength == 16   ? EVP_aes_128_cbc()
             : keyLength == 24 ? EVP_aes_192_cbc()
                               : EVP_aes_256_cbc();
    case CRijndael::kCfb:
      return keyLength == 16   ? EVP_aes_128_cfb128()
             : keyLength == 24 ? EVP_aes_192_cfb128()
                               : EVP_aes_256_cfb128();
    default:
      return nullptr;
  }
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

CRijndael::~CRijndael() { OPENSSL_cleanse(key_, sizeof key_); }

bool CRijndael::makeKey(const std::uint8_t* key, const std::uint8_t* chain, std::size_t keyLength,
                        std::size_t blockSize) {
  // Wiped and zeroed first, so a rejected key leaves the object keyless and every later run fails.
  OPENSSL_cleanse(key_, sizeof key_);
  keyLength_ = 0;
  if (!key || blockSize != kBlockSize) return false;
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) return false;
  std::memcpy(key_, key, keyLength);
  if (chain)
    std::memcpy(chain_, chain, kBlockSize);
  else
    std::memset(chain_, 0, kBlockSize);
  keyLength_ = keyLength;
  return true;
}

bool CRijndael::encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                        int mode) const {
  return run(in, out, length, mode, true);
}

bool CRijndael::decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                        int mode) const {
  return run(in, out, length, mode, false);
}

bool CRijndael::run(const std::uint8_t* in, std::uint8_t* out, std::size_t length, int mode,
                    bool encrypting) const {
  // keyLength_ 0 means no accepted key; lengths above INT_MAX are refused because the EVP calls
  // take an int length.
  if (keyLength_ == 0 || !in || !out || length % kBlockSize != 0 || length > INT_MAX) return false;
  const EVP_CIPHER* cipher = cipherFor(keyLength_, mode);
  if (!cipher) return false;
  if (length == 0) return true;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  const unsigned char* iv = mode == kEcb ? nullptr : chain_;
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key_, iv, encrypting ? 1 : 0) != 1)
    return false;
  // The records carry their own zero padding; the cipher adds none.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out, &written, in, static_cast<int>(length)) != 1) return false;
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1) return false;
  // With padding off the final call adds nothing, and the run succeeds only when exactly length
  // bytes came out.
  return static_cast<std::size_t>(written + tail) == length;
}

}  // namespace varsk
