/*
 * Compresses and decompresses blocks with an LZ77-style ring window. The literals, match lengths
 * and match distances are written by a binary arithmetic coder. A block starts with the
 * uncompressed length as a little-endian u32, followed by the coded bits. The encoder keeps each
 * window string in a binary search tree, one tree per first byte, to find the longest and then
 * nearest earlier match; the decoder keeps no trees and only rebuilds the same ring. Both sides
 * update an identical adaptive symbol model after each literal or length, while distances use a
 * fixed model. Encoder and decoder therefore must start from the state lzariInit and startModel
 * set up.
 */
#include "shared/im/Lzari.h"

#include <array>
#include <bit>
#include <cstring>

namespace varsk {

namespace {

constexpr int N = kLzariRingSize;
constexpr int F = kLzariMaxMatch;
constexpr int NIL = kLzariNil;

// The position model never adapts, so it is worked out once and copied into each state.
constexpr std::array<std::uint32_t, N + 1> makePositionCum() {
  std::array<std::uint32_t, N + 1> cum{};
  cum[N] = 0;
  for (int i = N; i >= 1; --i) cum[i - 1] = cum[i] + 10000 / static_cast<std::uint32_t>(i + 200);
  return cum;
}
constexpr auto kPositionCum = makePositionCum();
static_assert(kPositionCum[0] == 28568);

void initTree(LzariState& s) {
  // Nodes N+1 to N+256 are the roots, one per first byte. Strings hang under a root's right child,
  // because insertNode starts with cmp = 1.
  for (int i = N + 1; i <= N + 256; ++i) s.right[i] = NIL;
  // A ring position whose parent is NIL is in no tree, so deleteNode does nothing to it.
  for (int i = 0; i < N; ++i) s.parent[i] = NIL;
}

// How many leading bytes of the two F-byte strings agree, byte 0 taken as equal: F when all do.
// Compares a word at a time; the first differing byte is the lowest one that differs.
int matchingBytes(const std::uint8_t* a, const std::uint8_t* b) {
  int i = 1;
  // On little-endian hosts the lowest set bit of x ^ y falls in the first differing byte. A
  // difference at byte 3 of the word sets a bit among 24 to 31, and countr_zero / 8 gives 3.
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= F; i += 8) {
      std::uint64_t x;
      std::uint64_t y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return i + std::countr_zero(x ^ y) / 8;
    }
  }
  // Finishes the bytes the 8-byte steps could not cover, or all of them on big-endian hosts.
  for (; i < F; ++i)
    if (a[i] != b[i]) return i;
  return F;
}

// Hangs the string at r in its tree and records the longest (then nearest) earlier match.
void insertNode(LzariState& s, int r) {
  int cmp = 1;
  const std::uint8_t* key = &s.ring[r];
  // The walk starts at the root for the string's first byte, so byte 0 already matches.
  int p = N + 1 + key[0];
  s.right[r] = s.left[r] = NIL;
  s.matchLength = 0;
  for (;;) {
    if (cmp >= 0) {
      if (s.right[p] != NIL) {
        p = s.right[p];
      } else {
        s.right[p] = r;
        s.parent[r] = p;
        return;
      }
    } else {
      if (s.left[p] != NIL) {
        p = s.left[p];
      } else {
        s.left[p] = r;
        s.parent[r] = p;
        return;
      }
    }
    int i = matchingBytes(key, &s.ring[p]);
    // Strings are ordered by their first differing byte; cmp is 0 when all F bytes agree.
    cmp = i < F ? key[i] - s.ring[p + i] : 0;
    if (i > kLzariThreshold) {
      if (i > s.matchLength) {
        // The distance back from r to p around the ring; the mask needs N to be a power of two.
        s.matchPosition = (r - p) & (N - 1);
        s.matchLength = i;
        if (i >= F) break;
      } else if (i == s.matchLength) {
        int distance = (r - p) & (N - 1);
        if (distance < s.matchPosition) s.matchPosition = distance;
      }
    }
  }
  // A full-length match: r replaces p, which leaves the tree.
  s.parent[r] = s.parent[p];
  s.left[r] = s.left[p];
  s.right[r] = s.right[p];
  s.parent[s.left[p]] = r;
  s.parent[s.right[p]] = r;
  if (s.right[s.parent[p]] == p)
    s.right[s.parent[p]] = r;
  else
    s.left[s.parent[p]] = r;
  // p is marked as out of the tree, so a later deleteNode on it does nothing.
  s.parent[p] = NIL;
}

