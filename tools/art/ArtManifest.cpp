/*
 * Reads the art manifest into ArtEntry values and gives typed lookups into an entry's options.
 * parse trims each line, skips blanks and "#" comments, splits the rest into six "|" fields, and
 * checks each field in turn: file, size, kind, caption, colours, options. The first bad line ends
 * parsing with nothing returned and `error` set to "line N: reason". A file name may appear only
 * once. The pixel scale comes from an "@2x"/"@3x" suffix or, for files without one, from a scale=
 * option.
 */
#include "tools/art/ArtManifest.h"

#include <cmath>
#include <set>
#include <sstream>

namespace art {

namespace {

// Blanks here are space, tab and CR, so CRLF files read like LF ones. An all-blank string gives an
// empty one.
std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// getline drops a final empty piece, so a trailing separator adds it back. Examples: "a|b|" gives
// three pieces ("a", "b", ""), and "" gives none.
std::vector<std::string> split(const std::string& s, char separator) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(s);
  while (std::getline(in, piece, separator)) out.push_back(piece);
  if (!s.empty() && s.back() == separator) out.emplace_back();
  return out;
}

// Blank-separated words; a double-quoted stretch keeps its blanks (the quotes go).
std::vector<std::string> words(const std::string& s) {
  // `any` marks a word as started even when it is still empty, so a quoted "" yields an empty
  // word. Quotes may sit inside a word: a"b c"d is the single word "ab cd". An unclosed quote runs
  // to the end of the string.
  std::vector<std::string> out;
  std::string word;
  bool quoted = false, any = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) out.push_back(word);
  return out;
}

int scaleOf(const std::string& file) {
  const auto dot = file.rfind('.');
  const std::string stem = file.substr(0, dot);
  for (int s = 2; s <= 3; ++s)
    if (stem.ends_with("@" + std::to_string(s) + "x")) return s;
  return 1;
}

// Only backslash followed by n becomes a line break; any other backslash is kept as written.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A plain name or a relative path of plain names: the generator writes it under its folder.
bool validFile(const std::string& file) {
  // The ".png" test runs first, so an empty name fails before front() is reached.
  if (!file.ends_with(".png") || file.front() == '/') return false;
  // Rejects empty, "." and ".." segments. This catches "a//b.png", "./b.png", "../b.png" and a
  // trailing "/".
  for (const auto& segment : split(file, '/'))
    if (segment.empty() || segment == "." || segment == "..") return false;
  return true;
}

}  // namespace

// The size is rounded to the nearest pixel. Example: 33.3 points at scale 3 is 99.9, which gives
// 100.
int ArtEntry::pixelWidth() const { return static_cast<int>(std::lround(width * scale)); }
int ArtEntry::pixelHeight() const { return static_cast<int>(std::lround(height * scale)); }

// Painters read colours by position, so a short colour list simply leaves the rest at each
// painter's defaults.
Rgba ArtEntry::colour(std::size_t i, Rgba fallback) const {
  return i < colours.size() ? colours[i] : fallback;
}

std::string ArtEntry::option(const std::string& key, const std::string& fallback) const {
  auto it = options.find(key);
  return it == options.end() ? fallback : it->second;
}

// stod reads a leading number and ignores the rest, so "12px" gives 12. Text with no leading
// number gives the fallback.
double ArtEntry::number(const std::string& key, double fallback) const {
  auto it = options.find(key);
  if (it == options.end()) return fallback;
  try {
    return std::stod(it->second);
  } catch (...) {
    return fallback;
  }
}

// One unreadable piece empties the whole list, so callers that check the length treat it as
// absent. Examples: "1,,2" and "1,2," both give an empty list.
std::vector<double> ArtEntry::numbers(const std::string& key) const {
  std::vector<double> out;
  auto it = options.find(key);
  if (it == options.end()) return out;
  for (const auto& piece : split(it->second, ',')) {
    try {
      out.push_back(std::stod(piece));
    } catch (...) {
      return {};
    }
  }
  return out;
}

std::optional<Rgba> ArtManifest::parseColour(const std::string& text) {
  // Only 7 or 9 characters are accepted. A 7-character colour gets alpha ff appended. Example:
  // "#336699" reads as 0x336699ff, giving (0.2, 0.4, 0.6, 1).
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  unsigned long v = 0;
  try {
    std::size_t used = 0;
    v = std::stoul(text.substr(1), &used, 16);
    // Every hex digit must be consumed, so "#12345g" is rejected rather than read in part.
    if (used != text.size() - 1) return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  if (text.size() == 7) v = (v << 8) | 0xff;
  return Rgba{((v >> 24) & 0xff) / 255.0, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0,
              (v & 0xff) / 255.0};
}

std::optional<std::vector<ArtEntry>> ArtManifest::parse(const std::string& text,
                                                        std::string& error) {
  std::vector<ArtEntry> entries;
  std::set<std::string> files;
  std::istringstream in(text);
  // Blank and comment lines are counted too, so an error names the line as it sits in the file.
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    auto fields = split(line, '|');
    if (fields.size() != 6) return fail("wants 6 fields separated by |");
    for (auto& f : fields) f = trim(f);
    ArtEntry e;
    e.line = number;
    e.file = fields[0];
    if (!validFile(e.file))
      return fail("the file must be a name or a relative path ending in .png, without \"..\"");
    // insert reports false for a name already seen, which rejects a second line drawing into the
    // same file.
    if (!files.insert(e.file).second) return fail(e.file + " comes twice");
    e.scale = scaleOf(e.file);
    // The size splits at the first "x". "44x" fails because stod of "" throws, which reaches the
    // same error as a missing "x".
    const auto x = fields[1].find('x');
    try {
      if (x == std::string::npos) throw std::invalid_argument("no x");
      e.width = std::stod(fields[1].substr(0, x));
      e.height = std::stod(fields[1].substr(x + 1));
    } catch (...) {
      return fail("size must read WIDTHxHEIGHT in points");
    }
    // Both sides must lie in (0, 1000] points.
    if (e.width <= 0 || e.height <= 0 || e.width > 1000 || e.height > 1000)
      return fail("size out of range");
    e.kind = fields[2];
    if (e.kind.empty()) return fail("no kind");
    e.caption = unescape(fields[3]);
    for (const auto& w : words(fields[4])) {
      auto c = parseColour(w);
      if (!c) return fail("colour " + w + " is not #rrggbb or #rrggbbaa");
      e.colours.push_back(*c);
    }
    for (const auto& w : words(fields[5])) {
      const auto eq = w.find('=');
      if (eq == std::string::npos || eq == 0) return fail("option " + w + " is not key=value");
      // A key given twice keeps its last value. The value is unescaped, so "\n" works in option
      // texts as in captions.
      e.options[w.substr(0, eq)] = unescape(w.substr(eq + 1));
    }
    // A picture served by name without "@Nx" (the sim's) gives its pixels per point itself.
    if (e.options.count("scale")) {
      // Reading with fallback 0 means a non-numeric value fails the 1/2/3 test. Example:
      // "icon.png" with scale=2 and size 22x22 is drawn 44 pixels wide.
      const double scale = e.number("scale", 0);
      if (e.scale != 1 || (scale != 1 && scale != 2 && scale != 3))
        return fail("scale= takes 1, 2 or 3, and only on a file without @2x or @3x");
      e.scale = static_cast<int>(scale);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace art
