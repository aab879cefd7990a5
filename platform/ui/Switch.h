#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace platform {

// An on/off switch of a fixed size. A tap flips it and sends value-changed; setting it from
// code sends nothing.
class Switch : public Control {
 public:
  static constexpr double kWidth = 51;
  static constexpr double kHeight = 31;

  explicit Switch(const Rect& frame = {});

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  std::optional<Color> onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<Color> color) { onTint_ = color; }
  std::optional<Color> thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(std::optional<Color> color) { thumbTint_ = color; }

  Size sizeThatFits(Size) const override { return {kWidth, kHeight}; }
  void draw(BitmapContext& context) const override;

 protected:
  void endTracking(Point location, bool inside) override;

 private:
  bool on_ = false;
  std::optional<Color> onTint_, thumbTint_;
};

}  // namespace platform
