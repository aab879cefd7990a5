#pragma once

#include <string>

#include "platform/graphics/Color.h"

namespace varsk {

// The skin switch the launch writes before any screen is built, and what each skin paints.
// Read whenever a view is built: "pifu_year_over_yes" is the normal skin; any other value, or
// none, the festival one.
class Skin {
 public:
  static constexpr const char* kKey = "NewYear_pifu";
  static constexpr const char* kNormal = "pifu_year_over_yes";
  static constexpr const char* kFestival = "pifu_year_over_no";

  static bool isNormal();

  // Buttons, selected titles, switches, search bars and filters.
  static platform::Color accent() { return accent(isNormal()); }
  static platform::Color accent(bool normal);
  // Navigation bar, title switches and drop-down menus.
  static platform::Color bar() { return bar(isNormal()); }
  static platform::Color bar(bool normal);
  // What screens paint behind their content.
  static platform::Color background() { return platform::Color::rgb(238, 238, 238); }
  // Section titles and captions of the encyclopedia's detail pages.
  static platform::Color caption() { return platform::Color::rgb(166, 8, 2); }
  // The picture of the current skin.
  static std::string picture(const std::string& normal, const std::string& festival) {
    return isNormal() ? normal : festival;
  }
};

}  // namespace varsk
