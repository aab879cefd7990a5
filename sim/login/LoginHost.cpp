#include "sim/login/LoginHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/Log.h"
#include "shared/PasswordDigest.h"
#include "shared/SsoSettings.h"

namespace sim {

std::unique_ptr<LoginHost> LoginHost::start(std::uint16_t port,
                                            const std::filesystem::path& dataDir,
                                            Tickets& tickets) {
  auto accounts = SimAccounts::load(dataDir);
  if (!accounts) return nullptr;
  auto& config = varsk::Config::shared();
  LoginSession::Secrets secrets{varsk::ssoAnswerAddend(), config.string(varsk::kPasswordSalt1),
                                config.string(varsk::kPasswordSalt2)};
  auto host = std::make_unique<LoginHost>(std::move(*accounts), tickets, std::move(secrets));
  if (!host->listen(port)) return nullptr;
  return host;
}

LoginHost::LoginHost(SimAccounts accounts, Tickets& tickets, LoginSession::Secrets secrets)
    : accounts_(std::make_shared<LoginAccounts>(std::move(accounts))),
      tickets_(tickets),
      secrets_(std::move(secrets)) {}

LoginHost::~LoginHost() { stop(); }

bool LoginHost::listen(std::uint16_t port) {
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (stopFd_ < 0 || listenFd_ < 0) {
    platform::log("LoginHost: no socket");
    return false;
  }
  int on = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A long backlog: many clients connecting at once are taken in (or shed) in turn, rather than
  // dropped and left to try again a second or more later.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, SOMAXCONN) != 0) {
    platform::log("LoginHost: cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                  std::strerror(errno));
    return false;
  }
  socklen_t size = sizeof address;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return true;
}

void LoginHost::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  if (stopFd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(stopFd_, &one, sizeof one);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.thread.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
  listenFd_ = stopFd_ = -1;
}

void LoginHost::setFaults(LoginFaults faults) {
  std::lock_guard lock(mutex_);
  faults_ = std::move(faults);
}

void LoginHost::setDeadlines(LoginSession::Deadlines deadlines) {
  std::lock_guard lock(mutex_);
  deadlines_ = deadlines;
}

void LoginHost::reapFinished() {
  std::lock_guard lock(mutex_);
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void LoginHost::acceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    int n = ::poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (p[1].revents & POLLIN)) return;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      const auto pause = acceptPolicy_.failed(errno);
      ++failedAccepts_;
      if (pause.count() == 0) continue;
      // The wait watches the stop alone, so that stopping still ends it.
      pollfd stop{stopFd_, POLLIN, 0};
      if (::poll(&stop, 1, static_cast<int>(pause.count())) > 0) return;
      continue;
    }
    acceptPolicy_.succeeded();
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    reapFinished();
    std::lock_guard lock(mutex_);
    if (!acceptPolicy_.admits(workers_.size(), roster_, AcceptPolicy::kShedPatience)) {
      ::close(fd);
      continue;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto session =
        std::make_shared<LoginSession>(fd, stopFd_, roster_.enter(fd), deadlines_, *accounts_,
                                       tickets_, journal_, faults_, secrets_);
    workers_.push_back(Worker{std::thread([session, done] {
                                session->serve();
                                done->store(true);
                              }),
                              done});
  }
}

}  // namespace sim
