/*
 * Reads lines through a State held by a shared pointer. Callbacks keep only a weak pointer to it,
 * so destroying the LineReader stops the chain of waits. Each ready wait leads to one read, whose
 * bytes are cut into lines queued for next(). The next wait is armed until the input ends or
 * fails.
 */
#include "console/LineReader.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/InputWatch.h"

namespace console {

struct LineReader::State : std::enable_shared_from_this<State> {
  // A copy, so that closing it leaves the caller's descriptor open.
  explicit State(int fd) : fd(::dup(fd)), watch(this->fd) {}
  ~State() {
    if (fd >= 0) ::close(fd);
  }

  int fd;
  InputWatch watch;
  std::string partial;
  std::deque<std::string> lines;
  bool ended = false;

  void waitForInput() {
    // Once the LineReader is gone, the State is freed, lock() yields null and nothing more is
    // read.
    watch.wait([self = weak_from_this()](bool ok) {
      auto state = self.lock();
      if (!state) return;
      if (!ok) {
        state->end();
        return;
      }
      state->readOnce();
      // Re-armed after each read, so only one wait is pending at a time.
      if (!state->ended) state->waitForInput();
    });
  }

  // One read of what is there: the descriptor was ready, so it answers at once.
  void readOnce() {
    char buffer[4096];
    ssize_t n;
    do {
      n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    // Zero (end of input) and an error both end the input.
    if (n <= 0) {
      end();
      return;
    }
    partial.append(buffer, static_cast<std::size_t>(n));
    // For example, partial "ab\r\ncd" queues "ab" and keeps "cd" until a newline or the end comes.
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
    // A last line without a newline is still delivered when the input ends.
    if (!partial.empty()) lines.push_back(std::exchange(partial, std::string()));
  }
};

LineReader::LineReader(int fd) : state_(std::make_shared<State>(fd)) {
  // A failed dup or an unwatchable descriptor makes atEnd() true at once, with no lines.
  if (state_->fd < 0 || !state_->watch.usable()) {
    state_->ended = true;
    return;
  }
  state_->waitForInput();
}

LineReader::~LineReader() = default;

std::optional<std::string> LineReader::next() {
  if (state_->lines.empty()) return std::nullopt;
  std::string line = std::move(state_->lines.front());
  state_->lines.pop_front();
  return line;
}

bool LineReader::hasLine() const { return !state_->lines.empty(); }

bool LineReader::atEnd() const { return state_->ended && state_->lines.empty(); }

}  // namespace console
