#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace platform {

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// A stretch of an attributed text in its own colour and/or font. Location and length count
// UTF-16 units, as a phone's text ranges do; a span reaching past the end is cut.
struct TextSpan {
  std::size_t location = 0, length = 0;
  std::optional<Color> color;
  std::optional<Font> font;
};

// Everything beyond the characters that decides how a text is set.
struct TextStyle {
  Font font;
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Left;
  LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
  int lines = 0;           // 0 = as many as the text needs
  double lineSpacing = 0;  // points added between lines
  std::vector<TextSpan> spans;
};

// The bounding size of a text laid out in the font within `maxWidth` points (0 = unlimited),
// in at most `lines` lines (0 = any), as Pango lays it out with Noto Sans CJK. Lines break at
// words (a word longer than the width breaks between characters); an explicit line break always
// starts a new line. Both sides are rounded up to whole points; the empty text measures 0 x 0.
Size measureText(const std::string& text, const Font& font, double maxWidth = 0, int lines = 0,
                 double lineSpacing = 0);
// The same for a styled text: spans' fonts and the style's break mode count. With one line
// and a truncating or clipping mode the text stays on one line and its width is cut to
// `maxWidth`.
Size measureText(const std::string& text, const TextStyle& style, double maxWidth = 0);

// What of a text shows in a box: the lines that fit the box's height and the style's line
// limit, the last one ending in "…" when a truncating mode cuts the text there. The picture and
// the screen's description both come from this, so they always cut at the same place.
struct ShownText {
  // What is drawn: the text itself, or its shown part with the ellipsis where it is cut.
  std::string drawn;
  // The shown text by paragraph (an explicit \r, \n or \r\n starts a new one); lines that
  // only wrap stay in their paragraph.
  std::vector<std::string> paragraphs;
  bool cut = false;
  // From the top of the first line shown to the bottom of the last (0 for the empty text).
  double height = 0;
};
ShownText shownText(const std::string& text, const TextStyle& style, Size box);

}  // namespace platform
