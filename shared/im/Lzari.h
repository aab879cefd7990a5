#pragma once

#include <cstdint>

namespace varsk {

// LZARI (LZSS matching with adaptive arithmetic coding) over memory buffers, in the block format
// the IM server speaks: a u32 little-endian uncompressed length, then the code bits, most
// significant bit first, the last byte filled with zero bits. Every constant and tie-break
// below decides coded bits, so none of them may change.
inline constexpr int kLzariRingSize = 4096;       // N
inline constexpr int kLzariMaxMatch = 60;         // F
inline constexpr int kLzariThreshold = 2;         // shorter matches go as literals
inline constexpr int kLzariNil = kLzariRingSize;  // no node
inline constexpr int kLzariSymbols = 256 - kLzariThreshold + kLzariMaxMatch;  // 314
inline constexpr int kLzariPrecision = 15;                                    // M
inline constexpr std::uint32_t kLzariQ1 = 1u << kLzariPrecision;
inline constexpr std::uint32_t kLzariQ2 = 2 * kLzariQ1;
inline constexpr std::uint32_t kLzariQ3 = 3 * kLzariQ1;
inline constexpr std::uint32_t kLzariQ4 = 4 * kLzariQ1;
inline constexpr std::uint32_t kLzariMaxCum = kLzariQ1 - 1;
inline constexpr int kLzariStart = kLzariRingSize - kLzariMaxMatch;  // 4036
// A well-formed block makes the decoder read at most this many bytes past its end; they are
// taken as zero bits. Needing more means the block was cut short.
inline constexpr int kLzariLookahead = 2;

// Results of lzariEncode and lzariDecode.
inline constexpr int kLzariCoded = 1;
inline constexpr int kLzariNothing = 0;  // the length field is 0: nothing was coded
inline constexpr int kLzariFailed = -1;  // the output area is too small, or the block is damaged

// The whole coder state for one call. Zero-initialise it (`LzariState state{};`) so the ring
// bytes the input never reaches, which take part in match comparisons, are the same every
// time and so is the coded output.
struct LzariState {
  std::uint8_t ring[kLzariRingSize + kLzariMaxMatch - 1];
  int matchPosition;
  int matchLength;
  int left[kLzariRingSize + 1];
  int right[kLzariRingSize + 257];  // entries N + 1 ... N + 256 are the roots, one per byte
  int parent[kLzariRingSize + 1];

  std::uint32_t low;
  std::uint32_t high;
  std::uint32_t value;
  int shifts;

  int charToSym[kLzariSymbols];
  int symToChar[kLzariSymbols + 1];
  std::uint32_t symFreq[kLzariSymbols + 1];
  std::uint32_t symCum[kLzariSymbols + 1];
  std::uint32_t positionCum[kLzariRingSize + 1];

  const std::uint8_t* input;
  std::int32_t inputPosition;
  std::int32_t inputLength;
  std::uint8_t* output;
  std::int32_t outputPosition;
  std::int32_t outputCapacity;
  std::uint32_t bytesIn;
  std::uint32_t bytesOut;

  std::uint32_t putBuffer;
  std::uint32_t putMask;
  std::uint32_t getBuffer;
  std::uint32_t getMask;
  bool failed;
};

// Resets the coder registers and every stream position and count.
void lzariInit(LzariState& state);

// Writes the block for `inputLength` bytes into `output`, whose capacity `*outputLength` gives.
// kLzariCoded: `*outputLength` is the block length. kLzariNothing: the input was empty, the
// four zero length bytes are written and `*outputLength` is left alone. kLzariFailed: the block
// would not fit (nothing past the capacity is written) or the input length is negative.
int lzariEncode(LzariState& state, const std::uint8_t* input, std::int32_t inputLength,
                std::uint8_t* output, std::int32_t* outputLength);

// Decodes one whole block into `output`, whose capacity `*outputLength` gives.
// kLzariCoded: `*outputLength` is the number of bytes written (more than the length field only
// when a damaged block's last match runs past it). kLzariNothing: the length field is 0.
// kLzariFailed: the block is shorter than its length field, declares more than the capacity,
// runs out of bits, or decodes to more than the capacity. Nothing past either buffer is touched.
int lzariDecode(LzariState& state, const std::uint8_t* block, std::int32_t blockLength,
                std::uint8_t* output, std::int32_t* outputLength);

}  // namespace varsk
