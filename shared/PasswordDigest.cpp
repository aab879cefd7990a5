#include "shared/PasswordDigest.h"

#include <openssl/crypto.h>

#include "app/toolbox/Tools.h"

namespace varsk {

std::string passwordDigest(std::string_view password) {
  auto& config = Config::shared();
  std::string salted = config.string(kPasswordSalt1);
  salted.append(password);
  salted += config.string(kPasswordSalt2);
  std::string digest = Tools::MD5Encrypt(salted);
  OPENSSL_cleanse(salted.data(), salted.size());
  return digest;
}

}  // namespace varsk
