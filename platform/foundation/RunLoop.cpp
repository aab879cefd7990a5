#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "platform/foundation/Timer.h"

namespace platform {

namespace {
std::unique_ptr<RunLoop>& mainSlot() {
  static std::unique_ptr<RunLoop> loop;
  return loop;
}

double realNow() { return SystemClock().now(); }
}  // namespace

RunLoop& RunLoop::main() {
  auto& slot = mainSlot();
  if (!slot) slot = std::make_unique<RunLoop>();
  return *slot;
}

void RunLoop::resetMain() { mainSlot() = std::make_unique<RunLoop>(); }

struct RunLoop::Io {
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(context)};
};

RunLoop::RunLoop() : io_(std::make_unique<Io>()), clock_(std::make_unique<SystemClock>()) {}

RunLoop::~RunLoop() {
  for (auto& [key, timer] : timers_) timer->valid_ = false;
  timers_.clear();
}

asio::io_context& RunLoop::io() { return io_->context; }

void RunLoop::useManualClock(double start) {
  auto manual = std::make_unique<ManualClock>(start);
  manual_ = manual.get();
  clock_ = std::move(manual);
}

void RunLoop::useSystemClock() {
  manual_ = nullptr;
  clock_ = std::make_unique<SystemClock>();
}

void RunLoop::post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(postedMutex_);
  posted_.push_back(std::move(task));
  // The thread turning the loop runs the queue before it next waits; another thread's task
  // must wake the wait.
  if (wakePosted_ || std::this_thread::get_id() == turning_.load(std::memory_order_relaxed))
    return;
  wakePosted_ = true;
  asio::post(io_->context, [this] {
    std::lock_guard<std::mutex> lock(postedMutex_);
    wakePosted_ = false;
  });
}

bool RunLoop::runPosted() {
  // Only the tasks posted before this batch run in it: a task that posts another leaves it
  // for the next batch, as a phone's main queue does.
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    if (posted_.empty()) return false;
    batch.swap(posted_);
  }
  for (auto& task : batch) {
    if (task) task();
  }
  batch.clear();
  // The queue keeps the batch's room for the next tasks.
  std::lock_guard<std::mutex> lock(postedMutex_);
  if (posted_.empty()) posted_.swap(batch);
  return true;
}

bool RunLoop::hasPosted() {
  std::lock_guard<std::mutex> lock(postedMutex_);
  return !posted_.empty();
}

void RunLoop::releasePending() {
  stopped_ = true;
  // Callbacks may schedule or post again while they are destroyed; repeat until nothing is left.
  for (int round = 0; round < 8; ++round) {
    std::map<Key, std::shared_ptr<Timer>> timers;
    timers.swap(timers_);
    for (auto& [key, timer] : timers) {
      timer->key_.reset();
      timer->invalidate();
    }
    std::vector<std::function<void()>> posted;
    {
      std::lock_guard<std::mutex> lock(postedMutex_);
      posted.swap(posted_);
    }
    const bool empty = timers.empty() && posted.empty();
    timers.clear();
    posted.clear();
    if (empty) break;
  }
}

RunLoop::RealWait RunLoop::awaitReal() {
  auto count = realWaits_;
  ++*count;
  return RealWait(count.get(), [count](void*) { --*count; });
}

RunLoop::RealWait RunLoop::awaitWork() {
  auto work = workWaits_;
  ++*work;
  auto real = awaitReal();
  return RealWait(work.get(), [work, real](void*) mutable {
    --*work;
    real.reset();
  });
}

RunLoop::Key RunLoop::schedule(const std::shared_ptr<Timer>& timer, double fireAt) {
  Key key{fireAt, nextSeq_++};
  timers_.emplace(key, timer);
  return key;
}

void RunLoop::unschedule(const Key& key) { timers_.erase(key); }

std::optional<double> RunLoop::nextOneShotDue() const {
  for (const auto& [key, timer] : timers_)
    if (!timer->repeats() && !timer->housekeeping()) return key.first;
  return std::nullopt;
}

std::optional<double> RunLoop::nextFireTime() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

bool RunLoop::fireOneDue(double limit) {
  if (timers_.empty() || timers_.begin()->first.first > limit) return false;
  auto node = timers_.extract(timers_.begin());
  auto timer = std::move(node.mapped());
  timer->key_.reset();
  timer->fireFromLoop(now());
  return true;
}

void RunLoop::pollIo() {
  auto& io = io_->context;
  if (io.stopped()) io.restart();
  io.poll();
}

void RunLoop::turnIo(double seconds) {
  auto& io = io_->context;
  if (io.stopped()) io.restart();
  if (seconds <= 0) {
    io.poll();
    return;
  }
  auto wait = std::chrono::duration<double>(std::min(seconds, 3600.0));
  // One handler: the caller settles what it posted and looks whether it is done before the
  // next. Handlers already queued run on the next turns without a wait.
  io.run_one_for(std::chrono::duration_cast<std::chrono::nanoseconds>(wait));
}

void RunLoop::settle() {
  do {
    while (runPosted()) {
    }
  } while (fireOneDue(now()));
}

void RunLoop::drain() {
  markTurning();
  do {
    settle();
    pollIo();
  } while (hasPosted() || fireOneDue(now()));
}

void RunLoop::advance(double seconds) {
  if (!manual_) throw std::logic_error("RunLoop::advance needs the manual clock");
  markTurning();
  const double target = now() + std::max(0.0, seconds);
  drain();
  for (;;) {
    auto next = nextFireTime();
    if (!next || *next > target) break;
    manual_->set(std::max(now(), *next));
    // What the timer posts, and the I/O ready meanwhile, runs at the timer's own time.
    drain();
  }
  manual_->set(target);
  drain();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  markTurning();
  const double deadline = realNow() + timeoutSeconds;
  settle();
  for (;;) {
    if (done()) return true;
    const double remaining = deadline - realNow();
    double wait = std::min(remaining, 0.05);
    if (!manual_) {
      if (auto next = nextFireTime()) wait = std::min(wait, std::max(0.0, *next - now()));
    }
    // Out of time, the I/O ready now still runs once before the answer.
    turnIo(wait);
    settle();
    if (remaining <= 0) return done();
  }
}

void RunLoop::run() {
  markTurning();
  stopped_ = false;
  settle();
  while (!stopped_) {
    double wait = 0.5;
    if (auto next = nextFireTime()) wait = std::min(wait, std::max(0.0, *next - now()));
    turnIo(wait);
    // What the callback that stopped the loop posted still runs.
    settle();
  }
}

void RunLoop::stop() {
  stopped_ = true;
  post([] {});
}

void dispatchMain(std::function<void()> task) { RunLoop::main().post(std::move(task)); }

void dispatchAfter(double seconds, std::function<void()> task) {
  Timer::scheduled(seconds, false, [task = std::move(task)](Timer&) { task(); });
}

}  // namespace platform
