/*
 * Tests a UDP socket that reports to a delegate through the main run loop, against a peer built
 * directly on asio that answers datagrams on a thread of its own. UdpRecorder turns each delegate
 * callback into one string, so a test can compare the whole sequence of events at once. The
 * fixture makes the socket in SetUp, once the sandbox has set up the main loop. The tests then
 * pump that loop with waitForEvents or settle until the callbacks arrive, since none comes inline.
 */
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/net/SocketAddress.h"
#include "platform/net/UdpSocket.h"
#include "tests/support/SandboxTest.h"

using platform::RunLoop;
using platform::SocketAddress;
using platform::UdpSocket;

namespace {

using Events = std::vector<std::string>;

// The far end: answers `replies` datagrams with "pong:" and what came, on a thread of its own,
// and reports the address each came from.
class UdpPeer {
 public:
  // Binds to port 0 so the system picks a free port, and reads it back before the thread starts,
  // so port() is usable as soon as the constructor returns. The family follows the host, so "::1"
  // gets a v6 socket; make_address, open and bind throw on failure, which the IPv6 test catches.
  UdpPeer(const std::string& host, int replies) : socket_(io_) {
    auto address = asio::ip::make_address(host);
    socket_.open(address.is_v6() ? asio::ip::udp::v6() : asio::ip::udp::v4());
    socket_.bind({address, 0});
    port_ = socket_.local_endpoint().port();
    thread_ = std::thread([this, replies] {
      // Loops exactly `replies` times, so a peer made with 0 answers nothing; a receive error ends
      // the thread early.
      for (int i = 0; i < replies; ++i) {
        char buffer[2048];
        asio::ip::udp::endpoint sender;
        std::error_code ec;
        std::size_t n = socket_.receive_from(asio::buffer(buffer), sender, 0, ec);
        if (ec) return;
        {
          // senders() reads this vector from the test thread, so the append holds the same mutex.
          std::lock_guard lock(mutex_);
          senders_.push_back(sender);
        }
        // The reply is "pong:" followed by exactly the n bytes received, so "ping" comes back as
        // "pong:ping"; a send error only lands in ec.
        socket_.send_to(asio::buffer("pong:" + std::string(buffer, n)), sender, 0, ec);
      }
    });
  }
  // Shuts the socket down, ignoring any error, and then joins the thread, so socket_ is not
  // destroyed while the thread may still use it.
  ~UdpPeer() {
    std::error_code ignored;
    socket_.shutdown(asio::ip::udp::socket::shutdown_both, ignored);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  std::vector<asio::ip::udp::endpoint> senders() const {
    std::lock_guard lock(mutex_);
    return senders_;
  }
  // Sends from the peer's own socket to `port` on the peer's bound address, so the datagram comes
  // from the peer's port; with no error_code given, asio throws on failure.
  void sendTo(const std::string& data, std::uint16_t port) {
    socket_.send_to(asio::buffer(data), {socket_.local_endpoint().address(), port});
  }

 private:
  asio::io_context io_;
  asio::ip::udp::socket socket_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  // Mutable so that the const senders() can lock it.
  mutable std::mutex mutex_;
  std::vector<asio::ip::udp::endpoint> senders_;
};

// Formats events as "received DATA from HOST:PORT v4|v6", "sent TAG", "not sent TAG: why", and
// "closed" or "closed: why".
struct UdpRecorder : platform::UdpSocketDelegate {
  Events events;
  void udpSocketDidReceive(UdpSocket&, const std::string& data,
                           const SocketAddress& from) override {
    events.push_back("received " + data + " from " + from.host + ":" + std::to_string(from.port) +
                     (from.isIPv6() ? " v6" : " v4"));
  }
  void udpSocketDidSend(UdpSocket&, long tag) override {
    events.push_back("sent " + std::to_string(tag));
  }
  void udpSocketDidNotSend(UdpSocket&, long tag, const platform::SocketError& error) override {
    events.push_back("not sent " + std::to_string(tag) + ": " + error.description);
  }
  void udpSocketDidClose(UdpSocket&, const std::optional<platform::SocketError>& error) override {
    events.push_back(error ? "closed: " + error->description : "closed");
  }
};

class UdpSocketTest : public testsupport::SandboxTest {
 protected:
  // Pumps the main loop until at least `count` events are recorded, and returns runUntil's result,
  // which the tests assert.
  bool waitForEvents(std::size_t count) {
    return RunLoop::main().runUntil([&] { return recorder_->events.size() >= count; });
  }
  // The predicate is never true, so this always runs the loop for the full 0.1 s, giving surplus
  // events time to show up before exact-equality checks.
  void settle() {
    RunLoop::main().runUntil([] { return false; }, 0.1);
  }

  // Made after the fixture has set up the main loop the socket lives on.
  void SetUp() override {
    SandboxTest::SetUp();
    socket_ = UdpSocket::make(recorder_);
  }

