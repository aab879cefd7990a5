#pragma once

#include <string>
#include <vector>

#include <cairo.h>
#include <pango/pango.h>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

// Text set by Pango in Noto Sans CJK SC, for measuring and for drawing. Hinting and glyph
// position rounding are off, so a text measures the same at every scale and on every machine
// with the font installed, and draws exactly as it measured.
//
// Metrics of the system font: glyphs are Noto's own (a CJK character is one em wide, as in the
// phone's system font), but a line is 1.2 em high rather than Noto's 1.448 em (ascender 1.16,
// descender 0.288). The screens' frames were drawn for the phone's system font, whose lines are
// about 1.19 em high (20.3 points at 17): a status ribbon 60 points high holds three lines of
// bold 15 (54 points, 65 with Noto's own), a badge 30 points high two lines of 11. The line
// loses its leading evenly above and below, which Noto's tall ascender (CJK glyphs reach 0.88 em)
// leaves room for.
class PangoText {
 public:
  static constexpr const char* kFontFamily = "Noto Sans CJK SC";
  static constexpr double kLineHeight = 1.2;  // ems

  static Size measure(const std::string& text, const TextStyle& style, double maxWidth);
  // Draws from the rect's top left, within the rect: lines that do not fit (or pass the style's
  // line limit) are left out, and a truncating mode puts the ellipsis on the last one shown.
  // `alpha` multiplies every colour's alpha.
  static void draw(cairo_t* cr, const std::string& text, const Rect& rect, const TextStyle& style,
                   double alpha);
  // What of the text draw() shows in a box of that size.
  static ShownText shown(const std::string& text, const TextStyle& style, Size box);

  PangoText(const PangoText&) = delete;
  PangoText& operator=(const PangoText&) = delete;
  ~PangoText();

 private:
  struct Line {
    double bottom, width;
    std::size_t start, length;  // bytes of text_
    bool paragraphStart;
  };

  // Lays the text out `width` points wide (0 = unlimited); with `cr`, for drawing through it.
  PangoText(const std::string& text, const TextStyle& style, double width, double alpha,
            cairo_t* cr);
  std::vector<Line> lines() const;
  // How many lines of the layout a box of that height shows (at least one).
  std::size_t shownLineCount(const TextStyle& style, double height) const;

  std::string text_;  // as laid out: made valid UTF-8
  PangoContext* context_ = nullptr;
  PangoLayout* layout_ = nullptr;
};

}  // namespace platform
