#pragma once

#include <optional>
#include <string>

namespace varsk {

// The player's city, kept in user defaults: set by the city picker and the home user bar, read
// by the activity pages. Class operations only; main loop only.
class UserLocation {
 public:
  UserLocation() = delete;

  static constexpr const char* kKey = "UserLocation";
  static constexpr const char* kDefaultCity = "上海市";

  // The stored city, if there is one.
  static std::optional<std::string> stored();
  // The stored city, else the default.
  static std::string city();
  // Stores the city and writes the defaults at once.
  static void store(const std::string& city);
};

}  // namespace varsk
