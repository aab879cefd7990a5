#pragma once

#include <string>
#include <vector>

#include <cairo.h>

#include "tools/art/ArtManifest.h"

namespace art {

enum class Align { Left, Center, Right };

// Drawing helpers in points over a Cairo context: shapes, gradients and text fitted to a box.
class ArtCanvas {
 public:
  explicit ArtCanvas(cairo_t* cr) : cr_(cr) {}
  cairo_t* cr() const { return cr_; }

  void roundedRect(double x, double y, double w, double h, double r);
  void circle(double cx, double cy, double r);
  void fill(const Rgba& c);
  void fillKeep(const Rgba& c);
  void stroke(const Rgba& c, double width);
  // The current path filled top to bottom from `top` to `bottom` over [y0, y1].
  void fillVertical(double y0, double y1, const Rgba& top, const Rgba& bottom);
  void fillRadial(double cx, double cy, double r, const Rgba& inner, const Rgba& outer);
  void rect(double x, double y, double w, double h);

  // The text in the system font, as large as `maxSize` and shrunk until it fits the box, centred
  // vertically; lines break at "\n" only. `outline` (when not clear) rings the glyphs.
  void text(const std::string& text, double x, double y, double w, double h, const Rgba& colour,
            double maxSize, bool bold = true, Align align = Align::Center,
            const Rgba& outline = {0, 0, 0, 0}, double outlineWidth = 0);
  // From now on each text drawn is also kept in `words`, its box in the picture's points (the
  // context's device space over `scale`).
  void keepWords(std::vector<ArtWord>* words, double scale) {
    words_ = words;
    scale_ = scale;
  }

 private:
  cairo_t* cr_;
  std::vector<ArtWord>* words_ = nullptr;
  double scale_ = 1;
};

Rgba mix(const Rgba& a, const Rgba& b, double t);
Rgba withAlpha(const Rgba& c, double alpha);
Rgba darker(const Rgba& c, double amount);
Rgba lighter(const Rgba& c, double amount);

}  // namespace art
