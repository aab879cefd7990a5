#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace varsk {

// One non-blocking TCP socket of the login client with bounded waits. The client blocks its
// caller, so the waits are plain polls on the one descriptor.
class CKKSock {
 public:
  // Events for wait(): the wanted set, and what comes back.
  enum Event {
    kReadable = 1,
    kWritable = 2,
    kConnected = 4,
    kReadableAlt = 8,  // readable, reported as 8
    kFailed = 16
  };

  CKKSock();
  virtual ~CKKSock();
  CKKSock(const CKKSock&) = delete;
  CKKSock& operator=(const CKKSock&) = delete;

  // Closes any open socket, resolves the host (resolution is not bounded by the budget), and
  // connects within `budgetMs`, trying the resolved addresses in order.
  bool open(const char* host, std::uint16_t port, int budgetMs);
  // Waits up to `ms` for the wanted events. 0 on time-out; for kConnected: kConnected when the
  // connection stands, kFailed when it does not, -1 when the wait fails; otherwise the ready
  // bits among kReadable/kReadableAlt and kWritable, or kFailed when the socket is closed,
  // the wait fails or the socket reports an error.
  int wait(int ms, int events) const;
  // One send or receive, repeated while a signal interrupts it. Receive gives 0 when the peer
  // closed; both give a negative value on error.
  ssize_t send(const void* bytes, std::size_t length) const;
  ssize_t receive(void* room, std::size_t length) const;
  // Resets the connection at once (linger 0) and forgets the descriptor.
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace varsk
