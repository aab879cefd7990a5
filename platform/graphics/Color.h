#pragma once

#include <string>

namespace platform {

// An RGBA colour, components 0...1.
struct Color {
  double r = 0, g = 0, b = 0, a = 0;

  static Color rgb(int red, int green, int blue, double alpha = 1.0) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  static Color white(double w, double alpha = 1.0) { return {w, w, w, alpha}; }
  static Color clear() { return {0, 0, 0, 0}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color whiteColor() { return {1, 1, 1, 1}; }
  static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static Color red() { return {1, 0, 0, 1}; }
  static Color green() { return {0, 1, 0, 1}; }
  static Color blue() { return {0, 0, 1, 1}; }
  static Color orange() { return {1, 0.5, 0, 1}; }

  Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
  bool isClear() const { return a <= 0; }
  // Equal when every component rounds to the same 8-bit value.
  bool operator==(const Color& o) const;
  // "rgb(53,58,64)" or "rgba(53,58,64,0.5)", as describeScreen shows colours.
  std::string describe() const;
};

}  // namespace platform
