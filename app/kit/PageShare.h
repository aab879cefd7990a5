#pragma once

#include <string>
#include <vector>

namespace varsk {

// The text a shared page picture carries, and the platforms the share sheet of a page offers.
extern const char* const kBoxShareText;
const std::vector<std::string>& pageSharePlatforms();

}  // namespace varsk
