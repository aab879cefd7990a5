#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace art {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};

// One picture of the manifest: a line "file | WxH | kind | caption | colours | options".
struct ArtEntry {
  std::string file;  // under the folder drawn into, with its "@2x" when drawn at scale 2
  double width = 0, height = 0;  // points
  int scale = 1;                 // pixels per point, from the file's "@Nx" or its scale= option
  std::string kind;
  std::string caption;  // "\n" in the manifest starts a new line
  std::vector<Rgba> colours;
  std::map<std::string, std::string> options;
  int line = 0;

  int pixelWidth() const;
  int pixelHeight() const;
  Rgba colour(std::size_t i, Rgba fallback) const;
  std::string option(const std::string& key, const std::string& fallback = {}) const;
  double number(const std::string& key, double fallback) const;
  // A list of numbers "a,b,c" under the key; empty when it is not there.
  std::vector<double> numbers(const std::string& key) const;
};

// Words drawn in a picture, in the box (picture points) they were fitted to; `chosen` marks the
// chosen half of a two-sided switch.
struct ArtWord {
  std::string text;
  double x = 0, y = 0, w = 0, h = 0;
  bool chosen = false;
};

// The manifest: one picture a line, "#" comments and blank lines allowed.
class ArtManifest {
 public:
  // Nothing, with `error` naming the line, when a line does not read.
  static std::optional<std::vector<ArtEntry>> parse(const std::string& text, std::string& error);
  static std::optional<Rgba> parseColour(const std::string& text);
};

}  // namespace art
