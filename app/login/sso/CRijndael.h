#pragma once

#include <cstddef>
#include <cstdint>

namespace varsk {

// AES (FIPS-197) over OpenSSL, set up once from a key and a chain block and then run over whole
// blocks in one mode. Only 16-byte blocks: the wider Rijndael blocks are never used here.
class CRijndael {
 public:
  enum Mode { kEcb = 0, kCbc = 1, kCfb = 2 };
  static constexpr std::size_t kBlockSize = 16;

  CRijndael() = default;
  virtual ~CRijndael();
  CRijndael(const CRijndael&) = delete;
  CRijndael& operator=(const CRijndael&) = delete;

  // Key length 16, 24 or 32; block size 16; a null chain block means 16 zero bytes.
  bool makeKey(const std::uint8_t* key, const std::uint8_t* chain, std::size_t keyLength,
               std::size_t blockSize = kBlockSize);
  // `length` must be a whole number of blocks; `out` may equal `in`.
  bool encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length, int mode) const;
  bool decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length, int mode) const;

 private:
  bool run(const std::uint8_t* in, std::uint8_t* out, std::size_t length, int mode,
           bool encrypting) const;

  std::uint8_t key_[32] = {};
  std::uint8_t chain_[kBlockSize] = {};
  std::size_t keyLength_ = 0;
};

}  // namespace varsk
