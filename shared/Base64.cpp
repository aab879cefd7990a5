/*
 * Base64 built on OpenSSL's EVP block calls, fed in slices so no length handed to them nears the
 * int limit. encode and decodeAlphabet write into one buffer sized for the whole result and trim
 * it to what was written. decodeStrict and decodeString check the alphabet and padding, strip the
 * "=" and line breaks, and leave the decoding to decodeAlphabet.
 */
#include "shared/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace varsk {

namespace {
// EVP_*Block take int lengths: work in slices well below that, each a whole number of groups.
constexpr std::size_t kEncodeSlice = 3 * 65536;
// Multiples of 3 and 4: every slice but the last encodes with no padding and decodes as whole
// groups, so the pieces join end to end.
constexpr std::size_t kDecodeSlice = 4 * 65536;
}  // namespace

bool Base64::isAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

std::string Base64::encode(std::string_view bytes) {
  // One spare byte: EVP_EncodeBlock ends its output with a NUL.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  // Four characters for each started group of three bytes, plus the NUL: 4 bytes give (4+2)/3*4+1
  // = 9, of which 8 are kept.
  std::size_t length = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kEncodeSlice) {
    std::size_t n = std::min(kEncodeSlice, bytes.size() - at);
    // Each slice writes over the NUL the slice before it left, and the resize drops the last one.
    length += static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(out.data() + length),
        reinterpret_cast<const unsigned char*>(bytes.data() + at), static_cast<int>(n)));
  }
  out.resize(length);
  return out;
}

std::string Base64::decodeAlphabet(std::string_view characters) {
  std::string out((characters.size() + 3) / 4 * 3 + 1, '\0');
  std::size_t length = 0;
  std::string slice;
  for (std::size_t at = 0; at < characters.size(); at += kDecodeSlice) {
    slice.assign(characters.substr(at, kDecodeSlice));
    const std::size_t significant = slice.size();
    // Zero sextets complete the last group; only the bytes the real characters fill are kept.
    slice.append((4 - slice.size() % 4) % 4, 'A');
    // Any invalid slice empties the whole result.
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + length),
                            reinterpret_cast<const unsigned char*>(slice.data()),
                            static_cast<int>(slice.size()));
    if (n < 0) return {};
    // Three characters padded to four decode to 3 bytes, but 3*6/8 = 2 are kept, and a lone
    // character keeps 0. Zero bytes written past length are overwritten by the next slice or cut
    // off by the resize.
    length += significant * 6 / 8;
  }
  out.resize(length);
  return out;
}

std::optional<std::string> Base64::decodeStrict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // "TQ==" has padding 2 and decodes "TQ" to one byte. Empty text passes and gives empty bytes.
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return std::nullopt;
  auto characters = text.substr(0, text.size() - padding);
  if (!std::all_of(characters.begin(), characters.end(), isAlphabet)) return std::nullopt;
  return decodeAlphabet(characters);
}

std::string Base64::decodeString(std::string_view text) {
  std::string characters;
  characters.reserve(text.size());
  int padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A CR is skipped only when an LF follows; a lone CR falls outside the alphabet and gives
    // empty bytes.
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) continue;
    if (c == '=') {
      // Group length is not checked here: decodeAlphabet drops a lone trailing character.
      if (++padding > 2) return {};
    } else if (!isAlphabet(c) || padding > 0) {
      return {};
    } else {
      characters.push_back(c);
    }
  }
  return decodeAlphabet(characters);
}

}  // namespace varsk
