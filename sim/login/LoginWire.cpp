/*
 * Little-endian packing and unpacking of 16-, 32- and 64-bit integers, AES in ECB mode without
 * padding through OpenSSL's EVP interface, random bytes and words from OpenSSL's generator, and a
 * check that a buffer holds only zero bytes. The integer helpers write and read the same byte
 * order, so a value put with putN reads back unchanged with getN.
 */
#include "sim/login/LoginWire.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace sim::loginwire {

// Low byte first: put16(p, 0x1234) writes 0x34 then 0x12, and put32, put64 and the get functions
// keep that order.
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t get64(const std::uint8_t* p) {
  // Two little-endian words, the one at p forming the low half.
  return static_cast<std::uint64_t>(get32(p)) | static_cast<std::uint64_t>(get32(p + 4)) << 32;
}

bool aesEcb(bool encrypting, const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* in,
            std::uint8_t* out, std::size_t length) {
  // Only whole blocks whose length fits the int that OpenSSL takes; a 20-byte input is refused
  // before the key is looked at.
  if (length % 16 != 0 || length > INT_MAX) return false;
  // The key length picks the cipher, so a 24-byte key is refused.
  const EVP_CIPHER* cipher = keyLength == 16   ? EVP_aes_128_ecb()
                             : keyLength == 32 ? EVP_aes_256_ecb()
                                               : nullptr;
  if (!cipher) return false;
  // An empty input succeeds without creating a context.
  if (length == 0) return true;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, nullptr, encrypting) != 1)
    return false;
  // With padding off and whole blocks in, the final call adds no bytes and tail stays 0.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  int written = 0;
  int tail = 0;
  return EVP_CipherUpdate(ctx.get(), out, &written, in, static_cast<int>(length)) == 1 &&
         EVP_CipherFinal_ex(ctx.get(), out + written, &tail) == 1;
}

void randomBytes(std::uint8_t* out, std::size_t length) {
  // A failing generator throws, so no caller gets a buffer left unfilled.
  if (RAND_bytes(out, static_cast<int>(length)) != 1)
    throw std::runtime_error("no random bytes for the login host");
}

std::uint32_t randomWord() {
  std::uint8_t b[4];
  randomBytes(b, sizeof b);
  return get32(b);
}

bool allZero(const std::uint8_t* p, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace sim::loginwire
