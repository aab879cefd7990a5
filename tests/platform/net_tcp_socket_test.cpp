/*
 * Tests TcpSocket's order of delegate events, its time-outs on the platform clock, its ways of
 * closing and its process-wide counters. Each test connects to a TcpPeer, which accepts one
 * connection on a background thread and runs a blocking script. Meanwhile the socket under test
 * lives on the main RunLoop and reports to a TcpRecorder, which turns each callback into a string.
 * Tests turn the loop with runUntil, and advance the loop's clock to trigger time-outs without
 * real waiting. Promises carry data and pacing between the peer thread and the test.
 */
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/net/TcpSocket.h"
#include "tests/support/SandboxTest.h"

using platform::RunLoop;
using platform::SocketError;
using platform::TcpSocket;

namespace {

using Events = std::vector<std::string>;

// The far end: accepts one connection on 127.0.0.1 on a thread of its own and runs a script
// on it with blocking calls.
class TcpPeer {
 public:
  using Script = std::function<void(asio::ip::tcp::socket&)>;

  // The acceptor is bound in the initializer list, before the thread starts, so port() is valid as
  // soon as the constructor returns.
  explicit TcpPeer(Script script)
      : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}),
        port_(acceptor_.local_endpoint().port()) {
    thread_ = std::thread([this, script = std::move(script)] {
      asio::ip::tcp::socket socket(io_);
      std::error_code ec;
      acceptor_.accept(socket, ec);
      // An accept error ends the thread without running the script. This is the path taken when
      // the destructor shuts the acceptor down and no client ever connected.
      if (ec) return;
      try {
        script(socket);
      } catch (const std::exception&) {
        // The client went away first; the test judges by what it saw.
      }
    });
  }
  // Shutting down the listening handle wakes an accept that is still blocked, so the join below
  // cannot hang on a test whose client never connected.
  ~TcpPeer() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }

  // Reads until the client closes; returns how many bytes came.
  static std::size_t drain(asio::ip::tcp::socket& socket) {
    // read_some sets ec at end of stream or on error and then returns 0, so the loop stops with
    // the total of every byte received.
    std::size_t total = 0;
    char buffer[65536];
    std::error_code ec;
    while (!ec) total += socket.read_some(asio::buffer(buffer), ec);
    return total;
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_;
  std::thread thread_;
};

// Gives each error code a stable name, so expected events can be written as plain strings. "?"
// covers any value outside the listed cases.
std::string codeName(SocketError::Code code) {
  switch (code) {
    case SocketError::Code::HostNotFound:
      return "HostNotFound";
    case SocketError::Code::ConnectTimedOut:
      return "ConnectTimedOut";
    case SocketError::Code::ConnectionRefused:
      return "ConnectionRefused";
    case SocketError::Code::ReadTimedOut:
      return "ReadTimedOut";
    case SocketError::Code::WriteTimedOut:
      return "WriteTimedOut";
    case SocketError::Code::SendTimedOut:
      return "SendTimedOut";
    case SocketError::Code::ClosedByPeer:
      return "ClosedByPeer";
    case SocketError::Code::NotConnected:
      return "NotConnected";
    case SocketError::Code::Other:
      return "Other";
  }
  return "?";
}

// Records events as short strings: the host on connect, the tag and data on each read or write,
// and the error's code name on a disconnect that carries one.
struct TcpRecorder : platform::TcpSocketDelegate {
  Events events;
  void socketDidConnect(TcpSocket&, const std::string& host, std::uint16_t) override {
    events.push_back("connect " + host);
  }
  void socketDidRead(TcpSocket&, const std::string& data, long tag) override {
    events.push_back("read " + std::to_string(tag) + " " + data);
  }
  void socketDidWrite(TcpSocket&, long tag) override {
    events.push_back("write " + std::to_string(tag));
  }
  void socketDidDisconnect(TcpSocket&, const std::optional<SocketError>& error) override {
    events.push_back(error ? "disconnect " + codeName(error->code) : "disconnect");
  }
};

class TcpSocketTest : public testsupport::SandboxTest {
 protected:
  bool waitForEvents(std::size_t count) {
    // Returns runUntil's result, so a false value means the loop gave up before count events had
    // arrived.
    return RunLoop::main().runUntil([&] { return recorder_->events.size() >= count; });
  }
  // Lets the loop turn a little, to show that nothing more arrives.
  void settle() {
    // The predicate never holds, so the loop always runs for the full 0.1, letting late events
    // show up.
    RunLoop::main().runUntil([] { return false; }, 0.1);
  }

