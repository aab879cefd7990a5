#include "app/kit/SecureDigits.h"

#include <stdexcept>

#include <openssl/rand.h>

namespace varsk {

std::string secureDigits(int count) {
  std::string digits;
  while (static_cast<int>(digits.size()) < count) {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
      throw std::runtime_error("no cryptographic random bytes");
    // Bytes of 250 and above are drawn again so that no digit is favoured.
    for (unsigned char byte : bytes)
      if (byte < 250 && static_cast<int>(digits.size()) < count)
        digits.push_back(static_cast<char>('0' + byte % 10));
  }
  return digits;
}

}  // namespace varsk
