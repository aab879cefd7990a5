#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// What a page's bytes become before the HTML engine sees them, so that no page can take the
// app past its bounds: the engine's parser slows down with depth faster than linearly, and its
// style and layout passes recurse once a level.
struct PageSource {
  // Elements nested deeper are put beside the deepest one instead of inside it, as browsers'
  // parsers do at their own limit.
  static constexpr std::size_t kMaxDepth = 512;
  // The page ends after this many elements.
  static constexpr std::size_t kMaxElements = 100000;
  // CSS lengths beyond this many units are taken as this many, as browsers clamp theirs.
  static constexpr double kMaxLength = 33554431;

  // The charset a page is read in: a byte order mark's, else the Content-Type header's, else
  // its <meta charset> or http-equiv's, else UTF-8. Lower case, as ICU names it.
  static std::string charsetOf(std::string_view bytes, std::string_view contentType);
  // The page's bytes as UTF-8 from that charset; bytes that make no character become U+FFFD.
  static std::string toUTF8(std::string_view bytes, const std::string& charset);
  // Markup the engine can take: no NUL byte (it would end the text), nesting no deeper than
  // kMaxDepth, at most kMaxElements elements, and the lengths of its style sheets and style
  // attributes bounded.
  static std::string boundedMarkup(std::string_view html);
  // A style sheet with lengths in exponent form written out and lengths past kMaxLength
  // clamped (the engine reads "1e9px" as 1).
  static std::string boundedStyleSheet(std::string_view css);
};

}  // namespace platform
