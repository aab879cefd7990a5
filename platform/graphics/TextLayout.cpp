#include "platform/graphics/TextLayout.h"

#include "platform/graphics/PangoText.h"

namespace platform {

Size measureText(const std::string& text, const Font& font, double maxWidth, int lines,
                 double lineSpacing) {
  TextStyle style;
  style.font = font;
  style.lines = lines;
  style.lineSpacing = lineSpacing;
  style.lineBreakMode = LineBreakMode::WordWrap;
  return PangoText::measure(text, style, maxWidth);
}

Size measureText(const std::string& text, const TextStyle& style, double maxWidth) {
  return PangoText::measure(text, style, maxWidth);
}

ShownText shownText(const std::string& text, const TextStyle& style, Size box) {
  return PangoText::shown(text, style, box);
}

}  // namespace platform
