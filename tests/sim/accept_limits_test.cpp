// The TCP services out of file descriptors and under a flood of idle connections.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "shared/Base64.h"
#include "shared/im/IMFrameBuilder.h"
#include "sim/AcceptPolicy.h"
#include "sim/HttpServer.h"
#include "sim/StaticHost.h"
#include "sim/im/ImServer.h"
#include "sim/login/LoginHost.h"
#include "tests/sim/raw_peer.h"
#include "tests/support/SandboxTest.h"

namespace {

using namespace std::chrono_literals;

// The process may open at most `soft` descriptors until the object goes.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

sockaddr_in loopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Until `done` holds; false only past the hang guard, which a working service never reaches.
bool waitUpTo(const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::milliseconds(rawpeer::kHangGuardMs)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// How many of an accept loop's growing pauses, 10, 20, 40 ... ms up to the longest, fit in
// `elapsed`.
std::size_t pausesWithin(std::chrono::steady_clock::duration elapsed) {
  std::size_t pauses = 0;
  auto pause = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      sim::AcceptPolicy::kFirstPause);
  for (auto spent = pause; spent <= elapsed; spent += pause, ++pauses)
    pause =
        std::min<std::chrono::steady_clock::duration>(2 * pause, sim::AcceptPolicy::kLongestPause);
  return pauses;
}

// The descriptors the process holds (the count's own among them).
std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// One TCP service as these tests see it.
struct TcpService {
  std::uint16_t port;
  std::function<std::size_t()> failedAccepts;
  std::function<std::size_t()> served;  // connections taken in and served
  std::size_t cap;
  std::shared_ptr<void> keep;
};

struct ServiceKind {
  const char* name;
  std::function<TcpService()> start;
};

const std::vector<ServiceKind>& serviceKinds() {
  static const std::vector<ServiceKind> kinds{
      {"IM server",
       [] {
         std::shared_ptr<sim::ImServer> server =
             sim::ImServer::start(0, sim::SimAccounts::defaultDataDir());
         return TcpService{server->port(), [server] { return server->failedAccepts(); },
                           [server] { return server->acceptedConnections(); },
                           sim::AcceptPolicy(sim::ImServer::kMaxConnections).cap(), server};
       }},
      {"login host",
       [] {
         std::shared_ptr<sim::LoginHost> host =
             sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir());
         return TcpService{host->port(), [host] { return host->failedAccepts(); },
                           [host] { return host->journal().connections(); },
                           sim::AcceptPolicy(sim::LoginHost::kMaxConnections).cap(), host};
       }},
  };
  return kinds;
}

// A connection to the port, open.
int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = loopbackAddress(port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  return fd;
}

class AcceptLimitsTest : public testsupport::SandboxTest {};

TEST_F(AcceptLimitsTest, OutOfDescriptorsAServiceWaitsThenTakesTheConnection) {
  DescriptorLimit limit(256);
  for (const auto& kind : serviceKinds()) {
    SCOPED_TRACE(kind.name);
    TcpService service = kind.start();
    // One connection taken first, while descriptors are there: the service's thread is running
    // (and a sanitizer, which needs a descriptor to look at memory, has looked once). The
    // service closes its end on a thread of its own: once it has, no descriptor comes free
    // while the process is out of them.
    const std::size_t held = openDescriptors();
    ::close(connectTo(service.port));
    ASSERT_TRUE(waitUpTo([&] { return service.served() == 1; }));
    ASSERT_TRUE(waitUpTo([&] { return openDescriptors() == held; }));
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
    // The kernel completes the connection; the service cannot take it.
    const sockaddr_in address = loopbackAddress(service.port);
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(waitUpTo([&] { return service.failedAccepts() > 2; }));
    // Waits of 10, 20, 40 ... ms up to a second: a try for each wait, where trying again at
    // once makes thousands, however long a busy machine let pass.
    const std::size_t tries = service.failedAccepts();
    EXPECT_LE(tries, pausesWithin(std::chrono::steady_clock::now() - before) + 1);

    for (int fd : fillers) ::close(fd);
    EXPECT_TRUE(waitUpTo([&] { return service.served() == 2; }));
    ::close(client);
  }
}

