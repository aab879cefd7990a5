#include "console/LineReader.h"

#include <unistd.h>

#include <cerrno>

#include <asio/posix/stream_descriptor.hpp>

#include "platform/foundation/RunLoop.h"

namespace console {

struct LineReader::State : std::enable_shared_from_this<State> {
  explicit State(int fd) : descriptor(platform::RunLoop::main().io()) {
    // A copy, so that closing it leaves the caller's descriptor open.
    int copy = ::dup(fd);
    if (copy < 0) return;
    asio::error_code error;
    descriptor.assign(copy, error);
    if (error) ::close(copy);
  }

  asio::posix::stream_descriptor descriptor;
  std::string partial;
  std::deque<std::string> lines;
  bool ended = false;
  bool closed = false;

  void waitForInput() {
    descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
                          [self = shared_from_this()](const asio::error_code& error) {
                            if (self->closed) return;
                            if (error == asio::error::operation_not_supported) {
                              // A file: reading never blocks, so read it to its end now.
                              while (!self->ended) self->readOnce();
                              return;
                            }
                            if (error) {
                              self->end();
                              return;
                            }
                            self->readOnce();
                            if (!self->ended) self->waitForInput();
                          });
  }

  // One read of what is there; a readable descriptor answers at once.
  void readOnce() {
    char buffer[4096];
    ssize_t n;
    do {
      n = ::read(descriptor.native_handle(), buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      end();
      return;
    }
    partial.append(buffer, static_cast<std::size_t>(n));
    for (auto nl = partial.find('\n'); nl != std::string::npos; nl = partial.find('\n')) {
      std::string line = partial.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      partial.erase(0, nl + 1);
    }
  }

  void end() {
    if (ended) return;
    ended = true;
    if (!partial.empty()) lines.push_back(std::exchange(partial, std::string()));
  }
};

LineReader::LineReader(int fd) : state_(std::make_shared<State>(fd)) {
  if (!state_->descriptor.is_open()) {
    state_->ended = true;
    return;
  }
  state_->waitForInput();
}

LineReader::~LineReader() {
  state_->closed = true;
  asio::error_code ignored;
  state_->descriptor.close(ignored);
}

std::optional<std::string> LineReader::next() {
  if (state_->lines.empty()) return std::nullopt;
  std::string line = std::move(state_->lines.front());
  state_->lines.pop_front();
  return line;
}

bool LineReader::hasLine() const { return !state_->lines.empty(); }

bool LineReader::atEnd() const { return state_->ended && state_->lines.empty(); }

}  // namespace console
