#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// Lets the app run until `done` holds: replies in flight arrive, and a manual clock moves on in
// small steps, up to `seconds` of the platform clock (and as much real time at most). The wait
// for what is not a text on screen (a request that reached the sim, a screen on top), as
// platform::expectOnScreen is for a text. Fails with the screen as it was when the wait gave up.
::testing::AssertionResult waitUntil(const std::function<bool()>& done, double seconds = 10);

// Lets what is to come from outside the loop come: replies, and the answers of the web views'
// page processes (a page laid out anew at a new width, or with its pictures).
::testing::AssertionResult waitForPages(double seconds = 10);

// Whether a push, pop, presentation or dismissal on the key window is still under way.
bool screensInTransition();

// Lets the screens on the key window finish arriving and leaving.
::testing::AssertionResult waitForTransitions(double seconds = 10);

// Until `text` shows (platform::expectOnScreen) and the screen that brought it has arrived.
::testing::AssertionResult expectArrived(const std::string& text, double seconds = 10);

}  // namespace testsupport
