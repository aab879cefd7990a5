/*
 * Tests the notification centre, whose addObserver returns a Subscription that keeps an observer
 * registered only while the Subscription holds it; post calls the observers of one name in
 * registration order. Also tests weakCall and ScopedTimer, which let callbacks reach an object
 * only while it lives and stop a timer once its holder lets it go. The main run loop's clock moves
 * only through advance.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/WeakCall.h"
#include "tests/support/SandboxTest.h"

using platform::Notification;
using platform::NotificationCenter;
using platform::Subscription;

class NotificationCenterTest : public testsupport::SandboxTest {};

TEST_F(NotificationCenterTest, DeliversInRegistrationOrderWithTheObject) {
  auto& center = NotificationCenter::defaultCenter();
  std::vector<std::string> calls;
  auto a = center.addObserver(
      "N", [&](const Notification& n) { calls.push_back("a" + n.object["k"].get<std::string>()); });
  auto b = center.addObserver("N", [&](const Notification&) { calls.push_back("b"); });
  // Kept alive but never called, showing that post reaches only observers of its own name.
  auto other = center.addObserver("Other", [&](const Notification&) { calls.push_back("other"); });
  center.post("N", {{"k", "1"}});
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b"}));
}

TEST_F(NotificationCenterTest, AReplacedOrDroppedSubscriptionNoLongerHears) {
  auto& center = NotificationCenter::defaultCenter();
  int first = 0, second = 0;
  Subscription member = center.addObserver("N", [&](const Notification&) { ++first; });
  // What a screen does on every appearance: the new registration replaces the member.
  member = center.addObserver("N", [&](const Notification&) { ++second; });
  center.post("N");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(center.observerCount("N"), 1u);
  { Subscription moved = std::move(member); }
  EXPECT_EQ(center.observerCount("N"), 0u);
  center.post("N");
  EXPECT_EQ(second, 1);
}

TEST_F(NotificationCenterTest, AnObserverDroppedDuringDeliveryIsNotCalled) {
  auto& center = NotificationCenter::defaultCenter();
  int calledB = 0;
  Subscription b;
  // a runs first and resets b during that same post; b must then be skipped rather than called.
  auto a = center.addObserver("N", [&](const Notification&) { b.reset(); });
  b = center.addObserver("N", [&](const Notification&) { ++calledB; });
  center.post("N");
  EXPECT_EQ(calledB, 0);
}

TEST_F(NotificationCenterTest, ASubscriptionThatOutlivesItsCentreUndoesNothing) {
  Subscription survivor;
  {
    // This centre is destroyed before the Subscription, so the later reset must not reach it, and
    // the emptied Subscription tests false.
    NotificationCenter center;
    survivor = center.addObserver("N", [](const Notification&) {});
  }
  survivor.reset();  // the centre has gone: nothing to touch, nothing crashes
  EXPECT_FALSE(survivor);
}

// A screen-like object: weak calls reach it while it lives and stop once it goes.
struct Listener : std::enable_shared_from_this<Listener> {
  int heard = 0;
  int ticks = 0;
  void onNote(const Notification&) { ++heard; }
  void onTick() { ++ticks; }
};

TEST_F(NotificationCenterTest, WeakCallsNeitherKeepTheirObjectNorReachItOnceGone) {
  auto& center = NotificationCenter::defaultCenter();
  auto listener = std::make_shared<Listener>();
  std::weak_ptr<Listener> watch = listener;
  // weakCall holds the listener only weakly, which is what lets `watch` expire after the reset
  // below.
  auto note = center.addObserver("N", platform::weakCall(listener, &Listener::onNote));
  platform::ScopedTimer timer =
      platform::ScopedTimer::scheduled(1, true, platform::weakCall(listener, &Listener::onTick));
  center.post("N");
  // A 1 s repeating timer advanced by 2 s fires twice, hence ticks == 2.
  platform::RunLoop::main().advance(2);
  EXPECT_EQ(listener->heard, 1);
  EXPECT_EQ(listener->ticks, 2);
  listener.reset();
  EXPECT_TRUE(watch.expired()) << "neither the observer nor the timer keeps it";
  // With the listener gone, this post and the timer's further ticks must reach nothing.
  center.post("N");
  platform::RunLoop::main().advance(2);
}

TEST_F(NotificationCenterTest, AScopedTimerStopsWhenItsHolderLetsItGo) {
  int fired = 0;
  {
    // Fires once at 1 s; leaving the scope stops it, so advancing 5 s more adds no call and leaves
    // no timer pending.
    auto timer = platform::ScopedTimer::scheduled(1, true, [&](platform::Timer&) { ++fired; });
    platform::RunLoop::main().advance(1);
    EXPECT_TRUE(timer.isValid());
  }
  platform::RunLoop::main().advance(5);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(platform::RunLoop::main().pendingTimerCount(), 0u);
}
