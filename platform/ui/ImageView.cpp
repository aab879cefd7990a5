#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"

namespace platform {

Rect contentModeRect(ContentMode mode, Size s, const Rect& b) {
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      if (s.width <= 0 || s.height <= 0) return b;
      double sx = b.width() / s.width, sy = b.height() / s.height;
      double k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      double w = s.width * k, h = s.height * k;
      return {b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h};
    }
    case ContentMode::Center:
      return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::Top:
      return {b.midX() - s.width / 2, b.y(), s.width, s.height};
    case ContentMode::Bottom:
      return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
    case ContentMode::Left:
      return {b.x(), b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::Right:
      return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::TopLeft:
      return {b.x(), b.y(), s.width, s.height};
    case ContentMode::TopRight:
      return {b.maxX() - s.width, b.y(), s.width, s.height};
    case ContentMode::BottomLeft:
      return {b.x(), b.maxY() - s.height, s.width, s.height};
    case ContentMode::BottomRight:
      return {b.maxX() - s.width, b.maxY() - s.height, s.width, s.height};
  }
  return b;
}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

ImageView::ImageView(ImagePtr image) : ImageView(Rect({0, 0}, image ? image->size() : Size{})) {
  image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
  image_ = std::move(image);
  setNeedsLayout();
}

void ImageView::setImageWithURL(const std::string& url, ImagePtr placeholder,
                                ImageLoader::Completion completion) {
  ImageLoader::shared().setImage(sharedAs<ImageView>(), url, std::move(placeholder),
                                 std::move(completion));
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

Size ImageView::intrinsicContentSize() const { return image_ ? image_->size() : Size{-1, -1}; }

void ImageView::draw(BitmapContext& context) const {
  const auto& img = currentImage();
  // Decodes nothing here: the picture is decoded as it is drawn, at the size it is drawn.
  if (!img || img->isKnownEmpty()) return;
  // Like a phone, a picture larger than the view spills over unless the view clips.
  context.drawImage(*img, contentModeRect(contentMode(), img->size(), bounds()), imageTint_);
}

}  // namespace platform
