#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace platform {

// PNG (libpng) and JPEG (libjpeg-turbo) to and from premultiplied ARGB32 pixels. Decoding takes
// outside bytes, so every failure is an empty answer, never a crash.
class ImageCodec {
 public:
  static bool looksLikePng(const std::string& bytes);
  static bool looksLikeJpeg(const std::string& bytes);

  // Every colour type and depth of PNG becomes 8-bit colour with alpha, as stored (no gamma).
  static std::optional<PixelBuffer> decodePng(const std::string& bytes);
  // A PNG's width and height from its header, when decodePng would take that size.
  static std::optional<Size> pngPixelSize(const std::string& bytes);
  static std::optional<PixelBuffer> decodeJpeg(const std::string& bytes);
  // The same from a JPEG's header, under decodeJpeg's size limit.
  static std::optional<Size> jpegPixelSize(const std::string& bytes);
  // Either one's size, from the header alone; nothing when the bytes are neither.
  static std::optional<Size> pixelSize(const std::string& bytes);

  // PNG or JPEG bytes decoded to `width` x `height` pixels, each side no larger than the
  // picture's own: each box of the picture's pixels averaged into one, while decoding, so that
  // the picture is never held whole (a JPEG decoded by libjpeg at the nearest eighth at or
  // above the size first, an interlaced PNG alone whole, as it comes in passes). At the
  // picture's own size this is decodePng or decodeJpeg.
  static std::optional<PixelBuffer> decodeToSize(const std::string& bytes, int width, int height);

  // 8-bit RGBA, or RGB when every pixel is opaque. Empty on failure.
  static std::string encodePng(const PixelBuffer& pixels);
  // Quality 0...1 maps onto libjpeg's 1...100. The premultiplied colour is written, which is
  // the picture over black.
  static std::string encodeJpeg(const PixelBuffer& pixels, double quality);
};

}  // namespace platform
