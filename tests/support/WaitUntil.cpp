#include "tests/support/WaitUntil.h"

#include <chrono>

#include "platform/foundation/RunLoop.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace testsupport {

namespace {

// Only a peer that never answers lasts this long, whatever a busy machine does.
constexpr std::chrono::seconds kHangGuard{120};

bool inTransition(const platform::ViewController& screen) {
  using platform::AppearanceState;
  const auto state = screen.appearanceState();
  if (state == AppearanceState::Appearing || state == AppearanceState::Disappearing) return true;
  if (auto* nav = dynamic_cast<const platform::NavigationController*>(&screen);
      nav && nav->isTransitioning())
    return true;
  for (const auto& child : screen.childViewControllers())
    if (child && inTransition(*child)) return true;
  const auto& presented = screen.presentedViewController();
  return presented && inTransition(*presented);
}

}  // namespace

::testing::AssertionResult waitUntil(const std::function<bool()>& done, double seconds) {
  if (platform::waitFor(done, seconds)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the wait gave up after " << seconds
                                       << " s; the screen:\n"
                                       << platform::describeScreen();
}

::testing::AssertionResult waitForOutside(const std::function<bool()>& done) {
  auto& loop = platform::RunLoop::main();
  const auto guard = std::chrono::steady_clock::now() + kHangGuard;
  for (;;) {
    if (loop.runUntil(done, 0.25)) return ::testing::AssertionSuccess();
    if (!loop.awaitsReal())
      return ::testing::AssertionFailure()
             << "nothing more is to come from outside and the clock stands; the screen:\n"
             << platform::describeScreen();
    if (std::chrono::steady_clock::now() >= guard)
      return ::testing::AssertionFailure()
             << "still waiting after " << kHangGuard.count() << " s; the screen:\n"
             << platform::describeScreen();
  }
}

::testing::AssertionResult waitForPages() {
  auto& loop = platform::RunLoop::main();
  return waitForOutside([&] { return !loop.awaitsReal(); });
}

bool screensInTransition() {
  auto window = platform::Window::keyWindow();
  if (!window) return false;
  if (window->presentationTransition().isRunning()) return true;
  const auto& root = window->rootViewController();
  return root && inTransition(*root);
}

::testing::AssertionResult waitForTransitions(double seconds) {
  return waitUntil([] { return !screensInTransition(); }, seconds);
}

::testing::AssertionResult expectArrived(const std::string& text, double seconds) {
  if (auto shown = platform::expectOnScreen(text, seconds); !shown)
    return ::testing::AssertionFailure() << shown.error;
  return waitForTransitions(seconds);
}

}  // namespace testsupport
