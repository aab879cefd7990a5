#pragma once

#include <string>
#include <vector>

#include "tools/art/ArtCanvas.h"

namespace art {

// Icon glyphs drawn on a 24-unit grid scaled into a square box: arrows, pin, magnifier, person,
// plus, share, torch, tick and the rest the app's icons need.
class Glyphs {
 public:
  // False when no glyph has the name.
  static bool draw(ArtCanvas& canvas, const std::string& name, double x, double y, double size,
                   const Rgba& colour);
  static std::vector<std::string> names();
};

}  // namespace art