void deleteNode(LzariState& s, int p) {
  if (s.parent[p] == NIL) return;
  int q;
  // When one child is missing, the other child, or NIL, takes p's place.
  if (s.right[p] == NIL) {
    q = s.left[p];
  } else if (s.left[p] == NIL) {
    q = s.right[p];
  } else {
    // When p has both children, its predecessor (the rightmost node of its left subtree) takes its
    // place. If the left child has no right child, the left child moves up directly.
    q = s.left[p];
    if (s.right[q] != NIL) {
      do {
        q = s.right[q];
      } while (s.right[q] != NIL);
      s.right[s.parent[q]] = s.left[q];
      s.parent[s.left[q]] = s.parent[q];
      s.left[q] = s.left[p];
      s.parent[s.left[p]] = q;
    }
    s.right[q] = s.right[p];
    s.parent[s.right[p]] = q;
  }
  // q is hooked under p's parent on the same side that p was on.
  s.parent[q] = s.parent[p];
  if (s.right[s.parent[p]] == p)
    s.right[s.parent[p]] = q;
  else
    s.left[s.parent[p]] = q;
  s.parent[p] = NIL;
}

void startModel(LzariState& s) {
  // symCum[k] sums the frequencies of the symbols above k, so symCum[0] is the total and symbol 1
  // owns the top of the range. Each character ch starts as symbol ch+1 with frequency 1.
  s.symCum[kLzariSymbols] = 0;
  for (int sym = kLzariSymbols; sym >= 1; --sym) {
    int ch = sym - 1;
    s.charToSym[ch] = sym;
    s.symToChar[sym] = ch;
    s.symFreq[sym] = 1;
    s.symCum[sym - 1] = s.symCum[sym] + s.symFreq[sym];
  }
  s.symFreq[0] = 0;  // sentinel: differs from symFreq[1]
  std::memcpy(s.positionCum, kPositionCum.data(), sizeof s.positionCum);
}

void updateModel(LzariState& s, int sym) {
  // Once the total reaches the limit, every frequency is halved, rounding up so that none drops to
  // zero, and the sums are rebuilt.
  if (s.symCum[0] >= kLzariMaxCum) {
    std::uint32_t c = 0;
    for (int i = kLzariSymbols; i > 0; --i) {
      s.symCum[i] = c;
      s.symFreq[i] = (s.symFreq[i] + 1) >> 1;
      c += s.symFreq[i];
    }
    s.symCum[0] = c;
  }
  // Frequencies stay non-increasing by symbol. The coded character swaps into the first slot of
  // its equal-frequency run, and that slot is incremented. Example: with symbols 3, 4 and 5 all at
  // 7, coding 5 moves its character to 3, which becomes 8.
  int i = sym;
  while (s.symFreq[i] == s.symFreq[i - 1]) --i;
  if (i < sym) {
    int chI = s.symToChar[i];
    int chSym = s.symToChar[sym];
    s.symToChar[i] = chSym;
    s.symToChar[sym] = chI;
    s.charToSym[chI] = sym;
    s.charToSym[chSym] = i;
  }
  ++s.symFreq[i];
  while (--i >= 0) ++s.symCum[i];
}

// ---- encoder ----

