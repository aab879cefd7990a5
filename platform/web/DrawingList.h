#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>
#include <pango/pango.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class WireReader;
class WireWriter;

// What a laid-out page draws, in the order it draws it, as the page process records it and the
// app draws it: boxes, rounded boxes, rings and discs filled with a colour, texts set by Pango,
// and pictures by address (the app draws them from its own cache). Each item draws inside a
// chain of clips. Points are the page's. Drawing one part of the page looks only at the items
// that lie on it, however long the page.
class DrawingList {
 public:
  enum class Kind : std::uint8_t { Box, RoundedBox, Ring, Disc, Circle, Text, Picture };
  enum class Repeat : std::uint8_t { None, Both, X, Y };
  // Corner radii: top left x and y, top right, bottom right, bottom left.
  using Radii = std::array<double, 8>;
  struct Face {
    std::string family;
    double size = 16;
    int weight = 400;
    bool italic = false;
  };

  // Past these the list ends: what the page draws further is left out.
  static constexpr std::size_t kMaxItems = 400000;
  static constexpr std::size_t kMaxTextBytes = 16u << 20;
  static constexpr std::size_t kMaxClips = 200000;
  static constexpr std::size_t kMaxFaces = 4096;
  // The largest font a page may set (as the page container holds it to), and the largest disc
  // or circle a list's marker makes at it.
  static constexpr double kMaxFaceSize = 1000;
  static constexpr double kMaxMarkerSize = 4096;
  // Two sets of radii an item (a ring's), one a clip; an address a picture.
  static constexpr std::size_t kMaxRadii = 2 * kMaxItems + kMaxClips;
  static constexpr std::size_t kMaxPictureAddresses = kMaxItems;
  static constexpr std::size_t kMaxTextSegments = 2 * kMaxItems;

  // Recording. A clip of 0 is none; a new clip lies inside `parent`.
  std::uint32_t addFace(const Face& face);
  std::uint32_t addClip(std::uint32_t parent, const Rect& box, const Radii* radii = nullptr);
  void fill(Kind kind, std::uint32_t clip, const Rect& box, const Color& color,
            const Radii* radii = nullptr, const Rect& inner = {},
            const Radii* innerRadii = nullptr);
  // A text drawn with its layout's top left at (x, y); `line` is the box the engine gave it and
  // `width` what it measures. A text that goes on where the last one ended is added to it.
  void text(std::uint32_t clip, std::uint32_t face, const Color& color, const Rect& line, double x,
            double y, double width, std::string_view text);
  // A picture scaled to `place` and repeated as asked, inside `area`.
  void picture(std::uint32_t clip, const std::string& url, const Rect& place, Repeat repeat,
               const Rect& area);
  bool truncated() const { return truncated_; }
  std::size_t itemCount() const { return items_.size(); }

  void encode(WireWriter& out) const;
  // False when the bytes make no list, or one past the caps above or the reader's allowance; the
  // list is then empty.
  bool decode(WireReader& in);

  using PictureSource = std::function<ImagePtr(const std::string& url)>;
  // Draws what lies inside `area` (page points) with the page's origin at the context's.
  void draw(cairo_t* cr, const Rect& area, const PictureSource& pictures) const;

 private:
  struct Item {
    Kind kind = Kind::Box;
    Repeat repeat = Repeat::None;
    std::uint32_t clip = 0;
    std::uint32_t face = 0;
    // RoundedBox and Ring: radii + 1 (0: square); Ring: innerRadii likewise; Text: its first
    // segment and their count; Picture: its address.
    std::uint32_t a = 0, b = 0;
    Color color;
    Rect box;    // the shape; a text's line; a picture's place
    Rect inner;  // a ring's inside; the area a picture fills
  };
  struct Segment {
    std::uint32_t start = 0, length = 0;  // bytes of texts_
    double x = 0, y = 0, end = 0;
  };
  struct Clip {
    std::uint32_t parent = 0;
    std::uint32_t radii = 0;  // + 1; 0: square
    Rect box;
    Rect reach;  // the box inside every clip around it
  };

  bool room(std::size_t items, std::size_t textBytes = 0);
  // A recorded item a new one of `kind` may join.
  Item* mergeable(Kind kind, std::uint32_t clip, const Color& color);
  std::uint32_t addRadii(const Radii* radii);
  Rect boundsOf(const Item& item) const;
  void buildIndex() const;
  // The items that may draw inside `area`, in drawing order.
  std::vector<std::uint32_t> itemsIn(const Rect& area) const;
  void drawItem(cairo_t* cr, const Item& item, const Rect& area, const PictureSource& pictures,
                std::vector<PangoFontDescription*>& faces) const;

  std::vector<Item> items_;
  std::vector<Segment> segments_;
  std::vector<Clip> clips_;
  std::vector<Face> faces_;
  std::vector<Radii> radii_;
  std::vector<std::string> urls_;
  std::string texts_;
  bool truncated_ = false;
  // Items by the top of their bounds, and over them a tree of the lowest bottom each range
  // reaches: made on the first drawing.
  mutable bool indexed_ = false;
  mutable std::vector<std::uint32_t> byTop_;
  mutable std::vector<double> tops_;
  mutable std::vector<double> reach_;
  mutable std::size_t leaves_ = 0;
};

// The Pango context page texts are measured in (by the page process) and set in (by the app):
// unhinted, unrounded, Chinese, so that a text draws exactly as it measured.
PangoContext* pageTextContext();
PangoFontDescription* describeFace(const DrawingList::Face& face);

}  // namespace platform
