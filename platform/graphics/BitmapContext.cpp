#include "platform/graphics/BitmapContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <cairo.h>

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/PangoText.h"

namespace platform {

namespace {

// Beyond this a context refuses to allocate (a 512 MB bitmap is a bug, not a picture).
constexpr double kMaxBitmapPixels = 1 << 27;

using Surface = std::shared_ptr<cairo_surface_t>;

Surface adopt(cairo_surface_t* s) { return Surface(s, cairo_surface_destroy); }

int pixelsFor(double points, double scale) {
  double v = std::ceil(points * scale - 1e-9);
  if (!(v > 0)) return 0;
  return static_cast<int>(std::min(v, 32767.0));
}

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
  double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (rad <= 0) {
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    return;
  }
  constexpr double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.maxX() - rad, r.minY() + rad, rad, -pi / 2, 0);
  cairo_arc(cr, r.maxX() - rad, r.maxY() - rad, rad, 0, pi / 2);
  cairo_arc(cr, r.minX() + rad, r.maxY() - rad, rad, pi / 2, pi);
  cairo_arc(cr, r.minX() + rad, r.minY() + rad, rad, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// A view of pixels as a Cairo surface; the pixels must outlive it.
Surface surfaceOf(const PixelBuffer& px) {
  return adopt(cairo_image_surface_create_for_data(const_cast<unsigned char*>(px.data.data()),
                                                   CAIRO_FORMAT_ARGB32, px.width, px.height,
                                                   px.stride));
}

// Maps the picture's pixels onto `rect` in user space, edges repeated so that a scaled picture
// does not fade into transparency at its border.
cairo_pattern_t* patternInto(cairo_surface_t* surface, int width, int height, const Rect& rect) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, width / rect.width(), height / rect.height());
  cairo_matrix_translate(&m, -rect.x(), -rect.y());
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  return pattern;
}

// The mask's coverage: luminance (BT.601 weights, summing to 256) of the premultiplied colour,
// which is luminance times alpha.
Surface coverageOf(const Image& image) {
  const PixelBuffer& px = image.pixels();
  Surface a8 = adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, px.width, px.height));
  cairo_surface_flush(a8.get());
  unsigned char* data = cairo_image_surface_get_data(a8.get());
  int stride = cairo_image_surface_get_stride(a8.get());
  if (!data) return a8;
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      std::uint32_t p = px.pixel(x, y);
      unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      data[y * stride + x] = static_cast<unsigned char>((77 * r + 150 * g + 29 * b + 128) >> 8);
    }
  cairo_surface_mark_dirty(a8.get());
  return a8;
}

}  // namespace

struct BitmapContext::Impl {
  struct State {
    double alpha = 1;
    Surface mask;  // pixel-sized A8 coverage, or none
  };
  struct Layer {
    double alpha;
    std::size_t stateIndex;
  };

  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool opaque = false;
  std::vector<State> states{State{}};
  std::vector<Layer> layers;

  ~Impl() {
    for (std::size_t i = 0; i < layers.size(); ++i) cairo_pattern_destroy(cairo_pop_group(cr));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }

  State& state() { return states.back(); }
  double alpha() const { return states.back().alpha; }

