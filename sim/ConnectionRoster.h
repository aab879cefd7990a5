#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>

namespace sim {

// A deadline's length, as settings give it, on the clock the servers' deadlines use.
inline std::chrono::steady_clock::duration realSeconds(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

// The connections a server holds, each with how long it has waited on its client: for the
// first byte of a request, or for the rest of one. When the server holds as many as it may, the
// one that has waited longest is shut down to make room for a new one, so that no number of
// idle or slow clients keeps a player out. A connection the server is working for (a whole
// request being answered, a player logged in) is never shed. Safe from any thread.
class ConnectionRoster {
 public:
  using Clock = std::chrono::steady_clock;

  // Sheds in progress at most: connections shut down whose owner has not ended them yet. They
  // still hold their descriptors, so beyond these a new shed waits for one to end.
  static constexpr std::size_t kMostShedding = 32;

 private:
  struct Entry {
    int fd;
    Clock::time_point since;
    bool busy = false;
    bool shed = false;
  };

 public:
  // A connection's entry, for as long as it lives. The owner leaves the roster before it closes
  // the descriptor, so that a shed never reaches a descriptor number used again.
  class Place {
   public:
    Place() = default;
    Place(Place&& other) noexcept;
    Place& operator=(Place&& other) noexcept;
    ~Place() { leave(); }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // Waits on the client from now on.
    void waiting();
    // Works for the client: not shed until it waits again.
    void busy();
    // Whether the roster shut the connection down to make room.
    bool shed() const;
    void leave();

   private:
    friend class ConnectionRoster;
    Place(ConnectionRoster* roster, std::list<Entry>::iterator entry)
        : roster_(roster), entry_(entry) {}
    ConnectionRoster* roster_ = nullptr;
    std::list<Entry>::iterator entry_{};
  };

  ConnectionRoster() = default;
  ConnectionRoster(const ConnectionRoster&) = delete;
  ConnectionRoster& operator=(const ConnectionRoster&) = delete;

  // A new connection on `fd`, waiting since `since` (when it was accepted).
  Place enter(int fd, Clock::time_point since = Clock::now());
  // Shuts down (both ways) the connection that has waited longest; while kMostShedding are
  // still on their way out, first waits up to `patience` for one to end. False when none could
  // be shed.
  bool shedLongestWaiting(std::chrono::milliseconds patience = std::chrono::milliseconds(0));
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable left_;
  std::list<Entry> entries_;
};

}  // namespace sim
