#pragma once

#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace varsk {

// Frosted-glass copies of a picture: a blur approximated by three box passes, a saturation
// change through a colour matrix, and a tint laid over the result. Stateless.
class ImageEffects {
 public:
  ImageEffects() = delete;

  static platform::ImagePtr applyLightEffect(const platform::Image& image);
  static platform::ImagePtr applyExtraLightEffect(const platform::Image& image);
  static platform::ImagePtr applyDarkEffect(const platform::Image& image);
  // The colour at 60 % over a blurred copy whose colours are turned through grey.
  static platform::ImagePtr applyTintEffectWithColor(const platform::Image& image,
                                                     const platform::Color& tintColor);
  // Radius in points. Nothing, and a log line, for a picture smaller than one point or one
  // (or a mask) without pixels. The mask limits where the effect shows over the picture.
  static platform::ImagePtr applyBlurWithRadius(const platform::Image& image, double radius,
                                                const std::optional<platform::Color>& tintColor,
                                                double saturationDeltaFactor,
                                                const platform::Image* maskImage);

  // The side of the box kernel for a blur radius in points at a screen scale: always odd.
  static int blurBoxSize(double radius, double scale);
};

}  // namespace varsk
