#include "platform/foundation/Json.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <utility>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

namespace platform {

namespace {
// A double's whole part when a long long holds it; casting one outside that range is undefined.
std::optional<long long> wholePart(double d) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!std::isfinite(d) || d < -kLimit || d >= kLimit) return std::nullopt;
  return static_cast<long long>(d);
}
}  // namespace

std::optional<long long> jsonInteger(const Json& value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<unsigned long long>();
    if (n > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return std::nullopt;
    return static_cast<long long>(n);
  }
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) return wholePart(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) {
      double d = std::strtod(begin, &end);
      if (end == begin) return std::nullopt;
      return wholePart(d);
    }
    return n;
  }
  return std::nullopt;
}

std::optional<double> jsonDouble(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return std::nullopt;
    return d;
  }
  return std::nullopt;
}

std::string jsonText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
  if (value.is_number_float()) return formatShortestDouble(value.get<double>());
  return value.dump();
}

std::optional<long long> jsonInteger(const Json& dict, std::string_view key) {
  if (!dict.is_object()) return std::nullopt;
  auto it = dict.find(key);
  if (it == dict.end()) return std::nullopt;
  return jsonInteger(*it);
}

std::optional<std::string> jsonString(const Json& dict, std::string_view key) {
  if (!dict.is_object()) return std::nullopt;
  auto it = dict.find(key);
  if (it == dict.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string jsonText(const Json& dict, std::string_view key) {
  if (!dict.is_object()) return "";
  auto it = dict.find(key);
  return it == dict.end() ? "" : jsonText(*it);
}

const Json& jsonElement(const Json& array, std::size_t index) {
  static const Json none;
  return array.is_array() && index < array.size() ? array[index] : none;
}

bool jsonDepthWithin(std::string_view text, std::size_t limit) {
  // Every reply passes through here before it is parsed, so texts, most of a reply, are
  // skipped by their closing quote (memchr) rather than a byte at a time: a quote after an odd
  // run of backslashes is escaped.
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t depth = 0;
  while (p < end) {
    switch (*p++) {
      case '"':
        for (const char* start = p;;) {
          const auto* quote = static_cast<const char*>(std::memchr(p, '"', end - p));
          if (!quote) return true;
          const char* run = quote;
          while (run > start && run[-1] == '\\') --run;
          p = quote + 1;
          if ((quote - run) % 2 == 0) break;
        }
        break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

bool jsonValueDepthWithin(const Json& value, std::size_t limit) {
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth + 1 > limit) return false;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

std::string jsonTooDeepReason(std::size_t limit) {
  return "JSON nested deeper than " + std::to_string(limit) + " levels";
}

namespace {

// Builds the value as the library's own parser does, and stops at the first level past the
// limit: a reply is read once, not scanned for its depth first.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  DepthLimitedBuilder(Json& result, std::size_t limit)
      : json_sax_dom_parser(result, false), limit_(limit) {}

  bool start_object(std::size_t elements) {
    return deeper() && json_sax_dom_parser::start_object(elements);
  }
  bool start_array(std::size_t elements) {
    return deeper() && json_sax_dom_parser::start_array(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  bool tooDeep() const { return tooDeep_; }

 private:
  bool deeper() {
    tooDeep_ = ++depth_ > limit_;
    return !tooDeep_;
  }

  std::size_t limit_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
  Json parsed;
  DepthLimitedBuilder builder(parsed, kMaxJsonDepth);
  if (Json::sax_parse(text.begin(), text.end(), &builder)) return parsed;
  if (builder.tooDeep()) log("JSON refused: " + jsonTooDeepReason());
  return std::nullopt;
}

}  // namespace platform
