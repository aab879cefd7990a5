/*
 * Implements the CEnDecrypt operations with AES by building a new CRijndael for each call, keyed
 * from that call's key and chain block, and running it in the requested mode. The block operations
 * are ECB calls on one 16-byte block with a 16-byte key.
 */
#include "app/login/sso/CEnDecryptex.h"

#include "app/login/sso/CRijndael.h"

namespace varsk {

const CEnDecryptex& CEnDecryptex::shared() {
  static const CEnDecryptex instance;
  return instance;
}

void CEnDecryptex::encryptBlock(const std::uint8_t* in, std::uint8_t* out,
                                const std::uint8_t* key) const {
  run(in, out, CRijndael::kBlockSize, key, 16, nullptr, CRijndael::kEcb, true);
}

void CEnDecryptex::decryptBlock(const std::uint8_t* in, std::uint8_t* out,
                                const std::uint8_t* key) const {
  run(in, out, CRijndael::kBlockSize, key, 16, nullptr, CRijndael::kEcb, false);
}

void CEnDecryptex::encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                           const std::uint8_t* key, std::size_t keyLength,
                           const std::uint8_t* chain, int mode) const {
  run(in, out, length, key, keyLength, chain, mode, true);
}

void CEnDecryptex::decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                           const std::uint8_t* key, std::size_t keyLength,
                           const std::uint8_t* chain, int mode) const {
  run(in, out, length, key, keyLength, chain, mode, false);
}

void CEnDecryptex::run(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                       const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* chain,
                       int mode, bool encrypting) const {
  // Null pointers or a length that is not a whole number of blocks return at once, leaving out as
  // it was.
  if (!in || !out || !key || length % CRijndael::kBlockSize != 0) return;
  CRijndael cipher;
  // A key length other than 16, 24 or 32 fails here and leaves out untouched; an unknown mode
  // fails inside the cipher before anything is written.
  if (!cipher.makeKey(key, chain, keyLength)) return;
  if (encrypting)
    cipher.encrypt(in, out, length, mode);
  else
    cipher.decrypt(in, out, length, mode);
}

}  // namespace varsk
