#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/View.h"

namespace platform {

// A read-only text: plain with one font and colour, or attributed per range.
class Label : public View {
 public:
  explicit Label(const Rect& frame = {});

  const std::string& text() const { return text_; }
  // Replaces any attributed text.
  void setText(std::string text);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(AttributedString text);

  const Font& font() const { return font_; }
  void setFont(const Font& font);
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  Color highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(const Color& color) { highlightedTextColor_ = color; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  // 0 means as many lines as the text needs.
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor) { minimumScaleFactor_ = factor; }
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width) { preferredMaxLayoutWidth_ = width; }

  // The font the label draws with. A label that adjusts its font size shrinks it, down to the
  // minimum scale factor, until the text fits: one line in the width, several lines (in the
  // number of lines allowed) in the bounds.
  Font displayFont() const;

  // What of the text shows in the label's bounds, as draw() shows it.
  ShownText shownText() const;
  // Where in the bounds draw() puts the text (empty for no text): a view above that clips
  // less than this cuts it.
  Rect shownTextRect() const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void draw(BitmapContext& context) const override;

 private:
  double lineSpacing() const;
  // The factor the label shrinks its fonts by (1 when they fit), remembered while nothing it
  // depends on changes: finding it lays the text out several times.
  double displayScale() const;
  double fittingScale() const;
  // The label's text style with every font (its own and the attributed ones) scaled.
  TextStyle textStyle(double scale) const;
  std::string text_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  Color highlightedTextColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  int lines_ = 1;
  double minimumScaleFactor_ = 0;
  double preferredMaxLayoutWidth_ = 0;
  bool adjustsFontSize_ = false;
  bool highlighted_ = false;
  bool enabled_ = true;

  struct ScaleMemo {
    std::uint64_t generation;
    Size bounds;
    Font font;
    int lines;
    LineBreakMode mode;
    double minimumScaleFactor;
    bool adjusts;
    double scale;
    bool sameInputs(const ScaleMemo& o) const {
      return generation == o.generation && bounds == o.bounds && font == o.font &&
             lines == o.lines && mode == o.mode && minimumScaleFactor == o.minimumScaleFactor &&
             adjusts == o.adjusts;
    }
  };
  std::uint64_t textGeneration_ = 0;  // grows with every new text
  mutable std::optional<ScaleMemo> scaleMemo_;
};

}  // namespace platform
