/*
 * Decides, for each connection a service accepts, whether to keep it, to make room by shedding a
 * waiting one, or to close it, and how long the accept loop rests after a failed accept. The
 * constructor fixes the cap once, from the wanted cap and the descriptor limit. admits and failed
 * each write a log line only when a run of refusals, sheds or failures begins. An admission below
 * the cap ends both runs, and succeeded resets the pause.
 */
#include "sim/AcceptPolicy.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/foundation/Log.h"

namespace sim {

namespace {
// Four TCP services share the process with its own files; each may take an eighth.
constexpr std::size_t kShareOfDescriptors = 8;
// The cap never falls below this: a descriptor limit of 40 would give 40 / 8 = 5, which is raised
// to 8.
constexpr std::size_t kFewestConnections = 8;
}  // namespace

AcceptPolicy::AcceptPolicy(std::size_t wantedCap, std::string service)
    : cap_(wantedCap), service_(std::move(service)) {
  rlimit limit{};
  // With a limit of 1024 the share is 128, so a wanted cap of 200 becomes 128. A failed getrlimit
  // or an unlimited limit leaves the wanted cap as it is.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    cap_ = std::min(
        cap_, std::max<std::size_t>(kFewestConnections, limit.rlim_cur / kShareOfDescriptors));
}

bool AcceptPolicy::admits(std::size_t open, ConnectionRoster& roster,
                          std::chrono::milliseconds patience) {
  if (open < cap_) {
    refusing_ = shedding_ = false;
    return true;
  }
  if (roster.shedLongestWaiting(patience)) {
    if (!shedding_)
      platform::log(service_ + ": " + std::to_string(open) +
                    " connections open, the most it holds; the one waiting longest on its "
                    "client makes room for each new one");
    shedding_ = true;
    refusing_ = false;
    return true;
  }
  if (!refusing_)
    platform::log(service_ + ": " + std::to_string(open) +
                  " connections open, the most it holds; new ones are closed at once");
  refusing_ = true;
  return false;
}

std::chrono::milliseconds AcceptPolicy::failed(int error) {
  if (error == ECONNABORTED || error == EINTR || error == EAGAIN || error == EWOULDBLOCK)
    return std::chrono::milliseconds(0);
  // The pause doubles on each failure and stops at the ceiling: 10, 20, 40, … 640, then 1000 from
  // there on. It comes back to kFirstPause only after a reset, so the log line marks the start of
  // a run.
  pause_ = pause_.count() == 0 ? kFirstPause : std::min(pause_ * 2, kLongestPause);
  if (pause_ == kFirstPause)
    platform::log(service_ + ": accepting failed (" + std::strerror(error) +
                  "); trying again shortly");
  return pause_;
}

// Probes by opening /dev/null. Only EMFILE and ENFILE count as running out; any other error gives
// false.
bool outOfDescriptors() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == EMFILE || errno == ENFILE;
}

}  // namespace sim