void putBit(LzariState& s, int bit) {
  if (bit) s.putBuffer |= s.putMask;
  s.putMask >>= 1;
  if (s.putMask == 0) {
    // Once the output is full, the byte is dropped and failed is set; the encoder checks failed
    // after each token.
    if (s.outputPosition < s.outputCapacity)
      s.output[s.outputPosition++] = static_cast<std::uint8_t>(s.putBuffer);
    else
      s.failed = true;
    s.putBuffer = 0;
    s.putMask = 128;
    ++s.bytesOut;
  }
}

void outputBit(LzariState& s, int bit) {
  putBit(s, bit);
  // Pending bits from middle-range rescaling come out as the opposite of the bit just decided.
  for (; s.shifts > 0; --s.shifts) putBit(s, !bit);
}

void narrowAndShiftOut(LzariState& s, std::uint32_t cumHigh, std::uint32_t cumLow,
                       std::uint32_t total) {
  // cumHigh is the larger sum. The new interval is [low + range*cumLow/total, low +
  // range*cumHigh/total).
  std::uint32_t range = s.high - s.low;
  s.high = s.low + range * cumHigh / total;
  s.low += range * cumLow / total;
  for (;;) {
    // An interval inside one half emits that half's bit. One that straddles the middle but lies
    // within Q1 to Q3 defers a bit. Each case then doubles the interval.
    if (s.high <= kLzariQ2) {
      outputBit(s, 0);
    } else if (s.low >= kLzariQ2) {
      outputBit(s, 1);
      s.low -= kLzariQ2;
      s.high -= kLzariQ2;
    } else if (s.low >= kLzariQ1 && s.high <= kLzariQ3) {
      ++s.shifts;
      s.low -= kLzariQ1;
      s.high -= kLzariQ1;
    } else {
      break;
    }
    s.low += s.low;
    s.high += s.high;
  }
}

void encodeChar(LzariState& s, int ch) {
  int sym = s.charToSym[ch];
  // Symbol sym spans symCum[sym] to symCum[sym-1] out of the total symCum[0].
  narrowAndShiftOut(s, s.symCum[sym - 1], s.symCum[sym], s.symCum[0]);
  updateModel(s, sym);
}

void encodePosition(LzariState& s, int position) {
  narrowAndShiftOut(s, s.positionCum[position], s.positionCum[position + 1], s.positionCum[0]);
}

void encodeEnd(LzariState& s) {
  // One extra pending bit plus a bit for the quarter low lies in pick a point inside the final
  // interval.
  ++s.shifts;
  outputBit(s, s.low < kLzariQ1 ? 0 : 1);
  for (int i = 0; i < 7; ++i) putBit(s, 0);  // flushes the last partial byte
}

bool readByte(LzariState& s, std::uint8_t& c) {
  if (s.inputPosition >= s.inputLength) return false;
  c = s.input[s.inputPosition++];
  ++s.bytesIn;
  return true;
}

// ---- decoder ----

int getBit(LzariState& s) {
  s.getMask >>= 1;
  if (s.getMask == 0) {
    if (s.inputPosition < s.inputLength) {
      s.getBuffer = s.input[s.inputPosition];
    } else {
      // Past the input end, zero bytes are supplied because the decoder reads ahead. failed is set
      // only once it has gone kLzariLookahead bytes beyond the end.
      if (s.inputPosition >= s.inputLength + kLzariLookahead) s.failed = true;
      s.getBuffer = 0;
    }
    ++s.inputPosition;
    s.getMask = 128;
  }
  return (s.getBuffer & s.getMask) != 0;
}

// symCum falls as the index rises. The search returns the smallest symbol whose symCum is at most
// x, which is the symbol whose slice holds x.
int binarySearchSym(const LzariState& s, std::uint32_t x) {
  int i = 1;
  int j = kLzariSymbols;
  while (i < j) {
    int k = (i + j) / 2;
    if (s.symCum[k] > x)
      i = k + 1;
    else
      j = k;
  }
  return i;
}

// The same search over the position model, minus one, because position p owns the range from
// positionCum[p+1] up to positionCum[p].
int binarySearchPos(const LzariState& s, std::uint32_t x) {
  int i = 1;
  int j = N;
  while (i < j) {
    int k = (i + j) / 2;
    if (s.positionCum[k] > x)
      i = k + 1;
    else
      j = k;
  }
  return i - 1;
}

