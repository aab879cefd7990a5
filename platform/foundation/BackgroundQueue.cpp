#include "platform/foundation/BackgroundQueue.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace platform {

struct BackgroundQueueState {
  struct Item {
    std::function<std::shared_ptr<void>(BackgroundWork&)> work;
    std::function<void(const std::shared_ptr<void>&)> then;
    // Until the result is delivered: a test's wait gives the worker real time.
    RunLoop::RealWait awaited;
    std::shared_ptr<void> result;
  };

  std::mutex mutex;
  std::condition_variable wake;  // work given, or the end
  std::condition_variable idle;  // the last work returned
  std::deque<Item> waiting;
  std::deque<Item> done;            // results for the main loop, in order
  std::function<void()> interrupt;  // of the work that runs
  std::function<void()> onFinishWaits;
  bool busy = false;
  bool ended = false;
};

namespace {

// Hands the oldest result to its `then` on the calling thread; false when there is none.
bool deliverOldestResult(BackgroundQueueState& state) {
  BackgroundQueueState::Item item;
  {
    std::lock_guard lock(state.mutex);
    if (state.ended || state.done.empty()) return false;
    item = std::move(state.done.front());
    state.done.pop_front();
  }
  item.then(item.result);
  return true;
}

// Set as the program's end takes the app's queue away, for calls that come later still.
std::atomic<bool> backgroundQueueEnded{false};

struct SharedBackgroundQueue {
  BackgroundQueue queue;
  ~SharedBackgroundQueue() { backgroundQueueEnded = true; }
};

}  // namespace

void BackgroundWork::setInterrupt(std::function<void()> stop) {
  std::lock_guard lock(state_.mutex);
  if (state_.ended) {
    if (stop) stop();
    return;
  }
  state_.interrupt = std::move(stop);
}

bool BackgroundWork::interrupted() const {
  std::lock_guard lock(state_.mutex);
  return state_.ended;
}

BackgroundQueue* BackgroundQueue::shared() {
  if (backgroundQueueEnded) return nullptr;
  // Made first, the main loop outlives the queue at the program's end.
  RunLoop::main();
  static SharedBackgroundQueue shared;
  return &shared.queue;
}

void BackgroundQueue::run(const std::shared_ptr<BackgroundQueueState>& state) {
  // Below everything else the app does: the player never waits for it.
  setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->ended || !state->waiting.empty(); });
    if (state->ended) return;
    auto item = std::move(state->waiting.front());
    state->waiting.pop_front();
    state->busy = true;
    lock.unlock();
    BackgroundWork line(*state);
    item.result = item.work(line);
    item.work = nullptr;  // what the work holds goes here, on the worker
    lock.lock();
    state->busy = false;
    state->interrupt = nullptr;
    // Kept even when the queue ended meanwhile: what `then` holds goes on the ending thread.
    state->done.push_back(std::move(item));
    if (state->waiting.empty()) state->idle.notify_all();
    if (state->ended) continue;
    lock.unlock();
    RunLoop::main().post([state] { deliverOldestResult(*state); });
    lock.lock();
  }
}

BackgroundQueue::BackgroundQueue() : state_(std::make_shared<BackgroundQueueState>()) {}

BackgroundQueue::~BackgroundQueue() { end(); }

void BackgroundQueue::add(Job work, Delivery then) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->ended) return;
    state_->waiting.push_back(
        {std::move(work), std::move(then), RunLoop::main().awaitReal(), nullptr});
  }
  state_->wake.notify_one();
  if (!worker_.joinable()) worker_ = std::thread([state = state_] { run(state); });
}

void BackgroundQueue::finish() {
  for (;;) {
    {
      std::unique_lock lock(state_->mutex);
      state_->idle.wait(lock, [&] {
        const bool idle = state_->ended || (state_->waiting.empty() && !state_->busy);
        if (!idle && state_->onFinishWaits) state_->onFinishWaits();
        return idle;
      });
    }
    if (!deliverOldestResult(*state_)) return;
  }
}

void BackgroundQueue::setOnFinishWaits(std::function<void()> onWait) {
  std::lock_guard lock(state_->mutex);
  state_->onFinishWaits = std::move(onWait);
}

void BackgroundQueue::end() {
  // What the dropped work and the undelivered results hold goes here, outside the lock.
  std::deque<BackgroundQueueState::Item> dropped, undelivered;
  {
    std::lock_guard lock(state_->mutex);
    state_->ended = true;
    if (state_->interrupt) state_->interrupt();
    dropped.swap(state_->waiting);
  }
  state_->wake.notify_all();
  state_->idle.notify_all();
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(state_->mutex);
  undelivered.swap(state_->done);
}

void finishBackground() {
  if (auto* queue = BackgroundQueue::shared()) queue->finish();
}

}  // namespace platform
