#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whole-text match of an ICU regular expression; an invalid pattern matches nothing.
bool regexMatches(std::string_view pattern, std::string_view text);
// "contains", ignoring case and diacritics, as a phone's search filter compares.
// An empty needle is contained in nothing.
bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle);

// Lengths and cuts in UTF-16 code units, as a phone's text fields count characters.
std::size_t utf16Length(std::string_view text);
// The first `units` UTF-16 units; a surrogate pair is never split.
std::string utf16Prefix(std::string_view text, std::size_t units);
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);
bool isValidUtf8(std::string_view bytes);

// Percent-encodes every byte of the UTF-8 text that is not an ASCII character of `allowed`.
std::string percentEncode(std::string_view text, std::string_view allowed);
// Nothing when an escape is malformed or the result is not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// Character sets a phone names for URL parts.
extern const std::string_view kUrlQueryAllowed;
extern const std::string_view kUrlAlphanumeric;
// Letters, digits and "-._~": what form bodies and strict URL escaping leave as they are.
extern const std::string_view kUrlUnreserved;

// Bytes as lower-case hexadecimal, two digits a byte ("0aff00").
std::string hexString(std::string_view bytes);

// printf-style formatting ("%.2d", "%0.2f M", "%@" is not understood: pass %s).
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A whole number with its thousands marked: "1,742".
std::string groupedDigits(long long value);
// The shortest text that reads back as the same double ("0.1", "3", "1e+21").
std::string formatShortestDouble(double value);

std::string trim(std::string_view text, std::string_view characters = " \t\r\n");
// The same without a copy: a view into `text`.
std::string_view trimmedView(std::string_view text, std::string_view characters = " \t\r\n");
std::string replaceAll(std::string text, std::string_view from, std::string_view to);
std::vector<std::string> split(std::string_view text, std::string_view separator);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);

}  // namespace platform