  void setColor(const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha()); }

  // Lays the current source on the context at `a`, through the mask when there is one.
  void paintSource(double a) {
    if (!state().mask) {
      cairo_paint_with_alpha(cr, a);
      return;
    }
    cairo_push_group(cr);
    cairo_paint_with_alpha(cr, a);
    cairo_pop_group_to_source(cr);
    applyMask();
  }

  void applyMask() {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, state().mask.get(), 0, 0);
    cairo_restore(cr);
  }

  // Runs one drawing operation; with a mask it is drawn apart first and then laid on through
  // the mask. The current path goes along into the group.
  template <typename Draw>
  void draw(Draw&& operation) {
    if (!state().mask) {
      operation();
      return;
    }
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_push_group(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    operation();
    cairo_pop_group_to_source(cr);
    applyMask();
  }

  // A shape drawn on its own leaves the caller's path as it was.
  template <typename Draw>
  void keepingPath(Draw&& operation) {
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    operation();
    cairo_new_path(cr);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
    cairo_path_destroy(path);
  }

  std::size_t base() const { return layers.empty() ? 0 : layers.back().stateIndex; }

  // Pixels of `width` x `height` scaled into the rect; with a tint, their alpha masks it.
  void drawSurface(cairo_surface_t* surface, int width, int height, const Rect& rect,
                   const std::optional<Color>& tint) {
    cairo_pattern_t* pattern = patternInto(surface, width, height, rect);
    keepingPath([&] {
      cairo_save(cr);
      cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
      cairo_clip(cr);
      if (tint) {
        draw([&] {
          setColor(*tint);
          cairo_mask(cr, pattern);
        });
      } else {
        cairo_set_source(cr, pattern);
        paintSource(alpha());
      }
      cairo_restore(cr);
    });
    cairo_pattern_destroy(pattern);
  }
};

BitmapContext::BitmapContext(Size size, double scale, bool opaque)
    : impl_(std::make_unique<Impl>()),
      size_(size),
      scale_(scale > 0 ? scale : Device::screenScale()) {
  int w = pixelsFor(size.width, scale_), h = pixelsFor(size.height, scale_);
  if (static_cast<double>(w) * h > kMaxBitmapPixels) {
    log("graphics: refusing a " + std::to_string(w) + " x " + std::to_string(h) + " bitmap");
    w = h = 0;
  }
  impl_->opaque = opaque;
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  impl_->cr = cairo_create(impl_->surface);
  if (opaque) {
    cairo_set_source_rgb(impl_->cr, 0, 0, 0);
    cairo_paint(impl_->cr);
  }
  cairo_scale(impl_->cr, scale_, scale_);
}

BitmapContext::~BitmapContext() = default;

int BitmapContext::pixelWidth() const { return cairo_image_surface_get_width(impl_->surface); }
int BitmapContext::pixelHeight() const { return cairo_image_surface_get_height(impl_->surface); }

void BitmapContext::save() {
  cairo_save(impl_->cr);
  impl_->states.push_back(impl_->state());
}

void BitmapContext::restore() {
  // An unbalanced restore is ignored rather than undoing a transparency layer or the base.
  if (impl_->states.size() - 1 <= impl_->base()) return;
  cairo_restore(impl_->cr);
  impl_->states.pop_back();
}

void BitmapContext::translate(double dx, double dy) { cairo_translate(impl_->cr, dx, dy); }

void BitmapContext::concat(double a, double b, double c, double d, double tx, double ty) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, a, b, c, d, tx, ty);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // a degenerate transform
  cairo_matrix_init(&m, a, b, c, d, tx, ty);
  cairo_transform(impl_->cr, &m);
}

void BitmapContext::clipToRect(const Rect& rect) {
  impl_->keepingPath([&] {
    cairo_rectangle(impl_->cr, rect.x(), rect.y(), std::max(0.0, rect.width()),
                    std::max(0.0, rect.height()));
    cairo_clip(impl_->cr);
  });
}

void BitmapContext::clipToRoundedRect(const Rect& rect, double radius) {
  impl_->keepingPath([&] {
    if (rect.isEmpty())
      cairo_rectangle(impl_->cr, rect.x(), rect.y(), 0, 0);
    else
      roundedRectPath(impl_->cr, rect, radius);
    cairo_clip(impl_->cr);
  });
}

void BitmapContext::clipToMask(const Image& mask, const Rect& rect) {
  cairo_t* cr = impl_->cr;
  int w = pixelWidth(), h = pixelHeight();
  Surface combined = adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
  if (!mask.isEmpty() && !rect.isEmpty()) {
    cairo_t* m = cairo_create(combined.get());
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_set_matrix(m, &ctm);
    Surface coverage = coverageOf(mask);
    cairo_pattern_t* pattern =
        patternInto(coverage.get(), mask.pixels().width, mask.pixels().height, rect);
    cairo_rectangle(m, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m);
    cairo_set_source(m, pattern);
    cairo_paint(m);
    cairo_pattern_destroy(pattern);
    if (impl_->state().mask) {
      // Masks intersect: keep coverage where both let through.
      cairo_reset_clip(m);
      cairo_identity_matrix(m);
      cairo_set_operator(m, CAIRO_OPERATOR_DEST_IN);
      cairo_set_source_surface(m, impl_->state().mask.get(), 0, 0);
      cairo_paint(m);
    }
    cairo_destroy(m);
  }
  impl_->state().mask = combined;
}

