#pragma once

// Reading and making IM frames byte by byte, for the frame tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "shared/im/IMWire.h"

namespace imtest {

using varsk::Bytes;

inline std::uint32_t u32At(const Bytes& b, std::size_t offset) { return varsk::getU32(&b[offset]); }
inline std::uint16_t u16At(const Bytes& b, std::size_t offset) { return varsk::getU16(&b[offset]); }
inline Bytes slice(const Bytes& b, std::size_t offset, std::size_t count) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset),
               b.begin() + static_cast<std::ptrdiff_t>(offset + count));
}
inline bool allZero(const Bytes& b, std::size_t from, std::size_t to) {
  return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from),
                     b.begin() + static_cast<std::ptrdiff_t>(to), [](auto c) { return c == 0; });
}
inline void put(Bytes& b, std::size_t offset, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
}
inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A server frame: header, then the body.
inline Bytes serverFrame(std::uint16_t command, const Bytes& body) {
  Bytes frame(8, 0);
  varsk::putU16(frame, 0, command);
  varsk::putU16(frame, 2, 2);
  varsk::putU32(frame, 4, static_cast<std::uint32_t>(8 + body.size()));
  return concat(frame, body);
}

// A server frame whose handler input starts at byte 20.
inline Bytes serverFrame20(std::uint16_t command, const Bytes& input) {
  return serverFrame(command, concat(Bytes(12, 0), input));
}

}  // namespace imtest