  // Made with the fixture, before SetUp, so it already exists when SetUp hands it to
  // UdpSocket::make.
  std::shared_ptr<UdpRecorder> recorder_ = std::make_shared<UdpRecorder>();
  std::shared_ptr<UdpSocket> socket_;
};

TEST_F(UdpSocketTest, ARoundTripReportsTheSendersAddressAndPort) {
  UdpPeer peer("127.0.0.1", 2);
  ASSERT_TRUE(socket_->bind(0));
  const auto port = socket_->localPort();
  ASSERT_NE(port, 0);
  // A second bind on an already bound socket fails.
  EXPECT_FALSE(socket_->bind(0));
  ASSERT_TRUE(socket_->beginReceiving());
  // Snapshot taken before the sends, because each send with a 2.0 s time-out may schedule a timer;
  // the check further down expects the count back at this value.
  const std::size_t timers = RunLoop::main().pendingTimerCount();
  socket_->send("ping", "127.0.0.1", peer.port(), 2.0, 1);
  socket_->send("again", "127.0.0.1", peer.port(), 2.0, 2);
  // send reports nothing inline; events come only when the loop runs.
  EXPECT_TRUE(recorder_->events.empty());

  ASSERT_TRUE(waitForEvents(4));
  settle();
  const std::string from = " from 127.0.0.1:" + std::to_string(peer.port()) + " v4";
  Events sent, received;
  // Sends and replies interleave in no fixed order, so events are split by their "sent" prefix,
  // keeping the order within each kind; "sent 1" goes to sent, and "received pong:ping …" goes to
  // received.
  for (const auto& event : recorder_->events)
    (event.rfind("sent", 0) == 0 ? sent : received).push_back(event);
  EXPECT_EQ(sent, (Events{"sent 1", "sent 2"}));
  EXPECT_EQ(received, (Events{"received pong:ping" + from, "received pong:again" + from}));
  ASSERT_EQ(peer.senders().size(), 2u);
  // The peer saw the socket's bound port as the source, which is why its replies reach the
  // receiving socket.
  EXPECT_EQ(peer.senders()[0].port(), port);
  EXPECT_EQ(RunLoop::main().pendingTimerCount(), timers) << "each send's time-out ended with it";
  // Nothing moved the platform clock: the send time-outs never came due.
  RunLoop::main().advance(5);
  EXPECT_EQ(recorder_->events.size(), 4u);
}

TEST_F(UdpSocketTest, AnUnboundSocketReachesAnIPv6Peer) {
  std::unique_ptr<UdpPeer> peer;
  try {
    // Throws when "::1" cannot be opened or bound here, and the test then skips.
    peer = std::make_unique<UdpPeer>("::1", 1);
  } catch (const std::exception&) {
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  // Sent before any bind or beginReceiving, so the reply can only arrive on the port this first
  // send gives the socket; kNoTimeout schedules no time-out.
  socket_->send("ping", "::1", peer->port(), UdpSocket::kNoTimeout, 7);
  ASSERT_TRUE(socket_->beginReceiving());
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(
      recorder_->events,
      (Events{"sent 7", "received pong:ping from ::1:" + std::to_string(peer->port()) + " v6"}));
}

TEST_F(UdpSocketTest, CloseEndsReceivingAndIsReportedOnce) {
  // With 0 replies the peer never reads; it only serves as a sender and as a target.
  UdpPeer peer("127.0.0.1", 0);
  ASSERT_TRUE(socket_->beginReceiving());
  const auto port = socket_->localPort();
  socket_->close();
  // Closing twice must still yield a single "closed" event, and none inline.
  socket_->close();
  EXPECT_TRUE(socket_->isClosed());
  EXPECT_TRUE(recorder_->events.empty());
  // A datagram to the closed port and a send after close (tag 3) must both stay silent, since the
  // final list holds only "closed".
  peer.sendTo("late", port);
  socket_->send("after", "127.0.0.1", peer.port(), 1, 3);
  EXPECT_FALSE(socket_->beginReceiving());
  ASSERT_TRUE(waitForEvents(1));
  settle();
  EXPECT_EQ(recorder_->events, (Events{"closed"}));
}

// Numeric hosts resolve to themselves, with the third field marking IPv6. "localhost" may give
// several addresses but must include 127.0.0.1. An empty host gives an empty list and fills the
// error string.
TEST(SocketAddressTest, ResolvesNumericHostsToThemselvesAndNamesToTheirAddresses) {
  EXPECT_EQ(SocketAddress::resolve("127.0.0.1", 6605),
            (std::vector<SocketAddress>{{"127.0.0.1", 6605, false}}));
  EXPECT_EQ(SocketAddress::resolve("2001:db8::2", 6605),
            (std::vector<SocketAddress>{{"2001:db8::2", 6605, true}}));
  auto local = SocketAddress::resolve("localhost", 80);
  EXPECT_NE(std::find(local.begin(), local.end(), SocketAddress{"127.0.0.1", 80, false}),
            local.end());
  std::string error;
  EXPECT_TRUE(SocketAddress::resolve("", 80, &error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
