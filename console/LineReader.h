#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace console {

// Lines typed into a descriptor (a terminal, a pipe, a file), read on the main run loop while
// it keeps running: timers and network replies go on while the player thinks. The descriptor is
// waited for without changing its flags (InputWatch), so the terminal or the pipe is left as it
// was found; a file is read as it is.
class LineReader {
 public:
  explicit LineReader(int fd);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next complete line (without its end), if one has come.
  std::optional<std::string> next();
  bool hasLine() const;
  // The input has ended and every line has been taken.
  bool atEnd() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace console
