#pragma once

#include <optional>

#include "platform/graphics/Image.h"
#include "platform/services/images/ImageLoader.h"
#include "platform/services/images/ImageTarget.h"
#include "platform/ui/View.h"

namespace platform {

// Where a picture of `imageSize` lands in `bounds` for a content mode.
Rect contentModeRect(ContentMode mode, Size imageSize, const Rect& bounds);

// Shows a picture, placed by the content mode. Pictures by address come through the shared
// image loader and its cache.
class ImageView : public View, public ImageTarget {
 public:
  explicit ImageView(const Rect& frame = {});
  // Sized to the picture.
  explicit ImageView(ImagePtr image);

  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image) override;
  // Shows the placeholder, then the picture at the address once it is loaded (at once when the
  // memory cache has it). A later call replaces an earlier one still loading.
  void setImageWithURL(const std::string& url, ImagePtr placeholder = nullptr,
                       ImageLoader::Completion completion = {});
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image) { highlightedImage_ = std::move(image); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  // Draws the picture as a mask in this colour (bars tint their pictures this way).
  const std::optional<Color>& imageTint() const { return imageTint_; }
  void setImageTint(std::optional<Color> tint) { imageTint_ = tint; }
  // The picture shown now.
  const ImagePtr& currentImage() const {
    return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  }

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void draw(BitmapContext& context) const override;

 private:
  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
  std::optional<Color> imageTint_;
};

}  // namespace platform
