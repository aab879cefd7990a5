#include "platform/ui/TapGestureRecognizer.h"

namespace platform {

bool TapGestureRecognizer::recognizeTap(Point, int taps, int touches) {
  if (!enabled_ || taps != taps_ || touches != touches_) return false;
  auto keep = shared_from_this();
  if (action_) action_(*this);
  return true;
}

}  // namespace platform
