/*
 * Produces blurred, saturated and tinted copies of a picture. The four preset effects all call
 * applyBlurWithRadius. It validates the input, copies it into pixels at the screen's scale, blurs
 * with three box passes, and adjusts saturation with a fixed-point colour matrix. It then draws
 * the source, the effect clipped to the optional mask, and the tint on top. Invalid input is
 * logged and answers null.
 */
#include "app/toolbox/ImageEffects.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/PixelFilters.h"

namespace varsk {

namespace {
// Radii and saturation factors within float epsilon of "no change" skip that step entirely.
constexpr double kEpsilon = std::numeric_limits<float>::epsilon();
constexpr double kTintAlpha = 0.6;

// What a log line shows of a picture.
std::string describe(const platform::Image& image) {
  const platform::Size size = image.size();
  return platform::formatString("<Image \"%s\" %.2f x %.2f @%gx>", image.name().c_str(), size.width,
                                size.height, image.scale());
}

// Saturation about the BT.709 luminance; rows are the input channels and columns the output
// channels, both in memory order (blue, green, red, alpha).
std::array<std::int16_t, 16> saturationMatrix(double s) {
  // Entries are scaled by 256 and rounded, to match the matrix multiply's divisor of 256. For
  // example, s = 1.8 gives 0.0722+0.9278*1.8 = 1.7422, stored as 446. s = 1 gives the identity.
  const double m[16] = {
      0.0722 + 0.9278 * s,
      0.0722 - 0.0722 * s,
      0.0722 - 0.0722 * s,
      0,
      0.7152 - 0.7152 * s,
      0.7152 + 0.2848 * s,
      0.7152 - 0.7152 * s,
      0,
      0.2126 - 0.2126 * s,
      0.2126 - 0.2126 * s,
      0.2126 + 0.7873 * s,
      0,
      0,
      0,
      0,
      1,
  };
  std::array<std::int16_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::int16_t>(std::lround(m[i] * 256));
  return out;
}
}  // namespace

int ImageEffects::blurBoxSize(double radius, double scale) {
  const double r = radius * scale;
  // The box width is r*3*sqrt(2π)/4 rounded. For radius 10 at scale 2, r = 20 gives 37.6+0.5,
  // floored to 38, then made odd as 39 so the box has a centre pixel.
  int n = static_cast<int>(std::floor(r * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
  if (n % 2 == 0) ++n;
  return n;
}

platform::ImagePtr ImageEffects::applyLightEffect(const platform::Image& image) {
  // The light preset uses radius 30, white at 30% alpha, and saturation raised 1.8 times.
  return applyBlurWithRadius(image, 30, platform::Color::white(1.0, 0.3), 1.8, nullptr);
}

platform::ImagePtr ImageEffects::applyExtraLightEffect(const platform::Image& image) {
  return applyBlurWithRadius(image, 20, platform::Color::white(0.97, 0.82), 1.8, nullptr);
}

platform::ImagePtr ImageEffects::applyDarkEffect(const platform::Image& image) {
  return applyBlurWithRadius(image, 20, platform::Color::white(0.11, 0.73), 1.8, nullptr);
}

platform::ImagePtr ImageEffects::applyTintEffectWithColor(const platform::Image& image,
                                                          const platform::Color& tintColor) {
  // The tint is forced to 60% alpha. A factor of -1 mirrors each colour through its grey rather
  // than leaving saturation alone.
  return applyBlurWithRadius(image, 10, tintColor.withAlpha(kTintAlpha), -1.0, nullptr);
}

platform::ImagePtr ImageEffects::applyBlurWithRadius(
    const platform::Image& image, double radius, const std::optional<platform::Color>& tintColor,
    double saturationDeltaFactor, const platform::Image* maskImage) {
  const platform::Size size = image.size();
  // Sizes under one point and pictures without pixel data are rejected before any bitmap is made.
  if (size.width < 1 || size.height < 1) {
    platform::log(platform::formatString(
        "*** error: invalid size: (%.2f x %.2f). Both dimensions must be >= 1: %s", size.width,
        size.height, describe(image).c_str()));
    return nullptr;
  }
  if (image.isEmpty()) {
    platform::log("*** error: image must be backed by a CGImage: " + describe(image));
    return nullptr;
  }
  if (maskImage && maskImage->isEmpty()) {
    platform::log("*** error: maskImage must be backed by a CGImage: " + describe(*maskImage));
    return nullptr;
  }

  // The screen's scale, not the picture's, sets the bitmap resolution and the blur width.
  const double scale = platform::Device::screenScale();
  const platform::Rect bounds(0, 0, size.width, size.height);
  const bool hasBlur = radius > kEpsilon;
  const bool hasSaturation = std::fabs(saturationDeltaFactor - 1) > kEpsilon;

  platform::ImagePtr effect;
  if (hasBlur || hasSaturation) {
    platform::BitmapContext input(size, scale);
    input.drawImage(image, bounds);
    platform::PixelBuffer a = input.makeImage()->pixels();
    platform::PixelBuffer b;
    platform::PixelBuffer* result = &a;
    if (hasBlur) {
      const int n = blurBoxSize(radius, scale);
      // Three box passes approximate a Gaussian. Alternating a→b→a→b leaves the blurred pixels in
      // b.
      platform::PixelFilters::boxConvolve(a, b, n, n);
      platform::PixelFilters::boxConvolve(b, a, n, n);
      platform::PixelFilters::boxConvolve(a, b, n, n);
      result = &b;
    }
    if (hasSaturation) {
      // The matrix writes into whichever buffer does not hold the current result: a after a blur,
      // b without one.
      platform::PixelBuffer& target = result == &b ? a : b;
      platform::PixelFilters::matrixMultiply(*result, target,
                                             saturationMatrix(saturationDeltaFactor), 256);
      result = &target;
    }
    effect = platform::Image::fromPixels(std::move(*result), scale);
  }

  platform::BitmapContext output(size, scale);
  output.drawImage(image, bounds);
  // A saturation change alone is drawn too: leaving it out would answer with the source.
  if (effect) {
    output.save();
    // The mask clips only the effect; the tint below still covers the whole picture.
    if (maskImage) output.clipToMask(*maskImage, bounds);
    output.drawImage(*effect, bounds);
    output.restore();
  }
  if (tintColor) output.fillRect(bounds, *tintColor);
  return output.makeImage();
}

}  // namespace varsk
