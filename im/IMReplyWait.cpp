#include "im/IMReplyWait.h"

#include "im/IMHelperTool.h"

namespace varsk {

void IMReplyWait::showOverWindow() {
  IMHelperTool::showProgressWithStatus(true);
  // The holder owns the timer, so it is gone before the holder is.
  timer_ = platform::ScopedTimer::scheduled(kLongestWait, false,
                                            [this](platform::Timer&) { hideOverWindow(); });
}

void IMReplyWait::hideOverWindow() {
  timer_.reset();
  IMHelperTool::showProgressWithStatus(false);
}

void IMReplyWait::showInView(const std::shared_ptr<platform::View>& view) {
  IMHelperTool::hideFromView(*view);
  IMHelperTool::showInView(*view);
  std::weak_ptr<platform::View> weak = view;
  timer_ = platform::ScopedTimer::scheduled(kLongestWait, false, [weak](platform::Timer&) {
    if (auto shown = weak.lock()) IMHelperTool::hideFromView(*shown);
  });
}

void IMReplyWait::hideFromView(platform::View& view) {
  timer_.reset();
  IMHelperTool::hideFromView(view);
}

}  // namespace varsk
