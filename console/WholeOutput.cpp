#include "console/WholeOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/Signals.h"

namespace console {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
// How long a wait for the reader lasts before the console looks whether it is ending.
constexpr int kReaderWaitMillis = 250;

}  // namespace

bool writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (endRequested()) return false;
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
