#pragma once

#include <memory>

#include "platform/ui/ImageView.h"

namespace varsk {

// The picture below the scratch card of the tiger-tally and app gift pages: it drops in from
// above the screen, overshoots and settles at the bottom of the page.
class WelfarePictures {
 public:
  WelfarePictures() = delete;
  static std::shared_ptr<platform::ImageView> droppingPicture(platform::View& page);
};

}  // namespace varsk
