#pragma once

#include <cstddef>
#include <cstdint>

namespace varsk {

// Block cipher operations the login client seals and opens its records with.
class CEnDecrypt {
 public:
  virtual ~CEnDecrypt() = default;
  // One 16-byte block with a 16-byte key.
  virtual void encryptBlock(const std::uint8_t* in, std::uint8_t* out,
                            const std::uint8_t* key) const = 0;
  virtual void decryptBlock(const std::uint8_t* in, std::uint8_t* out,
                            const std::uint8_t* key) const = 0;
  // A whole number of 16-byte blocks with a 16-, 24- or 32-byte key; a null chain block means
  // 16 zero bytes. Modes: 0 ECB, 1 CBC, 2 CFB. Anything else leaves `out` as it was.
  virtual void encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                       const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* chain,
                       int mode) const = 0;
  virtual void decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                       const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* chain,
                       int mode) const = 0;
};

}  // namespace varsk
