#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/BitmapContext.h"

namespace platform {

Label::Label(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

void Label::setText(std::string text) {
  text_ = std::move(text);
  ++textGeneration_;
  attributed_.reset();
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

void Label::setAttributedText(AttributedString text) {
  text_ = text.string();
  ++textGeneration_;
  attributed_ = std::move(text);
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

void Label::setFont(const Font& font) {
  font_ = font;
  setNeedsLayout();
}

void Label::setNumberOfLines(int lines) {
  lines_ = lines;
  setNeedsLayout();
}

double Label::lineSpacing() const {
  if (attributed_) {
    for (const auto& run : attributed_->runs())
      if (run.attributes.paragraphStyle) return run.attributes.paragraphStyle->lineSpacing;
  }
  return 0;
}

TextStyle Label::textStyle(double scale) const {
  TextStyle style;
  style.font = font_;
  style.font.size *= scale;
  style.color = highlighted_ ? highlightedTextColor_ : textColor_;
  if (!enabled_) style.color = style.color.withAlpha(style.color.a * 0.5);
  style.alignment = alignment_;
  style.lineBreakMode = lineBreakMode_;
  style.lines = lines_;
  style.lineSpacing = lineSpacing();
  if (attributed_) {
    for (const auto& run : attributed_->runs()) {
      const auto& a = run.attributes;
      if (a.paragraphStyle) style.alignment = a.paragraphStyle->alignment;
      std::optional<Font> font = a.font;
      if (font) font->size *= scale;
      if (a.foregroundColor || font)
        style.spans.push_back({run.location, run.length, a.foregroundColor, font});
    }
  }
  return style;
}

double Label::displayScale() const {
  const ScaleMemo key{textGeneration_,     bounds().size,    font_, lines_, lineBreakMode_,
                      minimumScaleFactor_, adjustsFontSize_, 1};
  if (scaleMemo_ && scaleMemo_->sameInputs(key)) return scaleMemo_->scale;
  ScaleMemo memo = key;
  memo.scale = fittingScale();
  scaleMemo_ = memo;
  return memo.scale;
}

double Label::fittingScale() const {
  if (!adjustsFontSize_ || text_.empty() || bounds().width() <= 0) return 1;
  // The phone never shrinks below its smallest legible size, whatever the factor says.
  const double least = std::max(minimumScaleFactor_, 0.1);
  if (least >= 1) return 1;
  if (lines_ == 1) {
    double natural = measureText(text_, textStyle(1)).width;
    if (natural <= bounds().width() || natural <= 0) return 1;
    return std::max(minimumScaleFactor_, bounds().width() / natural);
  }
  // Several lines: the largest scale, down to the minimum, at which the whole text fits the
  // bounds in the lines allowed; below that it is cut at the minimum.
  if (bounds().height() <= 0) return 1;
  auto fits = [&](double scale) {
    return !platform::shownText(text_, textStyle(scale), bounds().size).cut;
  };
  if (fits(1)) return 1;
  if (!fits(least)) return least;
  double low = least, high = 1;  // fits at low, not at high
  while (high - low > 0.01) {
    const double mid = (low + high) / 2;
    (fits(mid) ? low : high) = mid;
  }
  return low;
}

Font Label::displayFont() const {
  Font f = font_;
  f.size *= displayScale();
  return f;
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return {0, 0};
  double width = lines_ == 1 ? 0 : size.width;
  TextStyle style = textStyle(1);
  if (lines_ == 1) style.lineBreakMode = LineBreakMode::WordWrap;
  return measureText(text_, style, width > 0 ? width : 0);
}

Size Label::intrinsicContentSize() const { return sizeThatFits({preferredMaxLayoutWidth_, 0}); }

namespace {

// Where a label sets its text: centred vertically, as tall as the text, or as the lines of it
// that the label holds.
Rect textRect(const std::string& text, const TextStyle& style, const Rect& bounds) {
  double h = measureText(text, style, bounds.width()).height;
  if (h > bounds.height())
    h = std::min(bounds.height(), shownText(text, style, bounds.size).height);
  return Rect(0, (bounds.height() - h) / 2, bounds.width(), h);
}

}  // namespace

ShownText Label::shownText() const {
  TextStyle style = textStyle(displayScale());
  return platform::shownText(text_, style, textRect(text_, style, bounds()).size);
}

Rect Label::shownTextRect() const {
  if (text_.empty()) return {};
  TextStyle style = textStyle(displayScale());
  const Rect area = textRect(text_, style, bounds());
  const double width = std::min(area.width(), measureText(text_, style, area.width()).width);
  double x = 0;
  if (alignment_ == TextAlignment::Center) x = (area.width() - width) / 2;
  if (alignment_ == TextAlignment::Right) x = area.width() - width;
  return Rect(area.x() + x, area.y(), width, area.height());
}

void Label::draw(BitmapContext& context) const {
  if (text_.empty()) return;
  TextStyle style = textStyle(displayScale());
  context.drawText(text_, textRect(text_, style, bounds()), style);
}

}  // namespace platform