  // Made after the fixture has set up the main loop the socket lives on.
  void SetUp() override {
    SandboxTest::SetUp();
    socket_ = TcpSocket::make(recorder_);
  }

  // The recorder is shared with the socket, so it stays alive and readable after the socket is
  // reset.
  std::shared_ptr<TcpRecorder> recorder_ = std::make_shared<TcpRecorder>();
  std::shared_ptr<TcpSocket> socket_;
};

// The peer reads exactly 5 bytes and then sends 15. readToLength(8) takes "HEADER01", and
// readAvailable takes the remaining "payload". All four steps are queued before the connection
// exists, so no event can arrive until the loop runs.
TEST_F(TcpSocketTest, ReadsAndWritesQueuedWhileConnectingRunInOrderOnceConnected) {
  std::promise<std::string> received;
  TcpPeer peer([&](asio::ip::tcp::socket& s) {
    std::string hello(5, '\0');
    asio::read(s, asio::buffer(hello));
    received.set_value(hello);
    asio::write(s, asio::buffer(std::string("HEADER01payload")));
    TcpPeer::drain(s);
  });

  // Each step queued with a time-out of 5 may start a timer. Once every step is done, the count
  // must be back at this baseline.
  const std::size_t timers = RunLoop::main().pendingTimerCount();
  ASSERT_TRUE(socket_->connect("127.0.0.1", peer.port(), 5));
  socket_->write("hello", 5, 1);
  socket_->readToLength(8, 5, 2);
  socket_->readAvailable(5, 3);
  EXPECT_TRUE(recorder_->events.empty());
  EXPECT_FALSE(socket_->isConnected());

  ASSERT_TRUE(waitForEvents(4));
  EXPECT_EQ(recorder_->events,
            (Events{"connect 127.0.0.1", "write 1", "read 2 HEADER01", "read 3 payload"}));
  EXPECT_EQ(RunLoop::main().pendingTimerCount(), timers) << "every time-out ended with its step";
  EXPECT_EQ(received.get_future().get(), "hello");
  EXPECT_TRUE(socket_->isConnected());

  EXPECT_TRUE(RunLoop::main().awaitsReal()) << "the peer may speak at any time";
  socket_->disconnect();
  EXPECT_FALSE(socket_->isConnected());
  // disconnect changes the state at once, but its event arrives only on a later turn of the loop,
  // so the count is still 4.
  EXPECT_FALSE(RunLoop::main().awaitsReal()) << "nothing is to come from a closed socket";
  EXPECT_EQ(recorder_->events.size(), 4u);
  ASSERT_TRUE(waitForEvents(5));
  EXPECT_EQ(recorder_->events.back(), "disconnect");
}

// The second read has a 2.0 time-out but waits behind a read with no time-out. Its clock starts
// only when it begins, so the earlier advance of 10 cannot expire it. After it starts, 1.9 passes
// and then its data arrives in time. A third read sees 1.9 and then 0.1 pass, reaching 2.0, and it
// times out.
TEST_F(TcpSocketTest, ASecondReadWaitsForTheFirstAndItsTimeOutStartsWhenItBegins) {
  std::promise<void> sendFirst, sendSecond;
  TcpPeer peer([&](asio::ip::tcp::socket& s) {
    sendFirst.get_future().wait();
    asio::write(s, asio::buffer(std::string("abcdef")));
    sendSecond.get_future().wait();
    asio::write(s, asio::buffer(std::string("xyz")));
    TcpPeer::drain(s);
  });

  ASSERT_TRUE(socket_->connect("127.0.0.1", peer.port()));
  socket_->readAvailable(TcpSocket::kNoTimeout, 1);
  socket_->readToLength(3, 2.0, 2);
  ASSERT_TRUE(waitForEvents(1));
  // The second read has not begun, so its time-out has not either.
  RunLoop::main().advance(10);
  EXPECT_EQ(recorder_->events.size(), 1u);

  sendFirst.set_value();
  ASSERT_TRUE(waitForEvents(2));
  // settle shows that readToLength(3) got nothing from "abcdef", which went entirely to the first
  // read.
  settle();
  EXPECT_EQ(recorder_->events, (Events{"connect 127.0.0.1", "read 1 abcdef"}));

  RunLoop::main().advance(1.9);
  sendSecond.set_value();
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(recorder_->events.back(), "read 2 xyz");

  socket_->readToLength(4, 2.0, 3);
  RunLoop::main().advance(1.9);
  EXPECT_EQ(recorder_->events.size(), 3u);
  RunLoop::main().advance(0.1);
  // On a read time-out the socket is already not connected before its disconnect event is
  // delivered.
  EXPECT_FALSE(socket_->isConnected());
  ASSERT_TRUE(waitForEvents(4));
  EXPECT_EQ(recorder_->events.back(), "disconnect ReadTimedOut");
}

