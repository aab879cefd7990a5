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
  if (drainPosted_) return;
  drainPosted_ = true;
  asio::post(io_->context, [this] { runPosted(); });
}

void RunLoop::runPosted() {
  // Only the tasks posted before this turn run now: a task that posts another leaves it for a
  // later turn, as a phone's main queue does.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    batch.swap(posted_);
    drainPosted_ = false;
  }
  for (auto& task : batch) {
    if (task) task();
  }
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
    std::deque<std::function<void()>> posted;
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

RunLoop::Key RunLoop::schedule(const std::shared_ptr<Timer>& timer, double fireAt) {
  Key key{fireAt, nextSeq_++};
  timers_.emplace(key, timer);
  return key;
}

void RunLoop::unschedule(const Key& key) { timers_.erase(key); }

std::optional<double> RunLoop::nextOneShotDue() const {
  for (const auto& [key, timer] : timers_)
    if (!timer->repeats()) return key.first;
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

void RunLoop::waitIo(double seconds) {
  auto& io = io_->context;
  if (io.stopped()) io.restart();
  if (seconds <= 0) return;
  auto wait = std::chrono::duration<double>(std::min(seconds, 3600.0));
  // What else is ready runs in the drain() that follows every wait.
  io.run_one_for(std::chrono::duration_cast<std::chrono::nanoseconds>(wait));
}

void RunLoop::drain() {
  pollIo();
  while (fireOneDue(now())) pollIo();
}

void RunLoop::advance(double seconds) {
  if (!manual_) throw std::logic_error("RunLoop::advance needs the manual clock");
  const double target = now() + std::max(0.0, seconds);
  pollIo();
  for (;;) {
    auto next = nextFireTime();
    if (!next || *next > target) break;
    manual_->set(std::max(now(), *next));
    fireOneDue(now());
    pollIo();
  }
  manual_->set(target);
  drain();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  const double deadline = realNow() + timeoutSeconds;
  drain();
  while (!done()) {
    double remaining = deadline - realNow();
    if (remaining <= 0) return done();
    double wait = std::min(remaining, 0.05);
    if (!manual_) {
      if (auto next = nextFireTime()) wait = std::min(wait, std::max(0.0, *next - now()));
    }
    waitIo(wait);
    drain();
  }
  return true;
}

void RunLoop::run() {
  stopped_ = false;
  while (!stopped_) {
    double wait = 0.5;
    if (auto next = nextFireTime()) wait = std::min(wait, std::max(0.0, *next - now()));
    waitIo(wait);
    drain();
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
