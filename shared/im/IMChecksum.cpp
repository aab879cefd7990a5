#include "shared/im/IMChecksum.h"

#include <algorithm>
#include <string>

#include "shared/im/IMWire.h"

namespace varsk {

namespace {
constexpr std::size_t kAddendLength = 7;

// Every program that links the checksum, the app and the simulated IM server alike, refuses an
// addend of another shape when it reads its settings.
[[maybe_unused]] const bool kAddendChecked = Config::checkAtStartUp(kImChecksumAddend);
}  // namespace

bool isImChecksumAddend(std::string_view value) {
  return value.size() == kAddendLength && std::all_of(value.begin(), value.end(), [](char c) {
           auto byte = static_cast<unsigned char>(c);
           return byte != 0 && byte < 0x80;
         });
}

std::uint32_t imWordSum(const std::uint8_t* bytes, std::uint32_t length) {
  if (bytes == nullptr) return 0;
  std::uint32_t sum = 0;
  std::uint32_t words = length / 4;
  for (std::uint32_t i = 0; i < words; ++i) sum += getU32(bytes + 4 * i);
  for (std::uint32_t i = 4 * words; i < length; ++i)
    sum +=
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(bytes[i])));
  return sum;
}

std::uint32_t imMessageChecksum(const std::uint8_t* bytes, int length) {
  std::uint32_t data =
      (bytes == nullptr || length < 0) ? 0u : imWordSum(bytes, static_cast<std::uint32_t>(length));
  const std::string addend = Config::shared().string(kImChecksumAddend);
  return data + imWordSum(reinterpret_cast<const std::uint8_t*>(addend.data()),
                          static_cast<std::uint32_t>(addend.size()));
}

}  // namespace varsk
