/*
 * Encodes form parameters into URL query or body text, decodes such text back into pairs, and
 * parses a Content-Type value. Encoding runs in two passes over a per-mode table of the bytes
 * written as they stand: it first sizes the output, resizes the string once, then writes into it.
 * Decoding splits on "&", turns "+" into a space and percent-decodes each part, keeping the text
 * with its spaces when percent-decoding fails.
 */
#include "platform/net/HttpFormat.h"

#include <algorithm>
#include <array>

#include "platform/foundation/Text.h"

namespace platform {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every reply's Content-Type comes through here: its parts are trimmed as views and lowered as
// they are copied, with no text made on the way.
template <class Trimmed>
std::string_view trimmedBy(std::string_view text, Trimmed trimmed) {
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string formDecodeComponent(std::string_view text) {
  // "+" becomes a space before percent-decoding, so an encoded "%2B" still comes out as a literal
  // "+".
  std::string plus = replaceAll(std::string(text), "+", " ");
  return percentDecode(plus).value_or(plus);
}

// Every request encodes its form, so the bytes written as they stand are looked up in a table
// and the text is sized once. A space in the table is written as "+".
const std::array<bool, 256>& unreservedBytes(FormSpaces spaces) {
  static const auto make = [](bool plus) {
    std::array<bool, 256> bytes{};
    for (char c : kUrlUnreserved) bytes[static_cast<unsigned char>(c)] = true;
    // A space counts as written as it stands only in Plus mode, where the writer turns it into
    // "+"; in Percent mode it becomes "%20".
    bytes[' '] = plus;
    return bytes;
  };
  // Both tables are built once, on the first call.
  static const auto percent = make(false), plus = make(true);
  return spaces == FormSpaces::Plus ? plus : percent;
}

std::size_t formEncodedSize(std::string_view text, const std::array<bool, 256>& unreserved) {
  std::size_t size = text.size();
  // Each byte missing from the table becomes "%XX", two bytes more than itself: "a b" in Percent
  // mode sizes to 5, "a%20b".
  for (unsigned char c : text)
    if (!unreserved[c]) size += 2;
  return size;
}

char* writeFormEncoded(char* out, std::string_view text, const std::array<bool, 256>& unreserved) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (unreserved[c]) {
      *out++ = c == ' ' ? '+' : static_cast<char>(c);
    } else {
      *out++ = '%';
      *out++ = kHexDigits[c >> 4];
      *out++ = kHexDigits[c & 15];
    }
  }
  return out;
}

}  // namespace

void appendFormEncoded(std::string& out, const HttpParams& params, FormSpaces spaces) {
  const auto& unreserved = unreservedBytes(spaces);
  // Each pair needs one "=" and each pair after the first one "&", so n pairs take 2n-1
  // separators: {a=b, c=d} sizes to 3 + 4 = 7.
  std::size_t size = params.empty() ? 0 : params.size() * 2 - 1;
  for (const auto& [key, value] : params)
    size += formEncodedSize(key, unreserved) + formEncodedSize(value, unreserved);
  const std::size_t start = out.size();
  out.resize(start + size);
  char* next = out.data() + start;
  for (const auto& [key, value] : params) {
    // Only the first pair starts at `start`, so it gets no leading "&"; every later one does,
    // since each write moves `next` past at least its "=".
    if (next != out.data() + start) *next++ = '&';
    next = writeFormEncoded(next, key, unreserved);
    *next++ = '=';
    next = writeFormEncoded(next, value, unreserved);
  }
}

std::string formEncode(const HttpParams& params, FormSpaces spaces) {
  std::string out;
  appendFormEncoded(out, params, spaces);
  return out;
}

HttpParams formDecode(std::string_view text) {
  HttpParams out;
  for (const auto& pair : split(text, "&")) {
    // Empty pieces, from "&&" or a trailing "&", are skipped; a piece with no "=" keeps an empty
    // value.
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    if (eq == std::string::npos) {
      out.emplace_back(formDecodeComponent(pair), "");
    } else {
      out.emplace_back(formDecodeComponent(std::string_view(pair).substr(0, eq)),
                       formDecodeComponent(std::string_view(pair).substr(eq + 1)));
    }
  }
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

ContentType parseContentType(std::string_view value) {
  ContentType out;
  std::size_t end = value.find(';');
  out.mediaType = lowered(trimmedBy(value.substr(0, end), isSpace));
  while (end != std::string_view::npos) {
    // Steps past each ";" in turn; parameters without "=" or not named charset are skipped, and a
    // later charset replaces an earlier one. "Text/HTML; Charset=\"UTF-8\"" gives "text/html" and
    // "utf-8", spaces trimmed before quotes.
    value.remove_prefix(end + 1);
    end = value.find(';');
    const auto part = value.substr(0, end);
    const auto eq = part.find('=');
    if (eq == std::string_view::npos ||
        !sameIgnoringCase(trimmedBy(part.substr(0, eq), isSpace), "charset"))
      continue;
    out.charset = lowered(
        trimmedBy(trimmedBy(part.substr(eq + 1), isSpace), [](char c) { return c == '"'; }));
  }
  return out;
}

}  // namespace platform
