#pragma once

#include <string>

#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Color.h"

namespace varsk {

// The shared widgets' colours by skin, read from the skin switch whenever a widget is built:
// "pifu_year_over_yes" is the normal skin; any other value, or none, the festive one.
struct WidgetSkin {
  static bool isNormal() {
    return platform::UserDefaults::standard().string("NewYear_pifu") == "pifu_year_over_yes";
  }
  // Selected titles and their underline.
  static platform::Color accent() {
    return isNormal() ? platform::Color::rgb(67, 191, 40) : platform::Color::rgb(232, 72, 49);
  }
  // Title switches and drop-down menus.
  static platform::Color bar() {
    return isNormal() ? platform::Color::rgb(53, 58, 64) : platform::Color::rgb(232, 72, 49);
  }
};

}  // namespace varsk