void BitmapContext::setAlpha(double alpha) { impl_->state().alpha = std::clamp(alpha, 0.0, 1.0); }

double BitmapContext::alpha() const { return impl_->alpha(); }

void BitmapContext::beginTransparencyLayer() {
  double outer = impl_->alpha();
  cairo_push_group(impl_->cr);
  impl_->states.push_back(Impl::State{});
  impl_->layers.push_back({outer, impl_->states.size() - 1});
}

void BitmapContext::endTransparencyLayer() {
  if (impl_->layers.empty()) return;
  while (impl_->states.size() - 1 > impl_->layers.back().stateIndex) restore();
  double outer = impl_->layers.back().alpha;
  impl_->layers.pop_back();
  impl_->states.pop_back();
  cairo_pop_group_to_source(impl_->cr);
  impl_->paintSource(outer);
}

void BitmapContext::fillRect(const Rect& rect, const Color& color) {
  if (rect.isEmpty()) return;
  impl_->keepingPath([&] {
    cairo_rectangle(impl_->cr, rect.x(), rect.y(), rect.width(), rect.height());
    fillPath(color);
  });
}

void BitmapContext::strokeRect(const Rect& rect, const Color& color, double lineWidth) {
  impl_->keepingPath([&] {
    cairo_rectangle(impl_->cr, rect.x(), rect.y(), rect.width(), rect.height());
    strokePath(color, lineWidth);
  });
}

void BitmapContext::fillRoundedRect(const Rect& rect, double radius, const Color& color) {
  if (rect.isEmpty()) return;
  impl_->keepingPath([&] {
    roundedRectPath(impl_->cr, rect, radius);
    fillPath(color);
  });
}

void BitmapContext::strokeRoundedRect(const Rect& rect, double radius, const Color& color,
                                      double lineWidth) {
  impl_->keepingPath([&] {
    roundedRectPath(impl_->cr, rect, radius);
    strokePath(color, lineWidth);
  });
}

void BitmapContext::beginPath() { cairo_new_path(impl_->cr); }
void BitmapContext::moveTo(Point p) { cairo_move_to(impl_->cr, p.x, p.y); }

void BitmapContext::lineTo(Point p) {
  if (cairo_has_current_point(impl_->cr))
    cairo_line_to(impl_->cr, p.x, p.y);
  else
    cairo_move_to(impl_->cr, p.x, p.y);
}

void BitmapContext::addArc(Point center, double radius, double startAngle, double endAngle,
                           bool clockwise) {
  if (radius < 0) return;
  // With y down, growing angles turn clockwise on screen.
  if (clockwise)
    cairo_arc(impl_->cr, center.x, center.y, radius, startAngle, endAngle);
  else
    cairo_arc_negative(impl_->cr, center.x, center.y, radius, startAngle, endAngle);
}

void BitmapContext::closePath() { cairo_close_path(impl_->cr); }

void BitmapContext::fillPath(const Color& color) {
  impl_->draw([&] {
    impl_->setColor(color);
    cairo_fill(impl_->cr);
  });
  cairo_new_path(impl_->cr);
}

void BitmapContext::strokePath(const Color& color, double lineWidth) {
  if (lineWidth <= 0) {
    cairo_new_path(impl_->cr);
    return;
  }
  impl_->draw([&] {
    impl_->setColor(color);
    cairo_set_line_width(impl_->cr, lineWidth);
    cairo_stroke(impl_->cr);
  });
  cairo_new_path(impl_->cr);
}

void BitmapContext::setLineCap(LineCap cap) {
  cairo_set_line_cap(impl_->cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_BUTT);
}

