#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varsk {

// A byte buffer as the IM frames, payloads and store blobs carry it.
using Bytes = std::vector<std::uint8_t>;

// Little-endian fields at any offset, as the IM frames pack them (many are unaligned).
// The writers grow nothing: the caller sizes the frame first.
void putU8(Bytes& frame, std::size_t offset, std::uint8_t value);
void putU16(Bytes& frame, std::size_t offset, std::uint16_t value);
void putU32(Bytes& frame, std::size_t offset, std::uint32_t value);
void putBytes(Bytes& frame, std::size_t offset, const std::uint8_t* bytes, std::size_t count);
std::uint16_t getU16(const std::uint8_t* bytes);
std::uint32_t getU32(const std::uint8_t* bytes);

// Text as UTF-16 little-endian code units, no byte-order mark, no terminator.
Bytes utf16leBytes(std::string_view utf8);
// Writes the UTF-16 form of a text into a fixed field: cut to the field, the rest zero.
void putUtf16Field(Bytes& frame, std::size_t offset, std::size_t fieldSize, std::string_view utf8);
// Writes UTF-8 bytes into a fixed field (group names): cut to the field, the rest zero.
void putUtf8Field(Bytes& frame, std::size_t offset, std::size_t fieldSize, std::string_view utf8);
// Reads a UTF-16 text that ends at the first zero code unit or at the end of the field;
// an odd last byte counts as a unit whose high byte is zero, and half a surrogate pair cut off
// by the field's end is dropped.
std::string readUtf16Field(const std::uint8_t* bytes, std::size_t fieldSize);
// Reads a UTF-8 text that ends at the first zero byte or at the end of the field.
std::string readUtf8Field(const std::uint8_t* bytes, std::size_t fieldSize);

// IM ids and addresses are u32 on the wire and decimal texts in models and the store, written
// either unsigned or as the signed reading of the same 32 bits. This reads the leading decimal
// integer (after spaces, with an optional sign; 0 when there is none) and keeps its low 32 bits,
// so both spellings give the wire value back.
std::uint32_t u32FromDecimalText(std::string_view text);

// The standard Base64 alphabet; padding may be left out. Nothing for any other character.
std::optional<Bytes> decodeBase64(std::string_view text);

}  // namespace varsk
