#pragma once

#include <string>

namespace sim {

// A QR code as the maker's pages show it: libqrencode's symbol (error correction M, the text
// as 8-bit data) drawn black on white with its four-module quiet zone.
class QrCodePicture {
 public:
  static constexpr int kDefaultModulePixels = 6;

  // PNG bytes; empty when the text does not fit in a QR code.
  static std::string png(const std::string& text, int modulePixels = kDefaultModulePixels);
};

}  // namespace sim
