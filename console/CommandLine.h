#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console {

// A console line cut into its command word and the rest, both without surrounding blanks.
struct CommandLine {
  std::string name;
  std::string rest;
};

CommandLine splitCommand(std::string_view line);

// What a parse came to: the value, or why the text does not read as one.
template <class T>
struct Parsed {
  std::optional<T> value;
  std::string error;

  static Parsed ok(T v) { return {std::move(v), {}}; }
  static Parsed fail(std::string why) { return {std::nullopt, std::move(why)}; }
  explicit operator bool() const { return value.has_value(); }
  const T& operator*() const { return *value; }
  const T* operator->() const { return &*value; }
};

// The most characters of what was typed that a message quotes.
inline constexpr std::size_t kQuotedCharacters = 100;
// Where typed bytes stop being UTF-8 (the offset of the first byte that is not), if they do.
std::optional<std::size_t> notUtf8At(std::string_view text);
// Typed text within kQuotedCharacters as it is; longer, its first characters and how many it
// had: "查查…查… (10,000 characters)".
std::string shortenedTyped(std::string_view text);
// A message with each quoted text in it ("...", \" inside) longer than kQuotedCharacters
// shortened: `"查查…查…" (10,000 characters)`.
std::string withQuotesShortened(std::string_view message);
// Characters (code points) of UTF-8 text.
std::size_t characterCount(std::string_view text);
// The text with each byte that is not UTF-8 shown as U+FFFD, for an echo.
std::string withBadBytesShown(std::string_view text);
// Of `names`, the one a mistyped `typed` most likely meant: a few characters off ("tapp" for
// "tap", "登陆" for "登录"), or the only name it begins ("风之" for "风之女王"); nothing when none
// is near enough, two are as near, or `typed` is longer than kQuotedCharacters.
std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& names);

// A text argument: the text as typed, or, when it is one "double-quoted" word, what the quotes
// hold, with \" \\ \n (the return key) and \t read as escapes. Quotes keep blanks at either end
// and let a text be empty.
Parsed<std::string> textArgument(std::string_view text);
// The first word (quoted or up to the first blank) and the text argument after it.
Parsed<std::pair<std::string, std::string>> wordAndText(std::string_view text);

// A text in double quotes with JSON's escapes, as a message names what was typed.
std::string quotedText(const std::string& text);
// A name as a completion or a suggestion offers it: as it is, or quoted when it holds a blank
// or a quote.
std::string offeredName(const std::string& name);
std::string lowerCase(std::string text);
bool isDigits(std::string_view text);

// A whole number from 0 on.
Parsed<int> indexArgument(std::string_view text);
// "R" (section 0) or "S.R": the section and the row (or item).
Parsed<std::pair<int, int>> indexPathArgument(std::string_view text);
// Seconds from 0 on, fractions allowed.
Parsed<double> secondsArgument(std::string_view text);
// "LAT,LON" in degrees, blanks allowed around either number.
Parsed<std::pair<double, double>> coordinateArgument(std::string_view text);

}  // namespace console
