#pragma once

#include <string>
#include <vector>

#include <cairo.h>

#include "tools/art/ArtManifest.h"

namespace art {

// Draws one manifest picture by its kind into a context whose user space is the picture's
// points. The kinds: icon, button, switch, bubble, field, ribbon, plate, frame, scanline, bar,
// head, photo, cover, prize, poster, gift.
class ArtPainter {
 public:
  // False, with `error`, for an unknown kind or glyph. With `words`, what the picture says:
  // the texts of its manifest line it drew (caption, lines, button text...), where they stand.
  static bool paint(cairo_t* cr, const ArtEntry& entry, std::string& error,
                    std::vector<ArtWord>* words = nullptr);
  static std::vector<std::string> kinds();
};

}  // namespace art
