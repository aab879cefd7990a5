/*
 * Wraps one POSIX TCP descriptor. open() resolves the host and tries each address with a
 * non-blocking connect bounded by what is left of the budget. wait() polls the descriptor for the
 * wanted events, and send() and receive() make single calls retried after signal interruptions.
 * close() resets the connection; open() calls it first and the destructor calls it last.
 */
#include "app/login/sso/CKKSock.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace varsk {

namespace {

int elapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - since)
                              .count());
}

struct AddressList {
  addrinfo* head = nullptr;
  ~AddressList() {
    if (head) freeaddrinfo(head);
  }
};

}  // namespace

CKKSock::CKKSock() : fd_(-1) {}

CKKSock::~CKKSock() { close(); }

bool CKKSock::open(const char* host, std::uint16_t port, int budgetMs) {
  close();
  if (!host) return false;
  auto start = std::chrono::steady_clock::now();
  char service[8];
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  AddressList addresses;
  if (getaddrinfo(host, service, &hints, &addresses.head) != 0) return false;
  for (addrinfo* a = addresses.head; a; a = a->ai_next) {
    // Each address gets only what the earlier ones left: with a budget of 3000 ms and a first
    // address that took 2500, the second has 500.
    int remaining = budgetMs - elapsedMs(start);
    if (remaining <= 0) return false;
    fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) continue;
    int flags = fcntl(fd_, F_GETFL, 0);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) {
      close();
      continue;
    }
    // A connect that completes at once needs no wait; any error other than EINPROGRESS closes this
    // descriptor and moves on to the next address.
    if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) return true;
    if (errno == EINPROGRESS && wait(remaining, kConnected) == kConnected) return true;
    close();
  }
  return false;
}

int CKKSock::wait(int ms, int events) const {
  if (fd_ < 0) return events & kConnected ? -1 : kFailed;
  pollfd p{};
  p.fd = fd_;
  if (events & (kReadable | kReadableAlt)) p.events |= POLLIN;
  if (events & (kWritable | kConnected)) p.events |= POLLOUT;
  int n;
  do {
    // A negative wait polls without blocking; a retry after a signal starts the full wait again.
    n = ::poll(&p, 1, ms < 0 ? 0 : ms);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return events & kConnected ? -1 : kFailed;
  if (n == 0) return 0;
  if (events & kConnected) {
    int error = 0;
    socklen_t size = sizeof error;
    // For a connect, the socket's pending error decides, since readiness to write alone does not
    // tell a refused connection from an established one.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return kFailed;
    return kConnected;
  }
  if (p.revents & POLLNVAL) return kFailed;
  // A closed or failed connection counts as readable and writable: the next transfer reports it.
  bool broken = (p.revents & (POLLERR | POLLHUP)) != 0;
  int ready = 0;
  // Only the bits the caller asked for come back, so a request for kReadableAlt is answered with
  // that bit.
  if ((p.revents & POLLIN) || broken) ready |= events & (kReadable | kReadableAlt);
  if ((p.revents & POLLOUT) || broken) ready |= events & kWritable;
  return ready;
}

ssize_t CKKSock::send(const void* bytes, std::size_t length) const {
  ssize_t n;
  do {
    // A peer that went away must fail the send, not raise SIGPIPE in the caller's process.
    n = ::send(fd_, bytes, length, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t CKKSock::receive(void* room, std::size_t length) const {
  ssize_t n;
  do {
    n = ::recv(fd_, room, length, 0);
  } while (n < 0 && errno == EINTR);
  return n;
}

void CKKSock::close() {
  if (fd_ < 0) return;
  // Linger on with zero time makes close discard unsent data and reset the connection instead of
  // closing it gracefully.
  linger off{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace varsk
