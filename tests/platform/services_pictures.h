#pragma once

// Pictures made in the tests: QR codes drawn with libqrencode, PNG bytes written with libpng.

#include <png.h>
#include <qrencode.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "tests/platform/graphics_pictures.h"

namespace servicetest {

inline platform::PixelBuffer blankPixels(int width, int height, std::uint32_t argb = 0xffffffff) {
  platform::PixelBuffer pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.stride = width * 4;
  pixels.data.resize(static_cast<std::size_t>(pixels.stride) * height);
  for (int i = 0; i < width * height; ++i) std::memcpy(&pixels.data[i * 4], &argb, 4);
  return pixels;
}

// Draws `text` as a QR code with its top-left corner (quiet zone included) at (x, y).
// Returns the side of the drawn code in pixels.
inline int drawQr(platform::PixelBuffer& pixels, const std::string& text, int x, int y,
                  int module = 4) {
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code) return 0;
  const int quiet = 4;
  const int side = (code->width + 2 * quiet) * module;
  const std::uint32_t white = 0xffffffff, black = 0xff000000;
  for (int py = 0; py < side; ++py) {
    for (int px = 0; px < side; ++px) {
      int mx = px / module - quiet, my = py / module - quiet;
      bool dark = mx >= 0 && my >= 0 && mx < code->width && my < code->width &&
                  (code->data[my * code->width + mx] & 1);
      int tx = x + px, ty = y + py;
      if (tx < 0 || ty < 0 || tx >= pixels.width || ty >= pixels.height) continue;
      std::memcpy(&pixels.data[static_cast<std::size_t>(ty) * pixels.stride + tx * 4],
                  dark ? &black : &white, 4);
    }
  }
  return side;
}

// Opaque pixels as PNG bytes.
inline std::string encodePng(const platform::PixelBuffer& pixels) {
  return graphicstest::pngOf(pixels.width, pixels.height, PNG_COLOR_TYPE_RGB, 8, [&](int x, int y) {
    std::uint32_t argb;
    std::memcpy(&argb, &pixels.data[static_cast<std::size_t>(y) * pixels.stride + x * 4], 4);
    return graphicstest::Rgba{static_cast<std::uint8_t>(argb >> 16),
                              static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb),
                              0xff};
  });
}

inline std::string smallPng(std::uint32_t argb = 0xff3366cc) {
  return encodePng(blankPixels(2, 2, argb));
}

}  // namespace servicetest
