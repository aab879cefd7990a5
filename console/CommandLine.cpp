/*
 * Reads and formats what the player types at the console. splitCommand separates the command word
 * from the rest, and the argument readers turn that rest into text, indexes, seconds or
 * coordinates. Each reader returns a Parsed holding either the value or the reason the text does
 * not read as one. One UTF-8 walk built on ICU's U8_NEXT serves several callers: it finds bad
 * bytes, replaces them in echoes, and produces the code points that nearestName compares by edit
 * distance. shortenedTyped and withQuotesShortened keep messages short by cutting text at
 * kQuotedCharacters characters, without splitting a character or an escape.
 */
#include "console/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <unicode/utf8.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Text.h"

namespace console {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// Returns a view into `text`, not a copy, so it is valid only while that text is. Empty or
// all-blank input gives an empty view.
std::string_view trimmed(std::string_view text) {
  auto begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(kBlanks);
  return text.substr(begin, end - begin + 1);
}

// Reads a quoted word starting at text[0] == '"'; `used` gets how many characters it took.
Parsed<std::string> quotedWord(std::string_view text, std::size_t& used) {
  // The loop starts at 1 to skip the opening quote. `used` is set only on success and counts both
  // quotes, so for "\"ab\" x" it is 4.
  std::string word;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      used = i + 1;
      return Parsed<std::string>::ok(std::move(word));
    }
    // A backslash that is the last character is kept as a plain character, so the word ends
    // unclosed. An unknown escape keeps its backslash: \q stays two characters.
    if (c == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      switch (next) {
        case 'n':
          word.push_back('\n');
          break;
        case 't':
          word.push_back('\t');
          break;
        case '"':
        case '\\':
          word.push_back(next);
          break;
        default:
          word.push_back('\\');
          word.push_back(next);
      }
      continue;
    }
    word.push_back(c);
  }
  // The text ran out before a closing quote, and `used` is left untouched.
  return Parsed<std::string>::fail("a quote is not closed");
}

// from_chars must consume the whole text. "12x", an empty text, a leading '+' or a value outside
// T's range all give nothing.
template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The bytes of the first `characters` characters of UTF-8 text.
std::size_t bytesOfCharacters(std::string_view text, std::size_t characters) {
  // Each step passes one lead byte and then any continuation bytes (10xxxxxx). For "查a" and
  // characters = 1 the result is 3. The walk stops at the end when the text has fewer characters
  // than asked for.
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// The suffix that follows a cut text in messages, e.g. " (10,000 characters)".
std::string charactersSaid(std::size_t count) {
  return " (" + platform::groupedDigits(static_cast<long long>(count)) + " characters)";
}

// Calls `each(start, length, c)` for each character of `text` in turn, c < 0 for bytes that
// make none, until it returns false.
template <class Each>
void forEachCharacter(std::string_view text, Each each) {
  // U8_NEXT moves `at` past one character, or past an ill-formed sequence and sets c negative. The
  // span handed to `each` is therefore [start, at).
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    if (!each(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start), c)) return;
  }
}

}  // namespace

// Stops at the first ill-formed sequence, so `bad` is its start offset. Well-formed text leaves
// `bad` empty.
std::optional<std::size_t> notUtf8At(std::string_view text) {
  std::optional<std::size_t> bad;
  forEachCharacter(text, [&](std::size_t start, std::size_t, UChar32 c) {
    if (c < 0) bad = start;
    return c >= 0;
  });
  return bad;
}

