#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

class WireReader;
class WireWriter;

// What the app tells a page process: the page (its text already UTF-8), the style sheets and
// the sizes of the pictures that came since the last update, and how wide and how high to lay
// it out. Whatever it holds, the process answers with the page laid out anew.
struct PageUpdate {
  struct Page {
    std::string html, url;
  };
  struct StyleSheet {
    std::string url;
    std::optional<std::string> text;  // as fetched; none: it failed
  };
  struct Picture {
    std::string url;
    Size size;  // empty: it failed
  };
  struct Layout {
    double width = 320, height = 480;
    bool scalesToFit = false;
    double minimumScale = 0.25;
    bool operator==(const Layout&) const = default;
  };

  std::optional<Page> page;
  std::vector<StyleSheet> styleSheets;
  std::vector<Picture> pictures;
  std::optional<Layout> layout;

  bool empty() const { return !page && styleSheets.empty() && pictures.empty() && !layout; }
  void encode(WireWriter& out) const;
  bool decode(WireReader& in);
};

}  // namespace platform
