#include "platform/ui/WebPageView.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/graphics/BitmapContext.h"
#include "platform/web/LaidOutPage.h"

namespace platform {

void WebPageView::setPage(std::shared_ptr<const LaidOutPage> page) { page_ = std::move(page); }

Rect WebPageView::shownPart() const {
  Rect r = bounds();
  for (const View* v = superview(); v; v = v->superview())
    if (v->clipsToBounds()) r = r.intersection(v->convertRect(v->bounds(), this));
  if (r.height() > kMaxDrawnHeight) r = Rect(r.x(), r.y(), r.width(), kMaxDrawnHeight);
  return r;
}

void WebPageView::draw(BitmapContext& context) const {
  if (!page_) return;
  const Rect part = shownPart();
  if (part.isEmpty()) return;
  // The web view scales the page down by the view's transform: the page is drawn at the pixels
  // it takes on screen.
  const double scale = (context.scale() > 0 ? context.scale() : 1) * transform().a;
  const int width = static_cast<int>(std::ceil(part.width() * scale));
  const int height = static_cast<int>(std::ceil(part.height() * scale));
  if (width <= 0 || height <= 0) return;
  PixelBuffer pixels = PixelBuffer::make(width, height);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      pixels.data.data(), CAIRO_FORMAT_ARGB32, width, height, pixels.stride);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -part.x(), -part.y());
  page_->drawing.draw(cr, part, pictures_);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  auto image = Image::fromPixels(std::move(pixels), scale);
  context.drawImage(*image, part);
}

void WebPageView::touchesEnded(const std::vector<Touch>& touches) {
  if (touches.empty() || !onTap_) return View::touchesEnded(touches);
  onTap_(touches.front().locationIn(this));
}

}  // namespace platform
