#include "sim/QrCodePicture.h"

#include <qrencode.h>

#include <memory>

#include "platform/graphics/Image.h"

namespace sim {

namespace {
constexpr int kQuietModules = 4;
constexpr std::uint32_t kDark = 0xff000000;
constexpr std::uint32_t kLight = 0xffffffff;
}  // namespace

std::string QrCodePicture::png(const std::string& text, int modulePixels) {
  if (modulePixels < 1) modulePixels = 1;
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return {};
  const int modules = code->width + 2 * kQuietModules;
  const int side = modules * modulePixels;
  auto pixels = platform::PixelBuffer::make(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      int mx = x / modulePixels - kQuietModules, my = y / modulePixels - kQuietModules;
      bool dark = mx >= 0 && my >= 0 && mx < code->width && my < code->width &&
                  (code->data[my * code->width + mx] & 1);
      pixels.setPixel(x, y, dark ? kDark : kLight);
    }
  }
  return platform::Image::fromPixels(std::move(pixels))->pngData();
}

}  // namespace sim
