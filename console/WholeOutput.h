#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace console {

// Writes all of `bytes` however slowly the descriptor's reader takes them: a write it cannot
// take at once (a terminal stopped with Ctrl-S, a reader that pauses, a descriptor some other
// program left non-blocking) waits until it can, and the descriptor's flags stay as they are.
// False only when the descriptor is gone or the console is ending (SIGTERM, SIGHUP) while the
// reader takes nothing.
bool writeWhole(int fd, std::string_view bytes);

// An output stream over a descriptor that writes through writeWhole, kept until a flush or a
// full buffer: the console's standard output.
class WholeOutput : public std::ostream {
 public:
  explicit WholeOutput(int fd);
  ~WholeOutput() override;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(int fd);

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    bool flushBuffer();
    int fd_;
    std::string buffer_;
  };
  Buffer buffer_;
};

// A stdio stream that writes through writeWhole to its own copy of `fd` (closed with the
// stream): for what readline draws.
FILE* openWholeOutput(int fd);

}  // namespace console
