#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/Geometry.h"

namespace platform {

class View;

// Something that watches the touches of a view and acts when it sees its gesture.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  virtual ~GestureRecognizer() = default;

  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // When it recognises its gesture, the view under the finger gets no touches.
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

  // A tap of `touches` fingers, `taps` times, at a point of the window. True when this
  // recognises it (and has acted).
  virtual bool recognizeTap(Point windowLocation, int taps, int touches) = 0;

 private:
  friend class View;

 protected:
  View* view_ = nullptr;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
};

}  // namespace platform
