// maker-sim beside clients that idle, crawl or hold big bodies on every port at once, while a
// player logs in as the app does: the player gets in, and every big body is read or refused.
// What the sim's memory does meanwhile is bench/sim_memory_bench's measure.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/login/LoginSettings.h"
#include "bench/MakerSimChild.h"
#include "shared/Base64.h"
#include "shared/im/IMFrameBuilder.h"
#include "shared/im/IMFrameDispatcher.h"
#include "sim/AcceptPolicy.h"
#include "sim/HttpServer.h"
#include "sim/im/ImServer.h"
#include "sim/im/ImStreamCutter.h"
#include "sim/login/LoginHost.h"
#include "tests/support/SandboxTest.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only a player shut out waits this long for a step, however a busy machine runs the sim.
constexpr auto kHangGuard = 30s;

// How the clients of one row behave.
enum class Pace {
  kIdle,     // connect and send nothing
  kCrawl,    // send the opening, then a byte every quarter second
  kBigBody,  // announce a 16 MiB body and send all of it but its last byte
  kJunk,     // datagrams that are no lookup request, as many as the count, from one client
};

struct Flood {
  std::string name;
  std::string service;  // its key in maker-sim's ready line
  Pace pace;
  int count;
  std::string opening{};
};

// One client of a flood; a TCP one whose connection the sim closed connects again, at the next
// round, so that the flood never thins out.
struct FloodClient {
  const Flood* flood;
  int fd = -1;
  std::size_t bodyLeft = 0;
};

// The clients of every row, driven from a thread of their own until the object goes.
class Floods {
 public:
  Floods(std::vector<Flood> floods, const bench::MakerSimChild& sim)
      : floods_(std::move(floods)), sim_(sim) {
    for (const auto& flood : floods_)
      for (int i = 0; i < (flood.pace == Pace::kJunk ? 1 : flood.count); ++i)
        clients_.push_back({&flood});
    for (auto& client : clients_) open(client);
    driver_ = std::thread([this] {
      while (!over_) {
        round();
        std::this_thread::sleep_for(250ms);
      }
    });
  }
  ~Floods() {
    over_ = true;
    driver_.join();
    for (auto& client : clients_)
      if (client.fd >= 0) ::close(client.fd);
  }

  // Whether each service has closed a connection of its floods to make room for another: every
  // cap is reached.
  bool everyCapReached() const {
    for (const auto& flood : floods_)
      if (flood.pace != Pace::kJunk && reopenedOf(flood.service) == 0) return false;
    return true;
  }
  // Whether every big body is in but its last byte, or was refused.
  bool bodiesSent() const { return bodiesLeft_ == 0; }

 private:
  void open(FloodClient& client) {
    const Flood& flood = *client.flood;
    const bool datagrams = flood.pace == Pace::kJunk;
    client.fd = ::socket(AF_INET, (datagrams ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(sim_.port(flood.service));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (datagrams) {
      const char junk[3] = {'a', 'a', 'a'};
      for (int i = 0; i < flood.count; ++i)
        ::sendto(client.fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&address),
                 sizeof address);
      return;
    }
    ::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd connected{client.fd, POLLOUT, 0};
    ::poll(&connected, 1, 1000);
    if (!flood.opening.empty())
      ::send(client.fd, flood.opening.data(), flood.opening.size(), MSG_NOSIGNAL);
    if (flood.pace == Pace::kBigBody) {
      client.bodyLeft = sim::HttpServer::kMaxBodyBytes - 1;
      ++bodiesLeft_;
    }
  }

  int reopenedOf(const std::string& service) const {
    int closed = 0;
    for (std::size_t i = 0; i < floods_.size(); ++i)
      if (floods_[i].service == service) closed += reopenedByFlood_[i];
    return closed;
  }

  void round() {
    static const std::string chunk(256 * 1024, 'b');
    for (auto& client : clients_) {
      if (over_) return;
      const Pace pace = client.flood->pace;
      if (pace == Pace::kJunk || client.fd < 0) continue;
      // Anything from the sim, a refusal or the end of the stream, ends the connection.
      char byte;
      const ssize_t got = ::recv(client.fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
      if (got >= 0 || errno != EAGAIN) {
        ::close(client.fd);
        client.fd = -1;
        ++reopenedByFlood_[static_cast<std::size_t>(client.flood - floods_.data())];
        // Held big bodies come once: a refused one stays refused.
        if (pace != Pace::kBigBody)
          open(client);
        else if (client.bodyLeft > 0)
          --bodiesLeft_;
        continue;
      }
      if (pace == Pace::kCrawl) ::send(client.fd, "a", 1, MSG_NOSIGNAL);
      while (pace == Pace::kBigBody && client.bodyLeft > 0) {
        const ssize_t sent =
            ::send(client.fd, chunk.data(), std::min(client.bodyLeft, chunk.size()), MSG_NOSIGNAL);
        if (sent <= 0) break;
        client.bodyLeft -= static_cast<std::size_t>(sent);
        if (client.bodyLeft == 0) --bodiesLeft_;
      }
    }
  }

  const std::vector<Flood> floods_;
  const bench::MakerSimChild& sim_;
  std::vector<FloodClient> clients_;
  std::atomic<bool> over_{false};
  // Connections the sim closed (and the clients opened again), by flood.
  std::unique_ptr<std::atomic<int>[]> reopenedByFlood_ =
      std::make_unique<std::atomic<int>[]>(floods_.size());
  std::atomic<int> bodiesLeft_{0};
  std::thread driver_;
};

// The whole IM frame that arrives next on `fd` by `deadline`.
std::optional<varsk::Bytes> nextFrame(int fd, Clock::time_point deadline) {
  sim::ImStreamCutter cutter(1 << 20);
  for (;;) {
    if (auto frame = cutter.next()) return frame;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
      return std::nullopt;
    std::uint8_t buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return std::nullopt;
    cutter.append(buffer, static_cast<std::size_t>(got));
  }
}

class SlowClientsTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // As many descriptors as the system lets this process and maker-sim, which inherits the
    // limit, have; the services' caps follow from it.
    rlimit most{};
    getrlimit(RLIMIT_NOFILE, &most);
    most.rlim_cur = most.rlim_max;
    setrlimit(RLIMIT_NOFILE, &most);
    sim_ = std::make_unique<bench::MakerSimChild>();
    ASSERT_TRUE(sim_->ready());
  }

