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
  attributed_.reset();
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

void Label::setAttributedText(AttributedString text) {
  text_ = text.string();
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

TextStyle Label::textStyle(const Font& font) const {
  TextStyle style;
  style.font = font;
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
      if (a.foregroundColor || a.font)
        style.spans.push_back({run.location, run.length, a.foregroundColor, a.font});
    }
  }
  return style;
}

Font Label::displayFont() const {
  if (!adjustsFontSize_ || lines_ != 1 || bounds().width() <= 0) return font_;
  double natural = measureText(text_, textStyle(font_)).width;
  if (natural <= bounds().width() || natural <= 0) return font_;
  Font f = font_;
  f.size = font_.size * std::max(minimumScaleFactor_, bounds().width() / natural);
  return f;
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return {0, 0};
  double width = lines_ == 1 ? 0 : size.width;
  TextStyle style = textStyle(font_);
  if (lines_ == 1) style.lineBreakMode = LineBreakMode::WordWrap;
  return measureText(text_, style, width > 0 ? width : 0);
}

Size Label::intrinsicContentSize() const { return sizeThatFits({preferredMaxLayoutWidth_, 0}); }

namespace {

// Where a label sets its text: centred vertically, as tall as the text or the label.
Rect textRect(const std::string& text, const TextStyle& style, const Rect& bounds) {
  Size measured = measureText(text, style, bounds.width());
  double h = std::min(measured.height, bounds.height());
  return Rect(0, (bounds.height() - h) / 2, bounds.width(), h);
}

}  // namespace

ShownText Label::shownText() const {
  TextStyle style = textStyle(displayFont());
  return platform::shownText(text_, style, textRect(text_, style, bounds()).size);
}

void Label::draw(BitmapContext& context) const {
  if (text_.empty()) return;
  TextStyle style = textStyle(displayFont());
  context.drawText(text_, textRect(text_, style, bounds()), style);
}

}  // namespace platform
