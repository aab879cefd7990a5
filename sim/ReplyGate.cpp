#include "sim/ReplyGate.h"

#include <chrono>

namespace sim {

ReplyGate::ReplyGate(int count) : left_(count < 1 ? -1 : count) {}

void ReplyGate::pass() {
  std::unique_lock lock(mutex_);
  if (open_ || left_ == 0) return;
  if (left_ > 0) --left_;
  ++held_;
  changed_.notify_all();
  changed_.wait_for(lock, std::chrono::duration<double>(kLongestHoldSeconds),
                    [this] { return open_; });
  --held_;
  changed_.notify_all();
}

void ReplyGate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

std::size_t ReplyGate::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool ReplyGate::waitUntilHeld(std::size_t count, double seconds) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return held_ >= count; });
}

ReplyHold& ReplyHold::operator=(ReplyHold&& other) noexcept {
  if (this != &other) {
    release();
    gate_ = std::move(other.gate_);
  }
  return *this;
}

}  // namespace sim
