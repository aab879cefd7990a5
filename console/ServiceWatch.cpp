/*
 * Watches whether a host and port still accept TCP connections. check limits probes to one per
 * kCheckSeconds of the caller's clock. At the first refusal it returns a notice once and sets
 * gone_, after which it returns empty without probing.
 */
#include "console/ServiceWatch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace console {

namespace {
// Loopback answers a connect at once; a busy machine may take a moment, which is no refusal.
constexpr int kConnectMillis = 200;
}  // namespace

ServiceWatch::ServiceWatch(std::string host, std::uint16_t port)
    : host_(std::move(host)), port_(port) {}

std::string ServiceWatch::check(double now) {
  // The first call always probes, since checkedAt_ starts empty; with calls at 10.0 and 10.4, the
  // second returns empty without connecting.
  if (gone_ || (checkedAt_ && now - *checkedAt_ < kCheckSeconds)) return {};
  checkedAt_ = now;
  if (!refused()) return {};
  gone_ = true;
  return "~ the simulated services stopped: nothing answers on " + host_ + ":" +
         std::to_string(port_) +
         " any more, so whatever the app asks of them fails from now on (quit, and start them "
         "again)\n";
}

bool ServiceWatch::refused() const {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  // A host that is not an IPv4 literal, or a socket that cannot be made, counts as answering.
  if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int error = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd ready{fd, POLLOUT, 0};
      // A connect still pending after kConnectMillis leaves error at 0, so only ECONNREFUSED,
      // whether immediate or read from SO_ERROR, counts as refusal.
      error = 0;
      if (::poll(&ready, 1, kConnectMillis) == 1) {
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      }
    }
  }
  ::close(fd);
  return error == ECONNREFUSED;
}

}  // namespace console