// Out of descriptors a file that is there cannot be read for a moment: 503, to be asked again,
// not 404, which tells the client it is gone.
TEST_F(AcceptLimitsTest, OutOfDescriptorsAFileThatIsThereIs503AndAMissingOne404) {
  sim::StaticHost host;
  ASSERT_TRUE(host.start(0, sim::SimAccounts::defaultDataDir()));
  httplib::Client client(host.server().baseUrl());
  client.set_keep_alive(true);
  ASSERT_EQ(client.Get("/index.html")->status, 200);
  int there = 0, missing = 0;
  std::string retryAfter;
  {
    DescriptorLimit limit(256);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
    // On the connection kept alive: the server needs no descriptor to take the requests.
    if (auto reply = client.Get("/index.html")) {
      there = reply->status;
      retryAfter = reply->get_header_value("Retry-After");
    }
    if (auto reply = client.Get("/no-such-page.html")) missing = reply->status;
    for (int fd : fillers) ::close(fd);
  }
  EXPECT_EQ(there, 503);
  EXPECT_EQ(retryAfter, "1");
  EXPECT_EQ(missing, 404);
  EXPECT_EQ(client.Get("/index.html")->status, 200);
}

// Whether the server closed the connection: its end reads as the end of the stream.
int closedOf(const std::vector<int>& fds) {
  int closed = 0;
  for (int fd : fds) {
    char byte;
    if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) ++closed;
  }
  return closed;
}

