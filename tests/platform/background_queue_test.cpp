#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::BackgroundQueue;
using platform::BackgroundWork;
using platform::RunLoop;

class BackgroundQueueTest : public testsupport::SandboxTest {};

struct WorkerSaw {
  std::thread::id thread;
  int nice = 0;
};

// The first work holds the worker until the rest is queued, so that the queue's order shows.
TEST_F(BackgroundQueueTest, WorkRunsInOrderOnOneLowPriorityWorkerAndResultsComeBackOnTheMainLoop) {
  BackgroundQueue queue;
  std::promise<void> gate;
  auto gateOpen = gate.get_future().share();
  std::vector<int> ran;  // written by the worker alone
  std::vector<WorkerSaw> workers;
  std::vector<std::pair<int, std::thread::id>> results;
  for (int i = 0; i < 4; ++i) {
    queue.async(
        [&, i, gateOpen](BackgroundWork&) {
          if (i == 0) gateOpen.wait();
          ran.push_back(i);
          workers.push_back({std::this_thread::get_id(), getpriority(PRIO_PROCESS, ::gettid())});
          return std::to_string(i * 10);
        },
        [&, i](std::string result) {
          EXPECT_EQ(result, std::to_string(i * 10));
          results.emplace_back(i, std::this_thread::get_id());
        });
  }
  gate.set_value();
  EXPECT_TRUE(results.empty()) << "never inline";
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return results.size() == 4; }, 10));

  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  std::set<std::thread::id> threads;
  for (const auto& saw : workers) {
    threads.insert(saw.thread);
    EXPECT_EQ(saw.nice, 19) << "the lowest priority";
  }
  ASSERT_EQ(threads.size(), 1u) << "one worker";
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(results[i].first, i);
    EXPECT_EQ(results[i].second, std::this_thread::get_id()) << "on the main loop";
  }
}

// finish() hands the results over itself, without a turn of the loop, and waits for what the
// results queue in turn.
TEST_F(BackgroundQueueTest, FinishWaitsForTheWorkAndWhatItsResultsQueue) {
  BackgroundQueue queue;
  std::vector<std::string> delivered;
  auto slow = [](std::string name) {
    return [name](BackgroundWork&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return name;
    };
  };
  auto record = [&](std::string name) { delivered.push_back(name); };
  queue.async(slow("first"), [&](std::string name) {
    record(name);
    queue.async(slow("queued by first"), record);
  });
  queue.async(slow("second"), record);

  queue.finish();
  EXPECT_EQ(delivered, (std::vector<std::string>{"first", "second", "queued by first"}));
  EXPECT_FALSE(RunLoop::main().awaitsReal()) << "nothing left to come";
  RunLoop::main().drain();
  EXPECT_EQ(delivered.size(), 3u) << "each result once";
}

// The work already running counts as much as the work still queued: the job is held until
// finish() waits on it, so a finish() that returned without waiting would find it still held.
TEST_F(BackgroundQueueTest, FinishWaitsForTheWorkAlreadyRunning) {
  BackgroundQueue queue;
  std::promise<void> started, gate;
  auto gateOpen = gate.get_future().share();
  bool delivered = false;
  queue.async(
      [&started, gateOpen](BackgroundWork&) {
        started.set_value();
        gateOpen.wait();
        return 1;
      },
      [&](int) { delivered = true; });
  started.get_future().wait();  // running, and nothing left queued
  bool opened = false;
  queue.setOnFinishWaits([&] {
    if (!std::exchange(opened, true)) gate.set_value();
  });
  queue.finish();
  EXPECT_TRUE(opened) << "finish() did not wait for the running work";
  EXPECT_TRUE(delivered);
  queue.setOnFinishWaits({});
  if (!opened) gate.set_value();
}

// The end interrupts the work that runs, whether it asked for it before the end or after, drops
// the work not started and delivers nothing more.
TEST_F(BackgroundQueueTest, TheEndInterruptsTheRunningWorkAndDropsTheRest) {
  for (const bool hookFirst : {true, false}) {
    SCOPED_TRACE(hookFirst ? "interrupt asked for before the end" : "asked for after the end");
    BackgroundQueue queue;
    std::promise<void> started;
    std::atomic<bool> interrupted{false}, laterRan{false};
    int delivered = 0;
    queue.async(
        [&](BackgroundWork& line) {
          auto stop = [&] { interrupted = true; };
          if (hookFirst) line.setInterrupt(stop);
          started.set_value();
          // Only a missed interruption waits this out: then `interrupted` stays false.
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          if (!hookFirst) {
            while (!line.interrupted() && std::chrono::steady_clock::now() < deadline)
              std::this_thread::yield();
            line.setInterrupt(stop);
          }
          while (!interrupted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
          return 1;
        },
        [&](int) { ++delivered; });
    queue.async([&](BackgroundWork&) { return laterRan = true; }, [&](bool) { ++delivered; });
    started.get_future().wait();

    queue.end();
    EXPECT_TRUE(interrupted);
    queue.async([&](BackgroundWork&) { return laterRan = true; }, [&](bool) { ++delivered; });
    queue.finish();
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_FALSE(laterRan);
    EXPECT_EQ(delivered, 0);
  }
}

}  // namespace