// Good characters are copied byte for byte, and each ill-formed span becomes one U+FFFD. Unlike
// notUtf8At, this walk never stops early.
std::string withBadBytesShown(std::string_view text) {
  std::string out;
  forEachCharacter(text, [&](std::size_t start, std::size_t length, UChar32 c) {
    if (c < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(text.substr(start, length));
    return true;
  });
  return out;
}

namespace {

// Ill-formed spans become U+FFFD, so text with bad bytes can still be compared by editDistance.
std::u32string codePoints(std::string_view text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length;) {
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    out.push_back(static_cast<char32_t>(c < 0 ? 0xFFFD : c));
  }
  return out;
}

// Keys typed, dropped, changed, or two next to each other swapped ("rwo" for "row"): each one
// slip.
std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
  // d[i][j] is the distance between the first i code points of a and the first j of b. Memory and
  // time grow with |a|·|b|, and nearestName keeps both lengths small.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Counts a swap of two neighbours as one slip. For "rwo" against "row", change-only steps
      // give 2, and this step lowers it to 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& names) {
  const std::u32string wanted = codePoints(typed);
  // Empty text, or text with more than kQuotedCharacters code points, gets no guess.
  if (wanted.empty() || wanted.size() > kQuotedCharacters) return std::nullopt;
  // A slip of a key or two: one in four characters, at least one.
  const std::size_t reach = std::max<std::size_t>(1, wanted.size() / 4);
  std::optional<std::string> best;
  // Starting one past `reach` means only a candidate within reach can become `best`.
  std::size_t bestDistance = reach + 1;
  bool tied = false;
  std::vector<const std::string*> beginnings;
  for (const auto& name : names) {
    const std::u32string candidate = codePoints(name);
    // A name equal to what was typed is never offered back.
    if (candidate == wanted) continue;
    // Names that begin with the typed text are gathered before the length check. This lets "风之" (2
    // characters) reach "风之女王" (4) even though the gap is larger than its reach.
    if (wanted.size() >= 2 && candidate.starts_with(wanted)) beginnings.push_back(&name);
    // Far longer or shorter names are no slip of the keys.
    const std::size_t gap = candidate.size() > wanted.size() ? candidate.size() - wanted.size()
                                                             : wanted.size() - candidate.size();
    if (gap > reach) continue;
    const std::size_t distance = editDistance(wanted, candidate);
    if (distance < bestDistance) {
      best = name;
      bestDistance = distance;
      tied = false;
    } else if (distance == bestDistance && name != best) {
      tied = true;
    }
  }
  // Two as near are no guess.
  if (tied) return std::nullopt;
  // A prefix match serves only when no near name was found, and only if exactly one name begins
  // with the text.
  if (!best && beginnings.size() == 1) best = *beginnings.front();
  return best;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  // Counts every byte that is not a continuation byte, so "查a" gives 2.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::string shortenedTyped(std::string_view text) {
  const std::size_t count = characterCount(text);
  if (count <= kQuotedCharacters) return std::string(text);
  return std::string(text.substr(0, bytesOfCharacters(text, kQuotedCharacters))) + "…" +
         charactersSaid(count);
}

// Copies the message while scanning from one double quote to the next. Each quoted part longer
// than kQuotedCharacters characters is cut, followed by "…", the closing quote and the character
// count. Text outside quotes is copied unchanged.
std::string withQuotesShortened(std::string_view message) {
  std::string out;
  std::size_t at = 0;
  for (auto open = message.find('"'); open != std::string_view::npos;
       open = message.find('"', at)) {
    auto close = open + 1;
    while (close < message.size() && message[close] != '"') close += message[close] == '\\' ? 2 : 1;
    if (close >= message.size()) break;
    const std::string_view quoted = message.substr(open + 1, close - open - 1);
    out.append(message.substr(at, open + 1 - at));
    const std::size_t count = characterCount(quoted);
    if (count <= kQuotedCharacters) {
      out.append(quoted);
      out += '"';
    } else {
      std::string_view kept = quoted.substr(0, bytesOfCharacters(quoted, kQuotedCharacters));
      // An escape is never cut in half.
      std::size_t escapes = 0;
      for (auto c = kept.rbegin(); c != kept.rend() && *c == '\\'; ++c) ++escapes;
      if (escapes % 2 == 1) kept.remove_suffix(1);
      out.append(kept);
      out += "…\"" + charactersSaid(count);
    }
    // Scanning resumes after the closing quote, so the quotes pair up in order.
    at = close + 1;
  }
  out.append(message.substr(at));
  return out;
}

// "  tap   OK  " gives {"tap", "OK"}, and a line with no blank gives an empty rest. Quotes play no
// part here.
CommandLine splitCommand(std::string_view line) {
  auto text = trimmed(line);
  auto blank = text.find_first_of(kBlanks);
  if (blank == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, blank)), std::string(trimmed(text.substr(blank)))};
}

Parsed<std::string> textArgument(std::string_view text) {
  text = trimmed(text);
  // Unquoted text is returned trimmed, with its inner blanks kept. Empty input gives an empty
  // text, not a failure.
  if (text.empty() || text.front() != '"') return Parsed<std::string>::ok(std::string(text));
  std::size_t used = 0;
  auto word = quotedWord(text, used);
  if (!word) return word;
  // A quoted word must be the whole argument, so "\"a\" b" fails.
  if (used != text.size()) return Parsed<std::string>::fail("text after the closing quote");
  return word;
}

