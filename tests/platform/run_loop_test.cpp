/*
 * Tests the main RunLoop: timers fire on a clock moved by advance, and tasks come from
 * dispatchMain, dispatchAfter, post or asio::post straight onto io(). The tests pin down the
 * ordering rules: due timers fire in time order, posted tasks never run inline, and a task posted
 * by a task queues behind the rest. They also check that runUntil and run finish the work that the
 * ending callback posted, and that releasePending drops what pending work holds.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "tests/support/SandboxTest.h"

using platform::RunLoop;
using platform::Timer;

class RunLoopTest : public testsupport::SandboxTest {};

TEST_F(RunLoopTest, TimersFireInOrderAtTheirOwnTimes) {
  auto& loop = RunLoop::main();
  std::vector<std::pair<std::string, double>> fired;
  const double start = loop.now();
  auto record = [&](std::string name) {
    // The name is copied into each callback, while loop and start are captured by reference, so
    // each record holds the time since start.
    return [&, name](Timer&) { fired.emplace_back(name, loop.now() - start); };
  };
  auto late = Timer::scheduled(3, false, record("late"));
  auto early = Timer::scheduled(1, false, record("early"));
  auto tick = Timer::scheduled(1.5, true, record("tick"));
  loop.advance(0.5);
  EXPECT_TRUE(fired.empty());
  // Over 3.5 s, early fires at 1 and tick at 1.5 and 3, counted from its own due time. late is
  // also due at 3 and fires before tick's second run.
  loop.advance(3.0);
  std::vector<std::pair<std::string, double>> expected{
      {"early", 1}, {"tick", 1.5}, {"late", 3}, {"tick", 3}};
  EXPECT_EQ(fired, expected);
  // A one-shot timer is invalid after it fires; a repeating one stays valid.
  EXPECT_FALSE(early->isValid());
  EXPECT_TRUE(tick->isValid());
  EXPECT_DOUBLE_EQ(loop.now() - start, 3.5);
}

TEST_F(RunLoopTest, InvalidatingInsideTheCallbackStopsARepeatingTimer) {
  int count = 0;
  auto timer = Timer::scheduled(1, true, [&](Timer& t) {
    // Calls come at 1, 2 and 3 s; invalidating from inside the third leaves no timer pending for
    // the remaining 7 s.
    if (++count == 3) t.invalidate();
  });
  RunLoop::main().advance(10);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(RunLoop::main().pendingTimerCount(), 0u);
}

TEST_F(RunLoopTest, ACallbackCanInvalidateAnotherTimerDueAtTheSameTime) {
  std::shared_ptr<Timer> second;
  int secondFired = 0;
  // Both are due at 1 s and first runs first; it invalidates second, which must then not fire even
  // though it was already due.
  auto first = Timer::scheduled(1, false, [&](Timer&) { second->invalidate(); });
  second = Timer::scheduled(1, false, [&](Timer&) { ++secondFired; });
  RunLoop::main().advance(2);
  EXPECT_EQ(secondFired, 0);
}

TEST_F(RunLoopTest, FireNowKeepsTheRepeatingScheduleAndEndsAOneShot) {
  int repeats = 0, once = 0;
  auto repeating = Timer::scheduled(60, true, [&](Timer&) { ++repeats; });
  auto oneShot = Timer::scheduled(60, false, [&](Timer&) { ++once; });
  // fire() calls the callback now. The repeating timer keeps its schedule and fires again at 60 s,
  // so repeats reaches 2, while the one-shot is ended by it.
  repeating->fire();
  oneShot->fire();
  EXPECT_EQ(repeats, 1);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(oneShot->isValid());
  RunLoop::main().advance(60);
  EXPECT_EQ(repeats, 2);
  EXPECT_EQ(once, 1);
}

TEST_F(RunLoopTest, DispatchedTasksNeverRunInlineAndKeepTheirOrder) {
  std::vector<int> order;
  // Nothing runs inline; advance(0) runs the ready tasks 1 and 2. Task 4 is posted at time 0 and
  // is due at 1, before task 3 at 2.
  platform::dispatchMain([&] { order.push_back(1); });
  platform::dispatchAfter(2, [&] { order.push_back(3); });
  platform::dispatchMain([&] {
    order.push_back(2);
    platform::dispatchAfter(1, [&] { order.push_back(4); });
  });
  EXPECT_TRUE(order.empty());
  RunLoop::main().advance(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  RunLoop::main().advance(5);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(RunLoopTest, RunUntilWaitsForWorkPostedFromAnotherThread) {
  bool done = false;
  // Both post from other threads; runUntil waits up to 2 s for the second to set `done`.
  std::thread worker([] { platform::dispatchMain([] {}); });
  std::thread worker2([&] { RunLoop::main().post([&] { done = true; }); });
  worker.join();
  worker2.join();
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 2));
}

TEST_F(RunLoopTest, ATaskPostedByATaskRunsAfterThoseAlreadyQueued) {
  std::vector<std::string> order;
  // The task posted by "first" goes behind "second", which was already queued; drain keeps running
  // until the newly posted task has run too.
  platform::dispatchMain([&] {
    order.push_back("first");
    platform::dispatchMain([&] { order.push_back("posted by first"); });
  });
  platform::dispatchMain([&] { order.push_back("second"); });
  RunLoop::main().drain();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
}

TEST_F(RunLoopTest, WhatATimerPostsRunsAtItsTimeBeforeTheNextTimer) {
  auto& loop = RunLoop::main();
  const double start = loop.now();
  std::vector<std::pair<std::string, double>> seen;
  // What the 1 s timer posts runs at 1 s, before the 2 s timer fires.
  auto first = Timer::scheduled(1, false, [&](Timer&) {
    platform::dispatchMain([&] { seen.emplace_back("posted", loop.now() - start); });
  });
  auto second =
      Timer::scheduled(2, false, [&](Timer&) { seen.emplace_back("second", loop.now() - start); });
  loop.advance(3);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{{"posted", 1}, {"second", 2}}));
}

// A reply's callback often posts a step (a spinner going) before it says it is done: the wait
// returns with that step run.
TEST_F(RunLoopTest, RunUntilRunsWhatTheCallbackThatEndsItPosted) {
  auto& loop = RunLoop::main();
  bool done = false, posted = false;
  // This handler is what makes the predicate true, yet runUntil must still run the task it
  // dispatched before returning.
  asio::post(loop.io(), [&] {
    platform::dispatchMain([&] { posted = true; });
    done = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return done; }, 2));
  EXPECT_TRUE(posted);
}

TEST_F(RunLoopTest, RunStopsOnceWhatTheStoppingCallbackPostedHasRun) {
  auto& loop = RunLoop::main();
  bool posted = false;
  asio::post(loop.io(), [&] {
    platform::dispatchMain([&] { posted = true; });
    // stop() is called inside a handler, and run() must still run the task posted just before it.
    loop.stop();
  });
  loop.run();
  EXPECT_TRUE(posted);
}

TEST_F(RunLoopTest, ATaskFromAnotherThreadWakesTheLoopWaitingOnIo) {
  auto& loop = RunLoop::main();
  // Drained first, so the only work left is the worker's post; the io context must then come back
  // with one handler within 2 s, and the drain after it runs the task itself.
  loop.drain();
  bool ran = false;
  std::thread worker([&] { loop.post([&] { ran = true; }); });
  worker.join();
  // What a waiting turn of the loop blocks in must come back for the task.
  EXPECT_EQ(loop.io().run_one_for(std::chrono::seconds(2)), 1u);
  loop.drain();
  EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, ReleasingPendingWorkLetsGoOfWhatTimersAndTasksHold) {
  auto& loop = platform::RunLoop::main();
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  // A timer, a delayed task and a posted task each hold a copy of `held`; releasePending must drop
  // all three without running them and leave no timer pending.
  platform::Timer::scheduled(2, false, [held](platform::Timer&) { ++*held; });
  platform::dispatchAfter(3, [held] { ++*held; });
  loop.post([held] { ++*held; });
  held.reset();
  EXPECT_FALSE(watch.expired());
  loop.releasePending();
  EXPECT_TRUE(watch.expired()) << "a toast's completion must not outlive the loop's end";
  EXPECT_EQ(loop.pendingTimerCount(), 0u);
}
