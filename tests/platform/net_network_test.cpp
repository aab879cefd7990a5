/*
 * Tests that the network type, a process-wide string that starts as WIFI and accepts only a fixed
 * set of values, gates outgoing traffic. While it is set to the no-network type, HttpClient
 * requests, TcpSocket connects and UdpSocket sends each fail with the not-connected error,
 * delivered later on the main RunLoop, and nothing reaches the local server or peers. Once a
 * connected type is set again, the same calls go through. The last test counts this process's
 * threads to show that HTTP requests and datagrams to literal addresses start none.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Network.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"
#include "sim/HttpServer.h"
#include "tests/support/SandboxTest.h"

using platform::Network;
using platform::RunLoop;
using platform::SocketError;

namespace {

// Matching is exact. Lowercase, unknown generations and a leading space are each rejected and
// leave the earlier value "2G" in place, while the empty string is accepted. The type is global,
// so the test ends by restoring WIFI for later tests.
TEST(NetworkTest, IsWifiUntilSetAndTakesOnlyTheKnownTypes) {
  EXPECT_EQ(Network::type(), "WIFI");
  for (const char* type : {"4G", "3G", "2G", "无网络", "", "WIFI"}) {
    EXPECT_TRUE(Network::setType(type)) << type;
    EXPECT_EQ(Network::type(), type);
  }
  EXPECT_TRUE(Network::setType("2G"));
  for (const char* type : {"wifi", "5G", "LTE", " WIFI"}) {
    EXPECT_FALSE(Network::setType(type)) << type;
    EXPECT_EQ(Network::type(), "2G");
  }
  Network::setType(Network::kWifi);
}

struct TcpEvents : platform::TcpSocketDelegate {
  std::vector<std::string> events;
  void socketDidConnect(platform::TcpSocket&, const std::string&, std::uint16_t) override {
    events.push_back("connect");
  }
  // Only a NotConnected error has its description appended, so the expected strings can tell the
  // offline failure apart from any other disconnect.
  void socketDidDisconnect(platform::TcpSocket&, const std::optional<SocketError>& error) override {
    events.push_back(error && error->code == SocketError::Code::NotConnected
                         ? "disconnect: " + error->description
                         : "disconnect");
  }
};

struct UdpEvents : platform::UdpSocketDelegate {
  std::vector<std::string> events;
  void udpSocketDidSend(platform::UdpSocket&, long tag) override {
    events.push_back("sent " + std::to_string(tag));
  }
  // As in TcpEvents, only a NotConnected failure carries its description into the recorded string.
  void udpSocketDidNotSend(platform::UdpSocket&, long tag, const SocketError& error) override {
    events.push_back(
        "not sent " + std::to_string(tag) +
        (error.code == SocketError::Code::NotConnected ? ": " + error.description : ""));
  }
};

// The phone's side of the network; the far ends run beside it, as servers do.
class NetworkingTest : public testsupport::SandboxTest {
 protected:
  // Each test gets its own server on a port chosen by the OS (start(0)), with one route, /ok, that
  // answers "fine" to any method. The ASSERT stops the test if the server cannot start.
  void SetUp() override {
    SandboxTest::SetUp();
    server_.route(sim::HttpServer::kAnyMethod, "/ok",
                  [](const sim::HttpRequestView&) { return sim::HttpReply::text("fine"); });
    ASSERT_TRUE(server_.start(0));
  }
  void TearDown() override {
    // The network type outlives each test, so it is reset here; otherwise an offline state would
    // carry into the next test.
    Network::setType(Network::kWifi);
    SandboxTest::TearDown();
  }

  sim::HttpServer server_;
  platform::HttpClient client_;
};

// The text every offline failure is expected to carry, compared against what the callbacks and
// delegates record.
const std::string kOffline(Network::kNotConnectedError);

TEST_F(NetworkingTest, RequestsFailAtOnceWithoutReachingTheServerUntilTheNetworkComesBack) {
  ASSERT_TRUE(Network::setType(Network::kNone));
  EXPECT_FALSE(Network::isConnected());
  platform::HttpRequest request;
  request.url = server_.baseUrl() + "/ok";
  std::vector<std::string> outcomes;
  auto record = [&](const platform::HttpResult& r) {
    outcomes.push_back(r.ok() ? r.response->body : r.error);
  };
  client_.send(request, record);
  // send never calls back before it returns. The result only comes once the main loop is drained.
  EXPECT_TRUE(outcomes.empty()) << "never inline";
  RunLoop::main().drain();
  EXPECT_EQ(outcomes, std::vector<std::string>{kOffline});
  EXPECT_EQ(client_.inFlight(), 0u);
  // A request count of zero shows the offline failure happened on the client side.
  EXPECT_EQ(server_.requestCount(), 0u);

  // A cancel that comes first still gives the one callback.
  auto id = client_.send(request, record);
  // Cancelling right after an offline send still yields exactly one callback, and it reports
  // "cancelled" rather than the offline error.
  client_.cancel(id);
  RunLoop::main().drain();
  EXPECT_EQ(outcomes, (std::vector<std::string>{kOffline, "cancelled"}));

  for (auto type : {Network::k4G, Network::kWifi}) {
    ASSERT_TRUE(Network::setType(type));
    outcomes.clear();
    client_.send(request, record);
    // Real I/O is involved here, so the loop is run until the answer arrives rather than drained
    // once. The two passes bring the server's count to 2.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<std::string>{"fine"});
  }
  EXPECT_EQ(server_.requestCount(), 2u);
}

TEST_F(NetworkingTest, TcpConnectsAndUdpSendsFailAtOnceUntilTheNetworkComesBack) {
  asio::io_context peerIo;
  // The peers are plain asio sockets on ports chosen by the OS. peerIo is never run; the peers are
  // only polled with non-blocking calls.
  asio::ip::tcp::acceptor listener(peerIo, {asio::ip::make_address("127.0.0.1"), 0});
  const auto tcpPort = listener.local_endpoint().port();
  asio::ip::udp::socket udpPeer(peerIo, {asio::ip::make_address("127.0.0.1"), 0});
  const auto udpPort = udpPeer.local_endpoint().port();

  auto tcpEvents = std::make_shared<TcpEvents>();
  auto udpEvents = std::make_shared<UdpEvents>();
  auto tcp = platform::TcpSocket::make(tcpEvents);
  auto udp = platform::UdpSocket::make(udpEvents);

  ASSERT_TRUE(Network::setType(Network::kNone));
  // connect still returns true while offline. The failure arrives only as a disconnect on the
  // loop.
  EXPECT_TRUE(tcp->connect("127.0.0.1", tcpPort, 5));
  udp->send("ping", "127.0.0.1", udpPort, 5, 7);
  EXPECT_TRUE(tcpEvents->events.empty());
  EXPECT_TRUE(udpEvents->events.empty());
  RunLoop::main().drain();
  EXPECT_EQ(tcpEvents->events, std::vector<std::string>{"disconnect: " + kOffline});
  EXPECT_EQ(udpEvents->events, std::vector<std::string>{"not sent 7: " + kOffline});
  EXPECT_TRUE(tcp->isDisconnected());
  // A non-blocking accept that reports would_block shows that no handshake reached the listener.
  listener.non_blocking(true);
  asio::ip::tcp::socket accepted(peerIo);
  std::error_code error;
  listener.accept(accepted, error);
  EXPECT_EQ(error, asio::error::would_block) << "nothing reached the far end";
  EXPECT_EQ(udpPeer.available(), 0u);

  ASSERT_TRUE(Network::setType(Network::k3G));
  EXPECT_TRUE(tcp->connect("127.0.0.1", tcpPort, 5));
  udp->send("ping", "127.0.0.1", udpPort, 5, 8);
  // Each delegate should then hold two events: the offline failure and this success.
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] { return tcpEvents->events.size() == 2 && udpEvents->events.size() == 2; }));
  EXPECT_EQ(tcpEvents->events.back(), "connect");
  EXPECT_EQ(udpEvents->events.back(), "sent 8");
  char datagram[16];
  asio::ip::udp::endpoint from;
  // The 4 bytes are the "ping" payload sent with tag 8.
  EXPECT_EQ(udpPeer.receive_from(asio::buffer(datagram), from), 4u);
}

TEST_F(NetworkingTest, RequestsAndDatagramsToAddressesStartNoThread) {
  // Threads of this process but the server's, which it adds as connections come.
  auto threads = [] {
    std::size_t count = 0;
    // Linux lists each thread of the process under /proc/self/task. Its comm file gives the
    // thread's name, which is how the server's threads are told apart.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
      std::string name;
      std::getline(std::ifstream(entry.path() / "comm"), name);
      if (name != sim::HttpServer::kThreadName) ++count;
    }
    return count;
  };
  asio::io_context peerIo;
  asio::ip::udp::socket udpPeer(peerIo, {asio::ip::make_address("127.0.0.1"), 0});
  // The server's own threads are all up once it has answered.
  platform::HttpRequest warmUp;
  warmUp.url = server_.baseUrl() + "/ok";
  bool warm = false;
  client_.send(warmUp, [&](const platform::HttpResult&) { warm = true; });
  // The warm-up exchange lets the server start its threads before the baseline is taken.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return warm; }));
  const std::size_t before = threads();

  platform::HttpClient another;
  int answered = 0;
  for (int i = 0; i < 20; ++i) {
    platform::HttpRequest request;
    // Requests are mixed over two clients: i % 3 nonzero gives POST (so i = 0, 3, 6, ... are GET),
    // and odd i go through another.
    request.method =
        i % 3 ? platform::HttpRequest::Method::Post : platform::HttpRequest::Method::Get;
    request.url = server_.baseUrl() + "/ok";
    (i % 2 ? another : client_).send(request, [&](const platform::HttpResult& r) {
      answered += r.ok();
    });
  }
  auto udpEvents = std::make_shared<UdpEvents>();
  auto udp = platform::UdpSocket::make(udpEvents);
  udp->send("ping", "127.0.0.1", udpPeer.local_endpoint().port(), 5, 1);
  ASSERT_TRUE(
      RunLoop::main().runUntil([&] { return answered == 20 && udpEvents->events.size() == 1; }));
  EXPECT_EQ(udpEvents->events[0], "sent 1");
  // An unchanged count shows that neither client nor the UDP send added a thread.
  EXPECT_EQ(threads(), before);
}

}  // namespace