void BitmapContext::setLineJoin(LineJoin join) {
  cairo_set_line_join(impl_->cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                 : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                           : CAIRO_LINE_JOIN_MITER);
}

void BitmapContext::drawImage(const Image& image, const Rect& rect,
                              const std::optional<Color>& tint) {
  if (rect.isEmpty() || image.isKnownEmpty()) return;
  if (const auto& caps = image.capInsets()) {
    if (image.isEmpty()) return;
    const PixelBuffer& px = image.pixels();
    // Nine pieces: corners as they are, edges stretched along, the middle both ways. Caps
    // wider than the rect shrink in proportion, as a phone draws them.
    const double k = image.scale();
    auto cut = [](double a, double b, double room) {
      const double sum = a + b;
      return sum > room && sum > 0 ? room / sum : 1.0;
    };
    const double kx = cut(caps->left, caps->right, rect.width());
    const double ky = cut(caps->top, caps->bottom, rect.height());
    const int sx[] = {0, static_cast<int>(std::lround(caps->left * k)),
                      px.width - static_cast<int>(std::lround(caps->right * k)), px.width};
    const int sy[] = {0, static_cast<int>(std::lround(caps->top * k)),
                      px.height - static_cast<int>(std::lround(caps->bottom * k)), px.height};
    const double dx[] = {rect.minX(), rect.minX() + caps->left * kx, rect.maxX() - caps->right * kx,
                         rect.maxX()};
    const double dy[] = {rect.minY(), rect.minY() + caps->top * ky, rect.maxY() - caps->bottom * ky,
                         rect.maxY()};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        const int w = sx[col + 1] - sx[col], h = sy[row + 1] - sy[row];
        const Rect piece(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
        if (w <= 0 || h <= 0 || piece.isEmpty()) continue;
        // A view of the piece's pixels, so that scaling it never blends in its neighbours.
        Surface surface = adopt(
            cairo_image_surface_create_for_data(const_cast<unsigned char*>(px.data.data()) +
                                                    static_cast<std::size_t>(sy[row]) * px.stride +
                                                    static_cast<std::size_t>(sx[col]) * 4,
                                                CAIRO_FORMAT_ARGB32, w, h, px.stride));
        impl_->drawSurface(surface.get(), w, h, piece, tint);
      }
    return;
  }
  // Decoded for the size it takes on the bitmap, whatever transform is in force.
  double wx = rect.width(), wy = 0, hx = 0, hy = rect.height();
  cairo_user_to_device_distance(impl_->cr, &wx, &wy);
  cairo_user_to_device_distance(impl_->cr, &hx, &hy);
  const auto px = image.pixelsToDraw({std::hypot(wx, wy), std::hypot(hx, hy)});
  if (!px || px->isEmpty() || !px->isConsistent()) return;
  impl_->drawSurface(surfaceOf(*px).get(), px->width, px->height, rect, tint);
}

void BitmapContext::drawText(const std::string& text, const Rect& rect, const Font& font,
                             const Color& color, TextAlignment alignment, int lines,
                             LineBreakMode mode) {
  TextStyle style;
  style.font = font;
  style.color = color;
  style.alignment = alignment;
  style.lines = lines;
  style.lineBreakMode = mode;
  drawText(text, rect, style);
}

void BitmapContext::drawText(const std::string& text, const Rect& rect, const TextStyle& style) {
  impl_->keepingPath(
      [&] { impl_->draw([&] { PangoText::draw(impl_->cr, text, rect, style, impl_->alpha()); }); });
}

ImagePtr BitmapContext::makeImage() const {
  cairo_surface_flush(impl_->surface);
  PixelBuffer out = PixelBuffer::make(pixelWidth(), pixelHeight());
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  int stride = cairo_image_surface_get_stride(impl_->surface);
  if (data)
    for (int y = 0; y < out.height; ++y)
      std::memcpy(out.data.data() + static_cast<std::size_t>(y) * out.stride, data + y * stride,
                  static_cast<std::size_t>(out.stride));
  return Image::fromPixels(std::move(out), scale_);
}

}  // namespace platform
