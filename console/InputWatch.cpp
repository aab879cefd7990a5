/*
 * Keeps the epoll set that Asio waits on in a State shared between the watch and each pending
 * callback, so a callback that runs after the watch is destroyed finds `gone` set and calls
 * nothing.
 */
#include "console/InputWatch.h"

#include <sys/epoll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>

#include "platform/foundation/RunLoop.h"

namespace console {

struct InputWatch::State {
  explicit State(int fd) : set(platform::RunLoop::main().io()) {
    struct stat info {};
    // A regular file gets no epoll set: `file` alone makes it usable, and each wait reports ready.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      file = true;
      return;
    }
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    asio::error_code error;
    // The comma operator runs assign first and then tests its error; on either failure the epoll
    // descriptor is closed and `set` stays closed, so usable() is false.
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0 || (set.assign(epoll, error), error)) {
      ::close(epoll);
      return;
    }
  }

  asio::posix::stream_descriptor set;
  bool file = false;
  bool gone = false;
};

InputWatch::InputWatch(int fd) : state_(std::make_shared<State>(fd)) {}

InputWatch::~InputWatch() {
  // Set before closing, because closing ends a pending async_wait with an error, and its callback
  // must not reach `ready`.
  state_->gone = true;
  asio::error_code ignored;
  state_->set.close(ignored);
}

bool InputWatch::usable() const { return state_->file || state_->set.is_open(); }

void InputWatch::wait(std::function<void(bool ok)> ready) {
  auto state = state_;
  auto call = [state, ready = std::move(ready)](const asio::error_code& error) {
    if (!state->gone) ready(!error);
  };
  // Posted rather than called directly, so `ready` runs on a later turn of the loop even when
  // there is nothing to wait on.
  if (state->file || !state->set.is_open()) {
    const asio::error_code error = state->file
                                       ? asio::error_code()
                                       : asio::error::make_error_code(asio::error::bad_descriptor);
    asio::post(platform::RunLoop::main().io(), [call, error] { call(error); });
    return;
  }
  state->set.async_wait(asio::posix::stream_descriptor::wait_read, call);
}

}  // namespace console
