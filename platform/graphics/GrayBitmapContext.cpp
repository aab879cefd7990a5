#include "platform/graphics/GrayBitmapContext.h"

#include "platform/graphics/BitmapContext.h"

namespace platform {

namespace {
constexpr long long kMaxGrayPixels = 1LL << 27;

std::uint32_t opaqueGrey(std::uint8_t v) {
  return 0xff000000u | (std::uint32_t{v} << 16) | (std::uint32_t{v} << 8) | v;
}
}  // namespace

std::unique_ptr<GrayBitmapContext> GrayBitmapContext::create(int width, int height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
      static_cast<long long>(width) * height > kMaxGrayPixels)
    return nullptr;
  return std::make_unique<GrayBitmapContext>(width, height);
}

GrayBitmapContext::GrayBitmapContext(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {}

void GrayBitmapContext::drawImage(const Image& image, const Rect& rect) {
  // Draw in colour over the current grey, then take the luma of the result.
  BitmapContext colour(Size{static_cast<double>(width_), static_cast<double>(height_)}, 1.0, true);
  colour.drawImage(*makeImage(), Rect(0, 0, width_, height_));
  colour.drawImage(image, rect);
  ImagePtr drawn = colour.makeImage();
  const PixelBuffer& px = drawn->pixels();
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      std::uint32_t p = px.pixel(x, y);
      unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      pixels_[static_cast<std::size_t>(y) * width_ + x] =
          static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
    }
}

ImagePtr GrayBitmapContext::makeImage() const {
  PixelBuffer out = PixelBuffer::make(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      out.setPixel(x, y, opaqueGrey(pixels_[static_cast<std::size_t>(y) * width_ + x]));
  return Image::fromPixels(std::move(out), 1.0);
}

}  // namespace platform
