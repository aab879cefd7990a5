#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// Lets the app run until `done` holds: replies in flight arrive, and a manual clock moves on in
// small steps, up to `seconds` of the platform clock, once the pages being laid out are
// (RunLoop::awaitWork). The wait for what is not a text on screen (a request that reached the
// sim, a screen on top), as platform::expectOnScreen is for a text. Fails with the screen as it
// was when the wait gave up.
::testing::AssertionResult waitUntil(const std::function<bool()>& done, double seconds = 10);

// Lets what is to come from outside the loop come, the clock standing still, until `done`
// holds: replies, and the answers of the web views' page processes, however long a busy
// machine takes. Fails once nothing more is to come (RunLoop::awaitsReal), or a peer never
// answers.
::testing::AssertionResult waitForOutside(const std::function<bool()>& done);

// Until nothing is to come from outside: replies are in, and the web views' pages laid out (anew
// at a new width, or with their pictures).
::testing::AssertionResult waitForPages();

// Whether a push, pop, presentation or dismissal on the key window is still under way.
bool screensInTransition();

// Lets the screens on the key window finish arriving and leaving.
::testing::AssertionResult waitForTransitions(double seconds = 10);

// Until `text` shows (platform::expectOnScreen) and the screen that brought it has arrived.
::testing::AssertionResult expectArrived(const std::string& text, double seconds = 10);

}  // namespace testsupport
