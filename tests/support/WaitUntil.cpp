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
  constexpr double kStep = 0.1;
  constexpr double kQuietReal = 0.02;
  auto& loop = platform::RunLoop::main();
  const double start = loop.now();
  // A peer that never answers still ends the wait, on either clock.
  const double realSeconds = loop.isManual() ? seconds * (kQuietReal / kStep) * 2 + 10 : seconds;
  const auto realDeadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  for (;;) {
    // Replies on loopback arrive in real time; let them in before the clock moves. Nothing to
    // come from outside: the clock moves on at once.
    if (loop.runUntil(done, loop.awaitsReal() ? kQuietReal : 0.0))
      return ::testing::AssertionSuccess();
    const bool late = loop.isManual() ? loop.now() - start >= seconds
                                      : std::chrono::steady_clock::now() >= realDeadline;
    if (late || std::chrono::steady_clock::now() >= realDeadline)
      return ::testing::AssertionFailure()
             << "the wait gave up after " << seconds << " s; the screen:\n"
             << platform::describeScreen();
    if (loop.isManual()) loop.advance(kStep);
  }
}

::testing::AssertionResult waitForPages(double seconds) {
  auto& loop = platform::RunLoop::main();
  if (loop.runUntil([&] { return !loop.awaitsReal(); }, seconds))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "still waiting after " << seconds << " s";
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
