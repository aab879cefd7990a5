#pragma once

#include "app/login/sso/CEnDecrypt.h"

namespace varsk {

// AES through a fresh CRijndael per call: it keeps no state, so the one shared instance serves
// every client on every thread.
class CEnDecryptex : public CEnDecrypt {
 public:
  static const CEnDecryptex& shared();

  void encryptBlock(const std::uint8_t* in, std::uint8_t* out,
                    const std::uint8_t* key) const override;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out,
                    const std::uint8_t* key) const override;
  void encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
               const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* chain,
               int mode) const override;
  void decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
               const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* chain,
               int mode) const override;

 private:
  void run(const std::uint8_t* in, std::uint8_t* out, std::size_t length, const std::uint8_t* key,
           std::size_t keyLength, const std::uint8_t* chain, int mode, bool encrypting) const;
};

}  // namespace varsk
