#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace sim {

// Replies a test holds back: a request that reaches a closed gate waits on the server's thread
// until the test opens it, so the test, not a delay in real time, decides which of two replies
// comes first. Thread-safe.
class ReplyGate {
 public:
  // A held request goes on by itself after this long, so that a test that forgot its gate
  // cannot keep the server from stopping.
  static constexpr double kLongestHoldSeconds = 60;

  // Holds the next `count` requests; a count below 1 holds every request until opened.
  explicit ReplyGate(int count);

  // Called by the server for a request: waits while the gate holds it.
  void pass();
  // Lets the held requests and every later one go on.
  void open();
  // Requests waiting at the gate now.
  std::size_t held() const;
  // Blocks until `count` requests wait at the gate; false when `seconds` pass first. For a
  // caller whose requests go out on a thread of their own, not from the waiting one.
  bool waitUntilHeld(std::size_t count, double seconds);

 private:
  mutable std::mutex mutex_;
  // Told when the gate opens and when a request arrives or leaves.
  std::condition_variable changed_;
  int left_;  // requests still to hold; negative: all of them
  bool open_ = false;
  std::size_t held_ = 0;
};

// A test's hold on replies: opens its gate when released or when it goes.
//
//   auto news = sim.service().hold("GetNewsListByPage");
//   ... ASSERT_TRUE(waitUntil([&] { return news.held() == 1; }));
//   news.release();
class ReplyHold {
 public:
  ReplyHold() = default;
  explicit ReplyHold(std::shared_ptr<ReplyGate> gate) : gate_(std::move(gate)) {}
  ReplyHold(ReplyHold&&) noexcept = default;
  ReplyHold& operator=(ReplyHold&& other) noexcept;
  ReplyHold(const ReplyHold&) = delete;
  ReplyHold& operator=(const ReplyHold&) = delete;
  ~ReplyHold() { release(); }

  std::size_t held() const { return gate_ ? gate_->held() : 0; }
  bool waitUntilHeld(std::size_t count, double seconds = 10) {
    return gate_ && gate_->waitUntilHeld(count, seconds);
  }
  void release() {
    if (gate_) gate_->open();
  }

 private:
  std::shared_ptr<ReplyGate> gate_;
};

}  // namespace sim
