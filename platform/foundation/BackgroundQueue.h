#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace platform {

struct BackgroundQueueState;

// What work on a background queue is told while it runs on the worker.
class BackgroundWork {
 public:
  // How the queue, ending, makes this work return soon (an SQLite interrupt). Called from the
  // ending thread, at once when the queue has ended already. Set it empty before what it stops
  // goes; the queue forgets it when the work returns.
  void setInterrupt(std::function<void()> stop);
  // The queue is ending: what the work returns is thrown away.
  bool interrupted() const;

 private:
  friend class BackgroundQueue;
  explicit BackgroundWork(BackgroundQueueState& state) : state_(state) {}
  BackgroundQueueState& state_;
};

// A serial queue off the main loop, as the phone's background queue: work runs on one worker
// thread of its own at the lowest priority, one item after the other in the order given, and
// each item's result goes to its `then` on the main loop, in the same order. The worker starts
// with the first work and lives until the queue ends; a wait on the manual clock gives work in
// flight real time (RunLoop::awaitReal).
class BackgroundQueue {
 public:
  // The app's queue; null once the program's end has ended it.
  static BackgroundQueue* shared();

  BackgroundQueue();
  // Ends the queue.
  ~BackgroundQueue();
  BackgroundQueue(const BackgroundQueue&) = delete;
  BackgroundQueue& operator=(const BackgroundQueue&) = delete;

  // `work(BackgroundWork&)` runs on the worker; `then(result)` on the main loop, on a later
  // turn. What `work` holds goes on the worker, what `then` holds on the main thread. Main
  // thread only. Nothing runs once the queue has ended.
  template <typename Work, typename Then>
  void async(Work work, Then then) {
    using Result = std::invoke_result_t<Work&, BackgroundWork&>;
    static_assert(!std::is_void_v<Result>, "the work returns what `then` is given");
    add(
        [work = std::move(work)](BackgroundWork& line) mutable -> std::shared_ptr<void> {
          return std::make_shared<Result>(work(line));
        },
        [then = std::move(then)](const std::shared_ptr<void>& result) mutable {
          then(std::move(*std::static_pointer_cast<Result>(result)));
        });
  }

  // Waits until the work given so far has run, then hands the results not yet delivered to
  // their `then`s on the calling (main) thread, in order; work those add is waited for too.
  // Tests and benchmarks.
  void finish();
  // Tests: called each time finish() finds work waiting or running and is about to wait for it,
  // under the queue's lock (it must not call the queue), so that a test can hold a job until
  // finish() waits on it.
  void setOnFinishWaits(std::function<void()> onWait);
  // Drops the work not yet started, interrupts the work that runs and waits for it to return;
  // no result is delivered afterwards. The program's end.
  void end();

 private:
  using Job = std::function<std::shared_ptr<void>(BackgroundWork&)>;
  using Delivery = std::function<void(const std::shared_ptr<void>&)>;
  void add(Job work, Delivery then);
  static void run(const std::shared_ptr<BackgroundQueueState>& state);

  std::shared_ptr<BackgroundQueueState> state_;
  std::thread worker_;
};

// On the app's background queue (BackgroundQueue::shared()); nothing once it has ended.
template <typename Work, typename Then>
void dispatchBackground(Work work, Then then) {
  if (auto* queue = BackgroundQueue::shared()) queue->async(std::move(work), std::move(then));
}

// BackgroundQueue::finish() of the app's queue.
void finishBackground();

}  // namespace platform
