#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/Config.h"

namespace varsk {

// Seven bytes, each an ASCII character other than NUL.
bool isImChecksumAddend(std::string_view value);

// The seven-character addend K of the payload checksum. The IM server adds the same text, so
// both sides must be configured alike; the simulated IM server reads this declaration. Any
// other shape stops start-up, in the app and in the simulated services alike.
inline constexpr Setting kImChecksumAddend{"im_checksum_addend", "q7Lm2Zp", true,
                                           isImChecksumAddend,
                                           "exactly seven single-byte characters"};

// The payload checksum's bytes at the end of a chat frame: a u32.
inline constexpr std::size_t kImChecksumSize = 4;

// Sum of the little-endian u32 words of the bytes, then each of the 0 to 3 tail bytes as a
// signed 8-bit value; everything wraps modulo 2^32.
std::uint32_t imWordSum(const std::uint8_t* bytes, std::uint32_t length);

// Word sum of the bytes (0 for no bytes or a negative length) plus the word sum of K.
std::uint32_t imMessageChecksum(const std::uint8_t* bytes, int length);

}  // namespace varsk
