#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"

namespace asio {
class io_context;
}

namespace platform {

class Timer;

// The main run loop: every screen, request callback, socket callback and timer runs here.
// It owns an Asio io_context for I/O and a queue of timers ordered by the platform clock.
// On the system clock it waits on I/O until the next timer is due; on a manual clock (tests)
// time moves only through advance(), which fires due timers in order without sleeping.
class RunLoop {
 public:
  static RunLoop& main();
  // Throws the main loop away and makes a new one on the system clock. Only for tests and
  // only when nothing still holds sockets or timers of the old loop.
  static void resetMain();

  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Sockets bind to it; their users include <asio/io_context.hpp> themselves.
  asio::io_context& io();
  double now() const { return clock_->now(); }

  void useManualClock(double start);
  void useSystemClock();
  bool isManual() const { return manual_ != nullptr; }

  // Thread-safe: the task runs on the loop's thread on a later turn, never inline.
  void post(std::function<void()> task);

  // Manual clock only: moves time forward by `seconds`, firing every timer that falls due on
  // the way at its own fire time, and running the tasks they post, in order.
  void advance(double seconds);
  // Turns the loop (waiting for real I/O) until `done` holds or `timeoutSeconds` of real time
  // pass. `done` is asked again after each I/O callback, once the tasks and due timers it set
  // going have run: the wait ends at once, and other I/O ready by then waits for the next
  // turn. On a manual clock, timers fire only when already due. Returns done().
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 5.0);
  // Runs tasks and I/O that are ready now, without waiting.
  void drain();
  // Runs until stop() is called (the device console, maker-sim).
  void run();
  void stop();
  // The program is ending: drops every timer and every task not yet run, so that what their
  // callbacks hold (screens, requests) goes now, while the singletons it talks to still live.
  void releasePending();

  // Held while something is to come from outside the loop's thread (a reply, a connect, a
  // worker's result): a test's wait on the manual clock then gives it real time before the
  // clock moves on, and moves on at once when nothing is held. Thread-safe; may outlive the loop.
  using RealWait = std::shared_ptr<void>;
  RealWait awaitReal();
  bool awaitsReal() const { return *realWaits_ > 0; }
  // Held while work is under way outside the loop that ends by itself, within a bound of its own
  // (a page being laid out in its process). It is awaited as awaitReal() is, and a test's wait on
  // the manual clock waits for it to end before the clock moves on, however long a busy machine
  // takes. Thread-safe; may outlive the loop.
  RealWait awaitWork();
  bool awaitsWork() const { return *workWaits_ > 0; }

  std::size_t pendingTimerCount() const { return timers_.size(); }
  // When the next timer that fires once (a transition's end, a delayed step) is due on the
  // loop's clock, leaving out those that repeat (a poll, an animation's frames) and those of
  // housekeeping no one waits on.
  std::optional<double> nextOneShotDue() const;

 private:
  friend class Timer;
  using Key = std::pair<double, std::uint64_t>;
  Key schedule(const std::shared_ptr<Timer>& timer, double fireAt);
  void unschedule(const Key& key);
  std::optional<double> nextFireTime() const;
  // Fires the earliest timer due at or before `limit`; false when none is due.
  bool fireOneDue(double limit);
  void pollIo();
  // Runs the I/O handlers ready now; when none is, waits up to `seconds` for one and runs it.
  void turnIo(double seconds);
  // Runs the tasks posted so far; false when there were none.
  bool runPosted();
  bool hasPosted();
  // Posted tasks, each batch with the tasks it posts, and due timers, each with the tasks it
  // posts, until nothing of them is left; I/O waits for the next turn.
  void settle();
  void markTurning() { turning_.store(std::this_thread::get_id(), std::memory_order_relaxed); }

  // The io_context and the guard that keeps it running; only the .cpp sees Asio.
  struct Io;
  std::unique_ptr<Io> io_;
  std::unique_ptr<Clock> clock_;
  ManualClock* manual_ = nullptr;
  std::map<Key, std::shared_ptr<Timer>> timers_;
  std::uint64_t nextSeq_ = 0;
  bool stopped_ = false;
  // Posted tasks wait here rather than in the io_context: the loop runs them between its
  // turns of I/O, which costs no handler and no poll of the io_context per task, and
  // releasePending() can drop them. Only a post from another thread than the one turning the
  // loop wakes the io_context, which may be waiting.
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  bool wakePosted_ = false;
  std::atomic<std::thread::id> turning_{};
  std::shared_ptr<std::atomic<int>> realWaits_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> workWaits_ = std::make_shared<std::atomic<int>>(0);
};

// Runs `task` on the main loop on a later turn; callable from any thread.
void dispatchMain(std::function<void()> task);
// Runs `task` on the main loop once `seconds` have passed on the platform clock.
void dispatchAfter(double seconds, std::function<void()> task);

}  // namespace platform
