#include "shared/PasswordDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>

namespace varsk {

std::string passwordDigest(std::string_view password) {
  auto& config = Config::shared();
  std::string salted = config.string(kPasswordSalt1);
  salted.append(password);
  salted += config.string(kPasswordSalt2);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const bool made = EVP_Digest(salted.data(), salted.size(), md, &size, EVP_md5(), nullptr) == 1;
  OPENSSL_cleanse(salted.data(), salted.size());
  std::string digest;
  if (!made) return digest;
  char hex[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", md[i]);
    digest += hex;
  }
  return digest;
}

}  // namespace varsk
