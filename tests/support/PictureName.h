#pragma once

#include <string>

#include "platform/graphics/Image.h"

namespace testsupport {

// The name of a picture, or "(no picture)": a check on a missing picture then fails its test
// instead of ending the whole binary.
inline std::string pictureName(const platform::ImagePtr& image) {
  return image ? image->name() : "(no picture)";
}

}  // namespace testsupport