void narrowAndShiftIn(LzariState& s, std::uint32_t range, std::uint32_t cumHigh,
                      std::uint32_t cumLow, std::uint32_t total) {
  s.high = s.low + range * cumHigh / total;
  s.low += range * cumLow / total;
  for (;;) {
    // Mirrors the encoder's rescaling. value is shifted with low and high, and each doubling takes
    // in one more code bit; when high is at most Q2, nothing is subtracted.
    if (s.low >= kLzariQ2) {
      s.value -= kLzariQ2;
      s.low -= kLzariQ2;
      s.high -= kLzariQ2;
    } else if (s.low >= kLzariQ1 && s.high <= kLzariQ3) {
      s.value -= kLzariQ1;
      s.low -= kLzariQ1;
      s.high -= kLzariQ1;
    } else if (s.high > kLzariQ2) {
      break;
    }
    s.low += s.low;
    s.high += s.high;
    s.value = 2 * s.value + static_cast<std::uint32_t>(getBit(s));
  }
}

int decodeChar(LzariState& s) {
  std::uint32_t range = s.high - s.low;
  // Maps the code value's offset within the interval back to a cumulative count, which reverses
  // the encoder's narrowing.
  int sym = binarySearchSym(s, ((s.value - s.low + 1) * s.symCum[0] - 1) / range);
  narrowAndShiftIn(s, range, s.symCum[sym - 1], s.symCum[sym], s.symCum[0]);
  int ch = s.symToChar[sym];
  updateModel(s, sym);
  return ch;
}

int decodePosition(LzariState& s) {
  std::uint32_t range = s.high - s.low;
  int position = binarySearchPos(s, ((s.value - s.low + 1) * s.positionCum[0] - 1) / range);
  narrowAndShiftIn(s, range, s.positionCum[position], s.positionCum[position + 1],
                   s.positionCum[0]);
  return position;
}

void writeU32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  out[2] = static_cast<std::uint8_t>(v >> 16);
  out[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t readU32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

}  // namespace

void lzariInit(LzariState& state) {
  state.low = 0;
  state.high = kLzariQ4;
  state.value = 0;
  state.shifts = 0;
  state.inputPosition = 0;
  state.inputLength = 0;
  state.outputPosition = 0;
  state.outputCapacity = 0;
  state.bytesIn = 0;
  state.bytesOut = 0;
  state.putBuffer = 0;
  state.putMask = 128;
  state.getBuffer = 0;
  state.getMask = 0;
  state.failed = false;
}