// Only 3 of the 8 requested bytes arrive before the peer closes. No read event carries the partial
// "abc"; the link just ends with ClosedByPeer.
TEST_F(TcpSocketTest, APeerClosingMidReadEndsTheLinkWithoutAPartialRead) {
  TcpPeer peer([](asio::ip::tcp::socket& s) {
    asio::write(s, asio::buffer(std::string("abc")));
    s.close();
  });
  ASSERT_TRUE(socket_->connect("127.0.0.1", peer.port()));
  socket_->readToLength(8, TcpSocket::kNoTimeout, 1);
  ASSERT_TRUE(waitForEvents(2));
  settle();
  EXPECT_EQ(recorder_->events, (Events{"connect 127.0.0.1", "disconnect ClosedByPeer"}));
  EXPECT_TRUE(socket_->isDisconnected());
}

TEST_F(TcpSocketTest, DisconnectAfterWritingDeliversEveryQueuedWriteFirst) {
  constexpr std::size_t kChunk = 256 * 1024;
  std::promise<std::size_t> received;
  TcpPeer peer([&](asio::ip::tcp::socket& s) { received.set_value(TcpPeer::drain(s)); });

  ASSERT_TRUE(socket_->connect("127.0.0.1", peer.port()));
  // Three chunks of 256 KiB each, so the peer should count 3 * 262144 = 786432 bytes.
  for (long tag = 1; tag <= 3; ++tag) socket_->write(std::string(kChunk, 'x'), 5, tag);
  socket_->disconnectAfterWriting();
  // The write and read queued after disconnectAfterWriting produce no events for tags 4 and 5.
  socket_->write("late", TcpSocket::kNoTimeout, 4);
  socket_->readAvailable(TcpSocket::kNoTimeout, 5);

  ASSERT_TRUE(waitForEvents(5));
  settle();
  EXPECT_EQ(recorder_->events,
            (Events{"connect 127.0.0.1", "write 1", "write 2", "write 3", "disconnect"}));
  auto total = received.get_future();
  ASSERT_EQ(total.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(total.get(), 3 * kChunk);
}

TEST_F(TcpSocketTest, DisconnectNowDropsQueuedWritesAndADetachedDelegateHearsNothing) {
  {
    // The first peer is scoped so that it is destroyed before the second one is made.
    TcpPeer peer([](asio::ip::tcp::socket& s) { TcpPeer::drain(s); });
    ASSERT_TRUE(socket_->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(waitForEvents(1));
    // The 8 MiB write (8 << 20 bytes) is queued and disconnect is called right after it, so no
    // write event is expected.
    socket_->write(std::string(8 << 20, 'x'), TcpSocket::kNoTimeout, 1);
    socket_->disconnect();
    ASSERT_TRUE(waitForEvents(2));
    settle();
    EXPECT_EQ(recorder_->events, (Events{"connect 127.0.0.1", "disconnect"}));
  }
  recorder_->events.clear();
  TcpPeer peer([](asio::ip::tcp::socket& s) { TcpPeer::drain(s); });
  ASSERT_TRUE(socket_->connect("127.0.0.1", peer.port()));
  ASSERT_TRUE(waitForEvents(1));
  // With an empty delegate, the following disconnect is still performed but reported to no one.
  socket_->setDelegate({});
  socket_->disconnect();
  settle();
  EXPECT_EQ(recorder_->events, (Events{"connect 127.0.0.1"}));
}

TEST_F(TcpSocketTest, AFailedConnectEndsInDisconnectAndASecondConnectIsRefusedAtOnce) {
  std::uint16_t closedPort;
  {
    asio::io_context io;
    // Binding a probe and then releasing it yields a port on which nothing listens, so a connect
    // there is refused.
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    closedPort = probe.local_endpoint().port();
  }
  ASSERT_TRUE(socket_->connect("127.0.0.1", closedPort, 5));
  std::string error;
  // A second connect while the first is still pending fails at once, fills in the error text, and
  // adds no event.
  EXPECT_FALSE(socket_->connect("127.0.0.1", closedPort, 5, &error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(waitForEvents(1));
  settle();
  EXPECT_EQ(recorder_->events, (Events{"disconnect ConnectionRefused"}));

  // An empty host is rejected synchronously and produces no delegate event.
  EXPECT_FALSE(socket_->connect("", 80, 5, &error));
  settle();
  EXPECT_EQ(recorder_->events.size(), 1u);
}

TEST_F(TcpSocketTest, AConnectThatHangsTimesOutOnThePlatformClock) {
  // A listener whose accept queue is full drops further handshakes, so a connect hangs.
  asio::io_context io;
  asio::ip::tcp::acceptor full(io);
  full.open(asio::ip::tcp::v4());
  full.bind({asio::ip::make_address("127.0.0.1"), 0});
  // With a backlog of 0 and eight filler connects run for 200 ms, the accept queue is full, so the
  // handshake of the connect under test hangs.
  full.listen(0);
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> fillers;
  for (int i = 0; i < 8; ++i) {
    fillers.push_back(std::make_unique<asio::ip::tcp::socket>(io));
    fillers.back()->async_connect(full.local_endpoint(), [](const std::error_code&) {});
  }
  io.run_for(std::chrono::milliseconds(200));

  ASSERT_TRUE(socket_->connect("127.0.0.1", full.local_endpoint().port(), 5));
  // A real 0.2 run first shows the connect really hangs rather than failing.
  RunLoop::main().runUntil([] { return false; }, 0.2);
  ASSERT_TRUE(recorder_->events.empty()) << recorder_->events.front();
  RunLoop::main().advance(4.9);
  EXPECT_TRUE(recorder_->events.empty());
  // Advancing 4.9 and then 0.1 reaches the time-out of 5, which ends the connect with
  // ConnectTimedOut.
  RunLoop::main().advance(0.1);
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(recorder_->events, (Events{"disconnect ConnectTimedOut"}));
  EXPECT_TRUE(socket_->isDisconnected());
}

TEST_F(TcpSocketTest, DroppingTheSocketClosesTheConnectionSilently) {
  std::promise<std::size_t> received;
  TcpPeer peer([&](asio::ip::tcp::socket& s) { received.set_value(TcpPeer::drain(s)); });
  ASSERT_TRUE(socket_->connect("127.0.0.1", peer.port()));
  socket_->readAvailable(TcpSocket::kNoTimeout, 1);
  ASSERT_TRUE(waitForEvents(1));
  // Dropping the last reference closes the connection, which lets the peer's drain finish. The
  // recorder hears no disconnect.
  socket_.reset();
  auto total = received.get_future();
  ASSERT_EQ(total.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  settle();
  EXPECT_EQ(recorder_->events, (Events{"connect 127.0.0.1"}));
}

// What the device console's idle rule reads: writes still to go out, reads done, over every
// socket; a socket that ends with writes queued leaves none counted.
TEST_F(TcpSocketTest, WritesUnderWayAndReadsDoneAreCountedOverEverySocket) {
  TcpPeer peer([](asio::ip::tcp::socket& s) {
    asio::write(s, asio::buffer(std::string("pong")));
    TcpPeer::drain(s);
  });
  // The counters are process-wide, so the test compares them against snapshots rather than against
  // zero.
  const std::size_t pending = TcpSocket::writesPending();
  const std::uint64_t reads = TcpSocket::readsDone();
  ASSERT_TRUE(socket_->connect("127.0.0.1", peer.port()));
  socket_->write("ping", TcpSocket::kNoTimeout, 1);
  socket_->readToLength(4, TcpSocket::kNoTimeout, 2);
  // The write is counted as pending from the moment it is queued, before the connection exists,
  // and stops counting once its write event has arrived.
  EXPECT_EQ(TcpSocket::writesPending(), pending + 1);
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(TcpSocket::writesPending(), pending);
  EXPECT_EQ(TcpSocket::readsDone(), reads + 1);

  socket_->write(std::string(8 << 20, 'x'), TcpSocket::kNoTimeout, 3);
  socket_->write("more", TcpSocket::kNoTimeout, 4);
  // disconnect drops the 8 MiB write and "more", so both come off the pending count at once.
  socket_->disconnect();
  EXPECT_EQ(TcpSocket::writesPending(), pending) << "dropped by disconnect";

  auto other = TcpSocket::make();
  ASSERT_TRUE(other->connect("127.0.0.1", peer.port()));
  other->write("queued while connecting", TcpSocket::kNoTimeout, 1);
  // Resetting a socket that has a write queued while connecting removes that write from the count.
  other.reset();
  EXPECT_EQ(TcpSocket::writesPending(), pending) << "dropped with the socket";
}

}  // namespace
