#pragma once

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

namespace varsk {

// The spinner an IM screen shows while it waits for the IM client's next report. A report
// that never comes (a search nobody answers, a lost reply, a server that is not reached) must
// not leave the player behind a spinner: it goes by itself after kLongestWait.
class IMReplyWait {
 public:
  static constexpr double kLongestWait = 15;

  // A fresh spinner over the application window (IMHelperTool::showProgressWithStatus).
  void showOverWindow();
  void hideOverWindow();
  // A spinner over the view, any earlier one over it taken away first.
  void showInView(const std::shared_ptr<platform::View>& view);
  void hideFromView(platform::View& view);

  bool isWaiting() const { return timer_.isValid(); }

 private:
  platform::ScopedTimer timer_;
};

}  // namespace varsk