  std::unique_ptr<bench::MakerSimChild> sim_;
};

// Every port at once: clients idle and crawling past each service's cap, 128 bodies of 16 MiB
// held by their last byte, a flood of junk datagrams. The demo player logs in with the app's
// login client, looks the IM server up, logs in to IM and asks the service and the static host
// for a page: each is answered, however long a busy machine takes; only a player shut out
// waits as long as the hang guard.
TEST_F(SlowClientsTest, APlayerLogsInWhateverIdleSlowAndBigClientsDoOnEveryPort) {
  const int httpCap = static_cast<int>(sim::AcceptPolicy(sim::HttpServer::kMaxConnections).cap());
  const int loginCap = static_cast<int>(sim::AcceptPolicy(sim::LoginHost::kMaxConnections).cap());
  const int imCap = static_cast<int>(sim::AcceptPolicy(sim::ImServer::kMaxConnections).cap());
  // Half a cap of each pace on a port, and 32 more of each: past the cap together.
  auto half = [](int cap) { return cap / 2 + 32; };
  const std::string slowHead = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  const varsk::Bytes frame = varsk::IMFrameBuilder::keepAlive(10001, 1);
  const std::vector<Flood> floods{
      {"idle on the service port", "service", Pace::kIdle, half(httpCap)},
      {"slow heads on the service port", "service", Pace::kCrawl, half(httpCap), slowHead},
      {"16 MiB bodies held on the service port", "service", Pace::kBigBody, 128,
       "POST /APPMobileZRInterface/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
       "Content-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(sim::HttpServer::kMaxBodyBytes) + "\r\n\r\n"},
      {"idle on the static port", "static", Pace::kIdle, half(httpCap)},
      {"slow heads on the static port", "static", Pace::kCrawl, half(httpCap), slowHead},
      {"idle on the login port", "login", Pace::kIdle, half(loginCap)},
      {"slow requests on the login port", "login", Pace::kCrawl, half(loginCap),
       "POST HTTP/1.1\r\nAccept:*/*\r\nX: "},
      {"idle on the IM port", "im", Pace::kIdle, half(imCap)},
      {"frames begun on the IM port", "im", Pace::kCrawl, half(imCap),
       std::string(frame.begin(), frame.begin() + 10)},
      {"junk datagrams to the IM lookup", "im_lookup", Pace::kJunk, 20000},
  };
  auto flooding = std::make_unique<Floods>(floods, *sim_);
  // The floods fill every cap before the player comes, however long a busy machine takes to
  // open their connections.
  for (int i = 0; i < 600 && !flooding->everyCapReached(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(flooding->everyCapReached());

  const auto deadline = Clock::now() + kHangGuard;
  varsk::CSsoClient* sso = nullptr;
  varsk::SsoClientCreate(&sso);
  const std::string digest = varsk::passwordDigest("demo1234");
  ASSERT_EQ(
      varsk::SsoClientRun(&sso, "127.0.0.1", sim_->port("login"), "demo", digest.c_str(),
                          static_cast<std::int32_t>(kHangGuard / 1ms), varsk::kLoginTypeAccount,
                          varsk::kLoginPlatform, varsk::kImServiceId),
      varsk::kSsoOk)
      << varsk::SsoClientErrorText(&sso);
  const varsk::SsoLoginResult result = *varsk::SsoClientResult(&sso);
  varsk::SsoClientDestroy(&sso);
  const auto userId = static_cast<std::uint32_t>(result.userId);

  const int lookup = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(sim_->port("im_lookup"));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const varsk::Bytes ask = varsk::IMFrameBuilder::lookup(userId);
  ::sendto(lookup, ask.data(), ask.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  pollfd answered{lookup, POLLIN, 0};
  EXPECT_EQ(::poll(&answered, 1, static_cast<int>(kHangGuard / 1ms)), 1) << "the lookup answers";
  ::close(lookup);

  const int im = bench::connectLoopback(sim_->port("im"));
  ASSERT_GE(im, 0);
  const std::string ticket(reinterpret_cast<const char*>(result.ticket), sizeof result.ticket);
  const varsk::Bytes login =
      varsk::IMFrameBuilder::login(userId, result.userName, varsk::Base64::encode(ticket));
  ASSERT_EQ(::send(im, login.data(), login.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(login.size()));
  const auto reply = nextFrame(im, deadline);
  ASSERT_TRUE(reply) << "the IM login is answered";
  const auto event = varsk::IMFrameDispatcher::decodeTcpFrame(*reply);
  ASSERT_TRUE(event && std::holds_alternative<varsk::IMLoginReply>(*event));
  EXPECT_EQ(std::get<varsk::IMLoginReply>(*event).result, 0);
  ::close(im);

  for (const char* service : {"service", "static"}) {
    SCOPED_TRACE(service);
    httplib::Client client("127.0.0.1", sim_->port(service));
    client.set_connection_timeout(kHangGuard);
    client.set_read_timeout(kHangGuard);
    auto page = client.Get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
  }
  for (int i = 0; i < 200 && !flooding->bodiesSent(); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(flooding->bodiesSent());
}

}  // namespace
