/*
 * Concatenates salt 1, the password and salt 2 read from the shared config, hashes them with
 * md5Hex, and wipes the salted copy with OPENSSL_cleanse before returning the digest.
 */
#include "shared/PasswordDigest.h"

#include <openssl/crypto.h>

#include "shared/Md5.h"

namespace varsk {

std::string passwordDigest(std::string_view password) {
  auto& config = Config::shared();
  std::string salted = config.string(kPasswordSalt1);
  salted.append(password);
  salted += config.string(kPasswordSalt2);
  std::string digest = md5Hex(salted);
  OPENSSL_cleanse(salted.data(), salted.size());
  return digest;
}

}  // namespace varsk