// Whether bytes come on `fd` before the hang guard, an answer rather than the end of the
// stream; they are read, so that a close after them shows.
bool answered(int fd) {
  pollfd readable{fd, POLLIN, 0};
  char buffer[4096];
  if (::poll(&readable, 1, rawpeer::kHangGuardMs) <= 0 ||
      ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
    return false;
  while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
  return true;
}

// A request the HTTP server works for until the test lets it answer.
struct HeldRequest {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  bool released = false;
  void release() {
    if (!std::exchange(released, true)) gate.set_value();
  }
};

// A service and the connections it works for (a request answered, a player logged in), which
// `served` tells were served to the end. Clients may idle a minute: only a shed closes them here.
struct BusyService {
  std::uint16_t port;
  std::size_t cap;
  std::string firstBytes;  // of a request, begun
  std::size_t working;
  // Done to each idle connection as it comes, so that the service holds it before the next.
  std::function<void(int fd)> taken;
  // Whether the service took every connection so far, `newest` the last of them.
  std::function<bool(int newest)> tookAll;
  std::function<bool()> served;
  std::shared_ptr<void> keep;
};

// At its bound a service makes room for each new connection by closing the one that has waited
// longest on its client, never one it works for (a request being answered, a player logged in):
// the newest client, a player's, gets in and stays however many sit idle before it.
TEST_F(AcceptLimitsTest, AtTheBoundTheLongestWaitingMakesRoomAndNoneBeingServed) {
  DescriptorLimit limit(160);
  const std::vector<std::pair<const char*, std::function<BusyService()>>> kinds{
      {"HTTP server",
       [] {
         auto server = std::make_shared<sim::HttpServer>();
         server->setDeadlines(
             {.idleSeconds = 60, .headSeconds = 60, .bodySeconds = 60, .silenceSeconds = 60});
         EXPECT_TRUE(server->start(0));
         auto held = std::make_shared<HeldRequest>();
         server->route("GET", "/slow", [opened = held->opened](const sim::HttpRequestView&) {
           opened.wait();
           return sim::HttpReply::text("done");
         });
         auto answer = std::make_shared<std::future<int>>(std::async(std::launch::async, [server] {
           httplib::Client client(server->baseUrl());
           client.set_read_timeout(rawpeer::kHangGuardMs / 1000);
           auto reply = client.Get("/slow");
           return reply ? reply->status : 0;
         }));
         EXPECT_TRUE(waitUpTo([&] { return server->requestCount() > 0; }));
         // A request answered in whole: the connection's thread holds it, waiting again.
         const std::string probe = "GET /none HTTP/1.1\r\nHost: x\r\n\r\n";
         auto taken = [probe](int fd) {
           EXPECT_TRUE(rawpeer::sendAllRaw(fd, probe));
           EXPECT_EQ(rawpeer::keptReply(fd), 404);
         };
         auto tookAll = [probe](int newest) {
           return rawpeer::sendAllRaw(newest, probe) && rawpeer::keptReply(newest) == 404;
         };
         return BusyService{server->port(),
                            sim::AcceptPolicy(sim::HttpServer::kMaxConnections).cap(),
                            "GET / HTTP/1.1\r\n",
                            1,
                            taken,
                            tookAll,
                            [held, answer] {
                              held->release();
                              return answer->get() == 200;
                            },
                            std::shared_ptr<void>(nullptr, [server, held, answer](void*) {
                              held->release();
                              if (answer->valid()) answer->wait();
                            })};
       }},
      {"IM server",
       [] {
         auto tickets = std::make_shared<sim::Tickets>();
         const std::string ticket(512, 't');
         tickets->issue(10001, sim::ImServer::kServiceId, ticket);
         std::shared_ptr<sim::ImServer> server =
             sim::ImServer::start(0, sim::SimAccounts::defaultDataDir(), *tickets);
         server->setDeadlines(
             {.beforeLoginSeconds = 60, .loggedInSeconds = 60, .frameSeconds = 60});
         auto player = std::make_shared<int>(connectTo(server->port()));
         const varsk::Bytes login =
             varsk::IMFrameBuilder::login(10001, "demo", varsk::Base64::encode(ticket));
         ::send(*player, login.data(), login.size(), MSG_NOSIGNAL);
         EXPECT_TRUE(waitUpTo([&] { return server->isOnline(10001); }));
         // A login refused: the server read it on the newest connection, after taking it.
         const varsk::Bytes refused = varsk::IMFrameBuilder::login(10001, "demo", "not base64!");
         auto tookAll = [refused](int newest) {
           return rawpeer::sendAllRaw(newest, std::string(refused.begin(), refused.end())) &&
                  answered(newest);
         };
         return BusyService{server->port(),
                            sim::AcceptPolicy(sim::ImServer::kMaxConnections).cap(),
                            "\x01\x02\x03",
                            1,
                            [](int) {},
                            tookAll,
                            [server] { return server->isOnline(10001); },
                            std::shared_ptr<void>(
                                nullptr, [server, tickets, player](void*) { ::close(*player); })};
       }},
      {"login host",
       [] {
         std::shared_ptr<sim::LoginHost> host =
             sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir());
         host->setDeadlines({.idleSeconds = 60, .requestSeconds = 60});
         const std::size_t cap = sim::AcceptPolicy(sim::LoginHost::kMaxConnections).cap();
         // Every connection counted as the host serves it: the idle ones, the player and three.
         auto tookAll = [host, cap](int) {
           return waitUpTo([&] { return host->journal().connections() == cap + 4; });
         };
         return BusyService{host->port(), cap,     "POST HTTP/1.1\r\n", 0,
                            [](int) {},   tookAll, [] { return true; }, host};
       }},
  };
  for (const auto& [name, start] : kinds) {
    SCOPED_TRACE(name);
    const BusyService service = start();
    // With those it works for, the service holds as many as it may, and has taken each in turn.
    std::vector<int> idle;
    for (std::size_t i = service.working; i < service.cap; ++i) {
      idle.push_back(rawpeer::connectRaw(service.port));
      service.taken(idle.back());
    }
    const int player = rawpeer::connectRaw(service.port);
    ASSERT_TRUE(rawpeer::sendAllRaw(player, service.firstBytes));
    std::vector<int> later;
    for (int i = 0; i < 3; ++i) later.push_back(rawpeer::connectRaw(service.port));
    EXPECT_TRUE(waitUpTo([&] {
      return closedOf({idle.begin(), idle.begin() + 4}) == 4;
    })) << "the four waiting longest";
    EXPECT_TRUE(service.tookAll(later.back()));
    EXPECT_EQ(closedOf({idle.begin() + 4, idle.end()}), 0);
    EXPECT_EQ(closedOf({player}), 0) << "the newest stays";
    EXPECT_EQ(closedOf(later), 0);
    EXPECT_TRUE(service.served());
    for (int fd : idle) ::close(fd);
    for (int fd : later) ::close(fd);
    ::close(player);
  }
}

