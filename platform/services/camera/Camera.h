#pragma once

#include <string>

#include "platform/graphics/Image.h"
#include "platform/services/camera/BarcodeReader.h"

namespace platform {

// What the camera sees: tests and the device console hold a picture or a code in front of it.
// Every running capture session looks at it once.
class Camera {
 public:
  // The upright camera frame a picture held in the box is placed in, in pixels.
  static constexpr int kFrameWidth = 720;
  static constexpr int kFrameHeight = 1280;

  // True when a running session reported a code from it.
  static bool showPicture(const ImagePtr& picture);
  // PNG or JPEG bytes; false too when they do not decode.
  static bool showPictureData(const std::string& bytes);
  // The picture held where the app reads codes, as a player aims at the scan box on screen:
  // for each running output it fills the middle of the rectangle of interest of a camera frame
  // (kFrameWidth x kFrameHeight, white around it), keeping its proportions.
  static bool showPictureInBox(const ImagePtr& picture);
  // A code the camera reads whole, wherever it is in the picture.
  static bool showCode(const std::string& text,
                       const std::string& type = kMetadataObjectTypeQRCode);
};

}  // namespace platform