int lzariEncode(LzariState& state, const std::uint8_t* input, std::int32_t inputLength,
                std::uint8_t* output, std::int32_t* outputLength) {
  auto& s = state;
  // The output must hold at least the 4-byte length header.
  if (inputLength < 0 || *outputLength < 4) return kLzariFailed;
  writeU32(output, static_cast<std::uint32_t>(inputLength));
  // The header is already written, so an empty input codes as the header alone.
  if (inputLength == 0) return kLzariNothing;

  lzariInit(s);
  s.input = input;
  s.inputLength = inputLength;
  s.output = output + 4;
  s.outputCapacity = *outputLength - 4;

  startModel(s);
  initTree(s);
  int sPos = 0;
  int r = kLzariStart;
  // The ring is prefilled with spaces, as the decoder does, so a match reaching into that prefill
  // decodes to the same bytes.
  std::memset(s.ring, ' ', kLzariStart);
  int len = 0;
  std::uint8_t c;
  while (len < F && readByte(s, c)) s.ring[r + len++] = c;
  // Inserts the F all-space strings before r, so the first string can match them.
  for (int i = 1; i <= F; ++i) insertNode(s, r - i);
  insertNode(s, r);
  do {
    // A match cannot run past the bytes left to code.
    if (s.matchLength > len) s.matchLength = len;
    if (s.matchLength <= kLzariThreshold) {
      s.matchLength = 1;
      encodeChar(s, s.ring[r]);
    } else {
      // Lengths are coded as characters above 255: kLzariThreshold + 1 codes as 256, and the
      // decoder takes it back as c - 255 + kLzariThreshold.
      encodeChar(s, 255 - kLzariThreshold + s.matchLength);
      // matchPosition is a distance of at least 1, so the coded index starts at 0.
      encodePosition(s, s.matchPosition - 1);
    }
    if (s.failed) return kLzariFailed;
    int lastMatchLength = s.matchLength;
    int i = 0;
    for (; i < lastMatchLength && readByte(s, c); ++i) {
      // The string at sPos leaves its tree before its byte is overwritten, so no node refers to
      // changed bytes.
      deleteNode(s, sPos);
      s.ring[sPos] = c;
      // The first F-1 bytes are mirrored past the ring's end, so strings near the end compare
      // across the wrap without masking.
      if (sPos < F - 1) s.ring[sPos + N] = c;
      sPos = (sPos + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      insertNode(s, r);
    }
    // Once the input has run out, the window still slides for the rest of the token. len shrinks,
    // and r is inserted only while bytes remain.
    while (i++ < lastMatchLength) {
      deleteNode(s, sPos);
      sPos = (sPos + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) insertNode(s, r);
    }
  } while (len > 0);
  encodeEnd(s);
  if (s.failed) return kLzariFailed;
  *outputLength = 4 + s.outputPosition;
  return kLzariCoded;
}

int lzariDecode(LzariState& state, const std::uint8_t* block, std::int32_t blockLength,
                std::uint8_t* output, std::int32_t* outputLength) {
  auto& s = state;
  if (blockLength < 4) return kLzariFailed;
  std::uint32_t textSize = readU32(block);
  // A header of zero means an empty text; otherwise the stated size must fit in the output.
  if (textSize == 0) return kLzariNothing;
  if (*outputLength < 0 || textSize > static_cast<std::uint32_t>(*outputLength))
    return kLzariFailed;

  lzariInit(s);
  s.input = block + 4;
  s.inputLength = blockLength - 4;
  s.output = output;
  s.outputCapacity = *outputLength;

  // Primes value with kLzariPrecision + 2 code bits before the first symbol.
  for (int i = 0; i < kLzariPrecision + 2; ++i)
    s.value = 2 * s.value + static_cast<std::uint32_t>(getBit(s));
  startModel(s);
  std::memset(s.ring, ' ', kLzariStart);
  int r = kLzariStart;
  std::uint32_t count = 0;
  while (count < textSize) {
    if (s.failed) return kLzariFailed;
    int c = decodeChar(s);
    // A value below 256 is a literal; anything else is a length code followed by a distance.
    if (c < 256) {
      if (s.outputPosition >= s.outputCapacity) return kLzariFailed;
      s.output[s.outputPosition++] = static_cast<std::uint8_t>(c);
      s.ring[r++] = static_cast<std::uint8_t>(c);
      r &= (N - 1);
      ++count;
    } else {
      // Undoes the encoder's distance minus one: the copy starts at r - (position + 1).
      int from = (r - decodePosition(s) - 1) & (N - 1);
      int length = c - 255 + kLzariThreshold;
      // Bytes are copied one at a time and written into the ring as they go, so a source
      // overlapping the destination repeats recent bytes.
      for (int k = 0; k < length; ++k) {
        if (s.outputPosition >= s.outputCapacity) return kLzariFailed;
        std::uint8_t b = s.ring[(from + k) & (N - 1)];
        s.output[s.outputPosition++] = b;
        s.ring[r++] = b;
        r &= (N - 1);
        ++count;
      }
    }
  }
  if (s.failed) return kLzariFailed;
  s.bytesOut = count;
  *outputLength = s.outputPosition;
  return kLzariCoded;
}

}  // namespace varsk