Parsed<std::pair<std::string, std::string>> wordAndText(std::string_view text) {
  using Result = Parsed<std::pair<std::string, std::string>>;
  text = trimmed(text);
  std::string word;
  std::string_view after;
  if (!text.empty() && text.front() == '"') {
    std::size_t used = 0;
    auto quoted = quotedWord(text, used);
    if (!quoted) return Result::fail(quoted.error);
    // After the closing quote the next character must be a blank or the end, so "\"a\"b" fails.
    if (used < text.size() && kBlanks.find(text[used]) == std::string_view::npos)
      return Result::fail("no blank after the closing quote");
    word = *quoted;
    after = text.substr(used);
  } else {
    auto blank = text.find_first_of(kBlanks);
    word = std::string(text.substr(0, blank));
    after = blank == std::string_view::npos ? std::string_view() : text.substr(blank);
  }
  // The remainder goes through textArgument, so it may be quoted too, and a missing remainder
  // gives an empty text.
  auto rest = textArgument(after);
  if (!rest) return Result::fail(rest.error);
  return Result::ok({std::move(word), *rest});
}

Parsed<int> indexArgument(std::string_view text) {
  text = trimmed(text);
  // Only digits pass to number<int>, so "-1", "+1" and "1 2" fail at once. An empty text or a
  // value above INT_MAX fails inside number<int>.
  auto value = text.find_first_not_of("0123456789") == std::string_view::npos ? number<int>(text)
                                                                              : std::nullopt;
  if (!value) return Parsed<int>::fail("not a number from 0 on: \"" + std::string(text) + "\"");
  return Parsed<int>::ok(*value);
}

Parsed<std::pair<int, int>> indexPathArgument(std::string_view text) {
  using Result = Parsed<std::pair<int, int>>;
  text = trimmed(text);
  auto dot = text.find('.');
  if (dot == std::string_view::npos) {
    auto row = indexArgument(text);
    if (!row) return Result::fail(row.error);
    // A plain "3" is row 3 of section 0.
    return Result::ok({0, *row});
  }
  auto section = indexArgument(text.substr(0, dot));
  auto row = indexArgument(text.substr(dot + 1));
  // Either side failing gives one message naming the whole text. "1.", ".2" and "1.2.3" all fail,
  // the last because "2.3" holds a non-digit.
  if (!section || !row || text.substr(0, dot).empty() || text.substr(dot + 1).empty())
    return Result::fail("not N or S.R: \"" + std::string(text) + "\"");
  return Result::ok({*section, *row});
}

Parsed<double> secondsArgument(std::string_view text) {
  text = trimmed(text);
  auto value = number<double>(text);
  // isfinite turns away "inf" and "nan", which from_chars accepts.
  if (!value || !std::isfinite(*value) || *value < 0)
    return Parsed<double>::fail("not a number of seconds: \"" + std::string(text) + "\"");
  return Parsed<double>::ok(*value);
}

Parsed<std::pair<double, double>> coordinateArgument(std::string_view text) {
  using Result = Parsed<std::pair<double, double>>;
  auto comma = text.find(',');
  auto bad = [&] {
    return Result::fail("not LAT,LON in degrees: \"" + std::string(trimmed(text)) + "\"");
  };
  if (comma == std::string_view::npos) return bad();
  auto lat = number<double>(trimmed(text.substr(0, comma)));
  auto lon = number<double>(trimmed(text.substr(comma + 1)));
  if (!lat || !lon) return bad();
  // The comparisons are negated so that a NaN, which compares false both ways, is also turned
  // away.
  if (!(*lat >= -90 && *lat <= 90) || !(*lon >= -180 && *lon <= 180))
    return Result::fail("latitude must be within ±90 and longitude within ±180");
  return Result::ok({*lat, *lon});
}

std::string quotedText(const std::string& text) {
  // Indent -1 keeps the result on one line, and ensure_ascii false keeps non-ASCII characters as
  // they are. The replace handler writes invalid UTF-8 as U+FFFD instead of throwing.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string offeredName(const std::string& name) {
  // Only a space, a tab or a double quote makes the name quoted.
  return name.find_first_of(" \t\"") == std::string::npos ? name : quotedText(name);
}

std::string lowerCase(std::string text) {
  // The cast to unsigned char keeps bytes at 0x80 and above valid for tolower. Lowering follows
  // the current C locale.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An empty text is not digits.
bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace console
