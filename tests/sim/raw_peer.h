#pragma once

// A client that writes raw bytes at a server of the sim, and what comes back, for tests of how
// the sim takes clients that break the rules, idle or crawl.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace rawpeer {

inline int connectRaw(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  return fd;
}

inline bool sendAllRaw(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// The status of an HTTP reply that begins with `reply`; 0 for anything else.
inline int statusOf(const std::string& reply) {
  return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : 0;
}

// What arrives on `fd` within `ms`: the reply's status, 0 once the server closed without one,
// -1 while nothing came.
inline int replyWithin(int fd, int ms) {
  pollfd readable{fd, POLLIN, 0};
  if (::poll(&readable, 1, ms) <= 0) return -1;
  char buffer[512];
  const ssize_t got = ::recv(fd, buffer, sizeof buffer - 1, 0);
  return got <= 0 ? 0 : statusOf(std::string(buffer, static_cast<std::size_t>(got)));
}

// One whole reply read from a kept-alive connection, its body by its length, leaving what
// follows: its status, 0 when the connection closed first.
inline int keptReply(int fd) {
  std::string reply;
  char buffer[4096];
  for (;;) {
    const auto headEnd = reply.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      // As the server writes it.
      const auto field = reply.find("\r\nContent-Length: ");
      const std::size_t length = field == std::string::npos || field > headEnd
                                     ? 0
                                     : std::strtoul(reply.c_str() + field + 18, nullptr, 10);
      if (reply.size() >= headEnd + 4 + length) return statusOf(reply);
    }
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return 0;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
}

// Pieces of a timed exchange: when to send them, in ms after the connection opened, and what.
using Pieces = std::vector<std::pair<int, std::string>>;

// How long a test waits for a server to answer or close what it should have long before: only
// a server that never does lasts this long, however a busy machine runs the test.
inline constexpr int kHangGuardMs = 20000;

// A byte every 150 ms from `fromMs` on, for as long as the connection lasts: well within any
// read time-out, so that only a deadline ends it.
inline Pieces trickle(int fromMs) {
  Pieces bytes;
  for (int at = fromMs; at < kHangGuardMs; at += 150) bytes.emplace_back(at, "a");
  return bytes;
}

// `first`, then `rest`.
inline Pieces then(Pieces first, const Pieces& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// Bytes sent at their time after the connection opened, from a thread of its own, until the
// server answers or closes; its status (0 for a close without one, -1 when neither came within
// kHangGuardMs) and when it came, in seconds.
struct Timed {
  int status = -1;
  double seconds = 0;
};
inline Timed timedExchange(std::uint16_t port, Pieces pieces) {
  const int fd = connectRaw(port);
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> over{false};
  std::thread sender([&] {
    for (const auto& [atMs, bytes] : pieces) {
      while (!over && std::chrono::steady_clock::now() < start + std::chrono::milliseconds(atMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (over || !sendAllRaw(fd, bytes)) return;
    }
  });
  Timed timed;
  timed.status = replyWithin(fd, kHangGuardMs);
  timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  over = true;
  sender.join();
  ::close(fd);
  return timed;
}

}  // namespace rawpeer
