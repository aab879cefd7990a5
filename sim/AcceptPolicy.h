#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "sim/ConnectionRoster.h"

namespace sim {

// What a server's accept loop does when accepting fails and when clients flood it.
//
// Out of descriptors (or kernel memory) the listening socket stays readable while every
// accept fails, so trying again at once only spins; the loop waits instead, longer while the
// failures go on. And each service holds a bounded number of connections, so that a flood on
// one leaves the process descriptors for the others to answer with; at the bound, the
// connection that has waited longest on its client makes room for the new one (see
// ConnectionRoster). The first failure, the first shed and the first refused connection of a
// run go to the log, under the service's name.
class AcceptPolicy {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{10};
  static constexpr std::chrono::milliseconds kLongestPause{1000};
  // How long a server whose connections end on threads of their own waits for sheds in
  // progress before it turns a new connection away: a burst of clients can outrun them.
  static constexpr std::chrono::milliseconds kShedPatience{250};

  // `wantedCap`: the connections the service holds at once, at most; an eighth of the
  // descriptors the process may open when that is fewer. `service` begins its log lines.
  explicit AcceptPolicy(std::size_t wantedCap, std::string service = "server");

  std::size_t cap() const { return cap_; }
  // Whether one more connection may be kept beside `open` ones, once the longest waiting one
  // of `roster` was shed at the bound (waiting up to `patience` for sheds in progress to end);
  // else it is closed at once.
  bool admits(std::size_t open, ConnectionRoster& roster,
              std::chrono::milliseconds patience = std::chrono::milliseconds(0));

  // After an accept failed with `error` (an errno value): how long to wait before the next.
  // A connection the client gave up before it was taken costs nothing: no wait.
  std::chrono::milliseconds failed(int error);
  void succeeded() { pause_ = std::chrono::milliseconds(0); }

 private:
  std::size_t cap_;
  std::string service_;
  std::chrono::milliseconds pause_{0};
  bool refusing_ = false;  // since the last refused connection, none was admitted
  bool shedding_ = false;  // since the last shed, none was admitted below the bound
};

// Whether the process cannot open one more descriptor now: out of its own, or the system out
// of them. A file it then fails to read is there all the same.
bool outOfDescriptors();

}  // namespace sim
