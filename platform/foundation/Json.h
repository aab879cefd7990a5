#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::json;

// An integer from a number or a text holding one ("12", " 7", "3.0") that a long long holds.
std::optional<long long> jsonInteger(const Json& value);
std::optional<double> jsonDouble(const Json& value);
// The text form of a value as a phone's description would give it: texts as they are,
// integers without a decimal point, other numbers in their shortest form, true/false as 1/0,
// null as empty, containers as compact JSON.
std::string jsonText(const Json& value);

// Members of a dictionary, absent (or the wrong kind) as nothing.
std::optional<long long> jsonInteger(const Json& dict, std::string_view key);
std::optional<std::string> jsonString(const Json& dict, std::string_view key);
// Text form of a member; absent or null as empty.
std::string jsonText(const Json& dict, std::string_view key);
// An element of an array; past its end, or of no array, a null. Unlike a mutable array's
// operator[], it never grows the array.
const Json& jsonElement(const Json& array, std::size_t index);

// How deep arrays and objects may nest in JSON from outside. Copying, comparing and printing a
// value recurse once per level, so deeper text is refused before anything walks it.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Whether the arrays and objects of text nest no deeper than limit. A flat scan that skips
// strings (with their escapes); it does not check that the text is valid JSON.
bool jsonDepthWithin(std::string_view text, std::size_t limit = kMaxJsonDepth);
// The same for a value already built, without recursion.
bool jsonValueDepthWithin(const Json& value, std::size_t limit = kMaxJsonDepth);
// The reason given (and logged) when text nests too deep.
std::string jsonTooDeepReason(std::size_t limit = kMaxJsonDepth);

// Parses text; nothing on invalid JSON or on text nested deeper than kMaxJsonDepth (logged).
std::optional<Json> parseJson(std::string_view text);

}  // namespace platform
