#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// A bitmap drawing context in points at a scale, over a Cairo image surface (premultiplied
// ARGB32, the format of PixelBuffer). The origin is the top left; y grows downwards. The bitmap
// is size * scale pixels, rounded up; a scale of 0 or less means the screen's scale. A context
// starts transparent, or black when opaque.
//
// save()/restore() keep the transform, the clip (including masks), the alpha and the line cap
// and join. Strokes are centred on the path, so a border drawn inside a rect is stroked on the
// rect inset by half the line width.
class BitmapContext {
 public:
  BitmapContext(Size size, double scale, bool opaque = false);
  ~BitmapContext();
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;

  Size size() const { return size_; }
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;

  void save();
  void restore();
  void translate(double dx, double dy);
  // Affine transform [a b c d tx ty] as a phone's layer transform gives it:
  // x' = a*x + c*y + tx, y' = b*x + d*y + ty, applied before the current transform.
  void concat(double a, double b, double c, double d, double tx, double ty);
  void clipToRect(const Rect& rect);
  void clipToRoundedRect(const Rect& rect, double radius);
  // Later drawing shows only through the mask drawn into `rect`: each mask pixel lets through
  // its luminance times its alpha (a grey picture its grey level, a white one its alpha).
  // Nothing shows outside `rect`.
  void clipToMask(const Image& mask, const Rect& rect);
  // The alpha every later drawing is multiplied by (not cumulative: it replaces the last one).
  void setAlpha(double alpha);
  double alpha() const;
  // Drawing between the two is composed apart, then laid on the context at the alpha (and
  // through the clip and mask) in force when the layer began: a view's opacity acting on it and
  // its subviews as one. Inside, the alpha starts at 1 and no mask applies.
  void beginTransparencyLayer();
  void endTransparencyLayer();

  void fillRect(const Rect& rect, const Color& color);
  void strokeRect(const Rect& rect, const Color& color, double lineWidth);
  void fillRoundedRect(const Rect& rect, double radius, const Color& color);
  void strokeRoundedRect(const Rect& rect, double radius, const Color& color, double lineWidth);

  // Paths.
  void beginPath();
  void moveTo(Point p);
  void lineTo(Point p);
  // Angles in radians from the positive x axis; clockwise as seen on screen. With a current
  // point, a straight line first joins it to the arc's start.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void closePath();
  // Filling or stroking consumes the path.
  void fillPath(const Color& color);
  void strokePath(const Color& color, double lineWidth);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);

  // Draws the picture scaled into the rect; with a tint, the picture's alpha masks the colour.
  // A stretchable picture keeps its caps and stretches its middle.
  void drawImage(const Image& image, const Rect& rect,
                 const std::optional<Color>& tint = std::nullopt);
  // Text from the rect's top left, wrapped to its width; see TextStyle. Lines beyond the line
  // limit or below the rect are left out; a truncating mode ends the last line shown with an
  // ellipsis. Vertical placement (a label centres its text) is the caller's.
  void drawText(const std::string& text, const Rect& rect, const Font& font, const Color& color,
                TextAlignment alignment = TextAlignment::Left, int lines = 0,
                LineBreakMode mode = LineBreakMode::TruncateTail);
  void drawText(const std::string& text, const Rect& rect, const TextStyle& style);

  // A copy of the pixels drawn so far, at the context's scale.
  ImagePtr makeImage() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Size size_;
  double scale_;
};

}  // namespace platform
