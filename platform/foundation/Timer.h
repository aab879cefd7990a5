#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

class RunLoop;

// A timer on the main run loop. The loop keeps a scheduled timer alive until it is
// invalidated (or, when it does not repeat, until it has fired).
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback);

  // Runs the callback now. A repeating timer keeps its schedule; a one-shot timer is done.
  void fire();
  void invalidate();
  bool isValid() const { return valid_; }
  bool repeats() const { return repeats_; }
  double interval() const { return interval_; }
  double fireDate() const { return fireAt_; }
  // Due work the player never waits on (a check of a file in the background): waiting for the
  // app to settle passes the timer by (RunLoop::nextOneShotDue).
  void setHousekeeping(bool housekeeping) { housekeeping_ = housekeeping; }
  bool housekeeping() const { return housekeeping_; }

  Timer(double interval, bool repeats, Callback callback);

 private:
  friend class RunLoop;
  void fireFromLoop(double now);

  double interval_;
  bool repeats_;
  Callback callback_;
  bool valid_ = true;
  bool housekeeping_ = false;
  double fireAt_ = 0;
  std::optional<std::pair<double, std::uint64_t>> key_;
  RunLoop* loop_ = nullptr;
};

// A timer its holder owns, as a screen holds its subscriptions: invalidated when the holder
// resets it, assigns another over it or goes. Move-only.
class ScopedTimer {
 public:
  ScopedTimer() = default;
  explicit ScopedTimer(std::shared_ptr<Timer> timer) : timer_(std::move(timer)) {}
  ScopedTimer(ScopedTimer&& other) noexcept : timer_(std::move(other.timer_)) {}
  ScopedTimer& operator=(ScopedTimer&& other) noexcept {
    if (this != &other) {
      reset();
      timer_ = std::move(other.timer_);
    }
    return *this;
  }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;
  ~ScopedTimer() { reset(); }

  static ScopedTimer scheduled(double interval, bool repeats, Timer::Callback callback) {
    return ScopedTimer(Timer::scheduled(interval, repeats, std::move(callback)));
  }

  void reset() {
    if (auto timer = std::move(timer_)) timer->invalidate();
  }
  Timer* get() const { return timer_.get(); }
  Timer* operator->() const { return timer_.get(); }
  const std::shared_ptr<Timer>& shared() const { return timer_; }
  // Scheduled and not yet invalidated.
  bool isValid() const { return timer_ && timer_->isValid(); }

 private:
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform
