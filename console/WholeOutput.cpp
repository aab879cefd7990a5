#include "console/WholeOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "console/Signals.h"

namespace console {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
// How long a wait for the reader lasts before the console looks whether it is ending.
constexpr int kReaderWaitMillis = 250;
// How often a write the reader does not take on a blocking descriptor is woken to look.
constexpr long kWakeNanos = 100'000'000;

// A write to a blocking descriptor whose reader takes nothing (a terminal held with Ctrl-S)
// waits in the kernel, and an ending signal that came just before it began would never wake
// it. So while such a write runs, a timer signals this thread now and then: the write returns
// what it wrote so far, and the loop looks again whether the console is ending.
class WriteWakeups {
 public:
  WriteWakeups() {
    static const bool handled = [] {
      struct sigaction action {};
      action.sa_handler = [](int) {};
      sigemptyset(&action.sa_mask);
      // No SA_RESTART: waking the write is the point.
      action.sa_flags = 0;
      return ::sigaction(signalNumber(), &action, nullptr) == 0;
    }();
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signalNumber();
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    made_ = handled && ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
  }
  ~WriteWakeups() {
    if (made_) ::timer_delete(timer_);
  }
  WriteWakeups(const WriteWakeups&) = delete;
  WriteWakeups& operator=(const WriteWakeups&) = delete;

  void set(bool on) {
    if (!made_) return;
    itimerspec every{};
    if (on) every.it_value.tv_nsec = every.it_interval.tv_nsec = kWakeNanos;
    ::timer_settime(timer_, 0, &every, nullptr);
  }

 private:
  static int signalNumber() { return SIGRTMIN; }
  timer_t timer_{};
  bool made_ = false;
};

// One write, woken now and then while it waits on a blocking descriptor.
ssize_t wokenWrite(int fd, std::string_view bytes) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK)) return ::write(fd, bytes.data(), bytes.size());
  thread_local WriteWakeups wakeups;
  wakeups.set(true);
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  const int error = errno;
  wakeups.set(false);
  errno = error;
  return n;
}

}  // namespace

bool writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // An ending console still writes what the reader takes at once, and waits for nothing.
    if (endRequested()) {
      pollfd writable{fd, POLLOUT, 0};
      if (::poll(&writable, 1, 0) <= 0 || !(writable.revents & POLLOUT)) return false;
    }
    const ssize_t n = wokenWrite(fd, bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (endRequested()) continue;
      pollfd writable{fd, POLLOUT, 0};
      if (errno != EINTR && ::poll(&writable, 1, kReaderWaitMillis) < 0 && errno != EINTR)
        return false;
      continue;
    }
    return false;
  }
  return true;
}

WholeOutput::Buffer::Buffer(int fd) : fd_(fd) { buffer_.reserve(kBufferBytes); }

WholeOutput::Buffer::int_type WholeOutput::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return flushBuffer() ? 0 : c;
  buffer_.push_back(traits_type::to_char_type(c));
  if (buffer_.size() >= kBufferBytes && !flushBuffer()) return traits_type::eof();
  return c;
}

int WholeOutput::Buffer::sync() { return flushBuffer() ? 0 : -1; }

bool WholeOutput::Buffer::flushBuffer() {
  const bool ok = writeWhole(fd_, buffer_);
  buffer_.clear();
  return ok;
}

WholeOutput::WholeOutput(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

WholeOutput::~WholeOutput() { buffer_.pubsync(); }

FILE* openWholeOutput(int fd) {
  const int copy = ::dup(fd);
  if (copy < 0) return nullptr;
  cookie_io_functions_t functions{};
  functions.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
    const int to = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    // A failed write is said as none at all, so stdio keeps no half of it.
    return writeWhole(to, {data, size}) ? static_cast<ssize_t>(size) : -1;
  };
  functions.close = [](void* cookie) {
    return ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)));
  };
  FILE* stream =
      ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(copy)), "w", functions);
  if (!stream) ::close(copy);
  return stream;
}

}  // namespace console
