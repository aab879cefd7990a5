#pragma once

#include <functional>
#include <memory>

namespace console {

// Says on the main run loop when a descriptor has input (or has ended), without changing the
// descriptor's file status flags: Asio makes whatever it waits on non-blocking, and a terminal
// or a pipe handed to the console shares its flags with the shell and every program after it.
// So the descriptor is watched through an epoll set of the console's own, and only that set is
// what Asio waits on. A regular file cannot be watched; it is always ready.
class InputWatch {
 public:
  explicit InputWatch(int fd);
  ~InputWatch();
  InputWatch(const InputWatch&) = delete;
  InputWatch& operator=(const InputWatch&) = delete;

  // False when the descriptor can be neither watched nor read as a file.
  bool usable() const;
  // Calls `ready` once, on a later turn of the loop, when input is there; with false when the
  // watch failed. Never after the watch is gone.
  void wait(std::function<void(bool ok)> ready);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace console