// A child process that opens `count` idle connections to each port, so that their client ends
// take none of this process's descriptors, and holds them until released. For each port in turn
// it opens them, says so, and once told the server took them all counts those the server closed.
class FloodingChild {
 public:
  // `caps[i]`: how many the server of `ports[i]` is expected to keep, to know when to stop
  // waiting for it to close the rest.
  FloodingChild(const std::vector<std::uint16_t>& ports, int count, const std::vector<int>& caps) {
    if (::pipe(report_) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) {
      ::close(report_[1]);
      ::close(release_[0]);
      return;
    }
    ::close(report_[0]);
    ::close(release_[1]);
    rlimit most{};
    getrlimit(RLIMIT_NOFILE, &most);
    most.rlim_cur = most.rlim_max;
    setrlimit(RLIMIT_NOFILE, &most);
    for (std::size_t p = 0; p < ports.size(); ++p) {
      std::vector<int> fds;
      for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const sockaddr_in address = loopbackAddress(ports[p]);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        pollfd connected{fd, POLLOUT, 0};
        ::poll(&connected, 1, 1000);
        fds.push_back(fd);
      }
      int said = count;
      char go;
      if (::write(report_[1], &said, sizeof said) != sizeof said ||
          ::read(release_[0], &go, 1) != 1)
        ::_exit(1);
      // The server took them all, shedding as it went: its closes are under way or done.
      for (int round = 0; round < rawpeer::kHangGuardMs / 10 && closedOf(fds) < count - caps[p];
           ++round)
        ::usleep(10 * 1000);
      const int closed = closedOf(fds);
      [[maybe_unused]] auto written = ::write(report_[1], &closed, sizeof closed);
    }
    char byte;
    [[maybe_unused]] auto read = ::read(release_[0], &byte, 1);
    ::_exit(0);
  }
  ~FloodingChild() {
    if (pid_ <= 0) return;
    ::close(release_[1]);
    ::close(report_[0]);
    ::waitpid(pid_, nullptr, 0);
  }

  // How many connections the server closed of those opened to the next port, once `tookAll`
  // says the server took them; -1 when the child failed.
  int closed(const std::function<bool()>& tookAll) {
    int value = -1;
    if (::read(report_[0], &value, sizeof value) != sizeof value) return -1;
    EXPECT_TRUE(waitUpTo(tookAll)) << "the server took every connection";
    const char go = 1;
    if (::write(release_[1], &go, 1) != 1 ||
        ::read(report_[0], &value, sizeof value) != sizeof value)
      return -1;
    return value;
  }

 private:
  int report_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST_F(AcceptLimitsTest, AFloodPastTheCapIsClosedAtOnceAndTheOtherServicesKeepAnswering) {
  // Without the caps the flood below would take every descriptor the process may open.
  DescriptorLimit limit(160);
  std::vector<TcpService> services;
  std::vector<std::uint16_t> ports;
  std::vector<int> caps;
  for (const auto& kind : serviceKinds()) {
    services.push_back(kind.start());
    ports.push_back(services.back().port);
    caps.push_back(static_cast<int>(services.back().cap));
  }
  sim::HttpServer http;
  ASSERT_TRUE(http.start(0));
  http.route("GET", "/ping",
             [](const sim::HttpRequestView&) { return sim::HttpReply::text("pong"); });

  const int flood = 100;
  FloodingChild child(ports, flood, caps);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(serviceKinds()[i].name);
    const TcpService& service = services[i];
    EXPECT_EQ(child.closed([&] { return service.served() >= std::size_t(flood); }),
              flood - caps[i]);
  }
  httplib::Client client(http.baseUrl());
  client.set_connection_timeout(5);
  auto pong = client.Get("/ping");
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->body, "pong");
}

}  // namespace
