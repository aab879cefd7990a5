/*
 * Packs and unpacks the little-endian fields and fixed-size text fields of IM frames. It also
 * turns the decimal and Base64 texts kept outside the frames back into wire values. The writers
 * check each field against the frame's current size and throw rather than grow it, so a builder
 * must size the frame before filling it. The readers take raw pointers and rely on the caller's
 * own length checks.
 */
#include "shared/im/IMWire.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/foundation/Text.h"
#include "shared/Base64.h"

namespace varsk {

namespace {
// Builders size their frames first; a field outside the frame is a programming error.
void checkRange(const Bytes& frame, std::size_t offset, std::size_t count) {
  // Written as two comparisons so that offset + count can never overflow.
  if (offset > frame.size() || count > frame.size() - offset)
    throw std::out_of_range("IM frame field outside the frame");
}
}  // namespace

void putU8(Bytes& frame, std::size_t offset, std::uint8_t value) {
  checkRange(frame, offset, 1);
  frame[offset] = value;
}

void putU16(Bytes& frame, std::size_t offset, std::uint16_t value) {
  checkRange(frame, offset, 2);
  // Low byte first: 0x1234 is stored as 0x34 then 0x12.
  frame[offset] = static_cast<std::uint8_t>(value);
  frame[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(Bytes& frame, std::size_t offset, std::uint32_t value) {
  checkRange(frame, offset, 4);
  for (int i = 0; i < 4; ++i) frame[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putBytes(Bytes& frame, std::size_t offset, const std::uint8_t* bytes, std::size_t count) {
  checkRange(frame, offset, count);
  // An empty copy returns before memcpy, whose pointers must be valid even for zero bytes.
  if (count == 0) return;
  std::memcpy(frame.data() + offset, bytes, count);
}

std::uint16_t getU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t getU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

Bytes utf16leBytes(std::string_view utf8) {
  std::u16string units = platform::toUtf16(utf8);
  Bytes bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

void putUtf16Field(Bytes& frame, std::size_t offset, std::size_t fieldSize, std::string_view utf8) {
  checkRange(frame, offset, fieldSize);
  // The whole field is zeroed first, so a shorter text is followed by zeros that end it.
  std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), fieldSize, 0);
  Bytes bytes = utf16leBytes(utf8);
  // A text longer than the field is cut at a byte boundary, which can split a character;
  // readUtf16Field drops a lone trailing high surrogate.
  putBytes(frame, offset, bytes.data(), std::min(bytes.size(), fieldSize));
}

void putUtf8Field(Bytes& frame, std::size_t offset, std::size_t fieldSize, std::string_view utf8) {
  checkRange(frame, offset, fieldSize);
  std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), fieldSize, 0);
  putBytes(frame, offset, reinterpret_cast<const std::uint8_t*>(utf8.data()),
           std::min(utf8.size(), fieldSize));
}

std::string readUtf16Field(const std::uint8_t* bytes, std::size_t fieldSize) {
  std::u16string units;
  bool terminated = false;
  for (std::size_t i = 0; i < fieldSize; i += 2) {
    // In an odd-sized field the last byte stands alone as a unit whose high byte is zero.
    char16_t unit = bytes[i];
    if (i + 1 < fieldSize) unit = static_cast<char16_t>(unit | bytes[i + 1] << 8);
    if (unit == 0) {
      terminated = true;
      break;
    }
    units.push_back(unit);
  }
  // A field that ends inside a surrogate pair loses the half character.
  if (!terminated && !units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
    units.pop_back();
  return platform::fromUtf16(units);
}

std::string readUtf8Field(const std::uint8_t* bytes, std::size_t fieldSize) {
  // With no zero byte, the text runs the full field.
  const auto* end = std::find(bytes, bytes + fieldSize, 0);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
}

std::uint32_t u32FromDecimalText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  // Negation is modulo 2^32: "-1" gives 4294967295, the same value as its unsigned spelling.
  return negative ? 0u - value : value;
}

std::optional<Bytes> decodeBase64(std::string_view text) {
  // Tickets may reach us with their padding cut off; put it back for the strict decoder.
  std::string padded(text);
  // No Base64 encoding has a length one past a multiple of four, so such text is refused rather
  // than padded.
  if (padded.size() % 4 == 1) return std::nullopt;
  // Padding is added only when none is present, so "QQ" becomes "QQ==". Text that already holds
  // '=' passes unchanged and is left for the strict decoder to judge.
  if (padded.size() % 4 != 0 && padded.find('=') == std::string::npos)
    padded.append(4 - padded.size() % 4, '=');
  auto bytes = Base64::decodeStrict(padded);
  if (!bytes) return std::nullopt;
  return Bytes(bytes->begin(), bytes->end());
}

}  // namespace varsk
