// Feeds arbitrary blocks to the LZARI decoder: it must stay inside the block and the output
// area, and whatever it accepts must survive another round through the encoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shared/im/Lzari.h"

namespace {
constexpr std::int32_t kCapacity = 2048;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  // An exact-size copy, so any read past the block is caught.
  auto* block = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(block, data, size);

  // Decode into areas of the full capacity and of a capacity chosen by the input.
  std::int32_t capacities[2] = {kCapacity, size > 4 ? static_cast<std::int32_t>(data[4]) * 8 : 0};
  for (std::int32_t capacity : capacities) {
    auto* out = static_cast<std::uint8_t*>(std::malloc(capacity == 0 ? 1 : capacity));
    varsk::LzariState state{};
    varsk::lzariInit(state);
    std::int32_t length = capacity;
    int rc = varsk::lzariDecode(state, block, static_cast<std::int32_t>(size), out, &length);
    if (rc == varsk::kLzariCoded) {
      if (length < 0 || length > capacity) std::abort();
      std::uint8_t encoded[kCapacity];
      std::int32_t encodedLength = kCapacity;
      varsk::LzariState encoder{};
      if (varsk::lzariEncode(encoder, out, length, encoded, &encodedLength) == varsk::kLzariCoded) {
        std::uint8_t again[kCapacity];
        std::int32_t againLength = kCapacity;
        varsk::LzariState decoder{};
        if (varsk::lzariDecode(decoder, encoded, encodedLength, again, &againLength) !=
                varsk::kLzariCoded ||
            againLength != length || std::memcmp(again, out, static_cast<std::size_t>(length)) != 0)
          std::abort();
      }
    }
    std::free(out);
  }
  std::free(block);
  return 0;
}
