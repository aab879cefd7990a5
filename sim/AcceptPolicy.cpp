#include "sim/AcceptPolicy.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace sim {

namespace {
// Four TCP services share the process with its own files; each may take an eighth.
constexpr std::size_t kShareOfDescriptors = 8;
constexpr std::size_t kFewestConnections = 8;
}  // namespace

AcceptPolicy::AcceptPolicy(std::size_t wantedCap) : cap_(wantedCap) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    cap_ = std::min(
        cap_, std::max<std::size_t>(kFewestConnections, limit.rlim_cur / kShareOfDescriptors));
}

std::chrono::milliseconds AcceptPolicy::failed(int error) {
  if (error == ECONNABORTED || error == EINTR || error == EAGAIN || error == EWOULDBLOCK)
    return std::chrono::milliseconds(0);
  pause_ = pause_.count() == 0 ? kFirstPause : std::min(pause_ * 2, kLongestPause);
  return pause_;
}

}  // namespace sim
