// The IM client's logout and its TCP link: the logout frame goes out before the connection
// closes, and no connection is left behind, also after the service's forced logout.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "im/IMDravTool.h"
#include "im/SocketGCDTCPClient.h"
#include "platform/foundation/Timer.h"
#include "shared/im/IMFrameBuilder.h"
#include "tests/app/service/service_client_fixture.h"

namespace {

using varsk::Bytes;
using varsk::IMDravTool;
using varsk::SocketGCDTCPClient;

// The IM server's end of the link: accepts one connection on loopback and keeps what arrives
// until the client closes it.
class ImPeer {
 public:
  // The listening socket binds to port 0 on loopback so the system picks a free port; port_ can
  // read it in the initializer list only because it is declared after acceptor_, which is declared
  // after io_.
  ImPeer()
      : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}),
        port_(acceptor_.local_endpoint().port()) {
    // The reader thread takes a single connection; if accept fails it ends at once and connection_
    // stays -1, so drop and the destructor have nothing to shut down.
    thread_ = std::thread([this] {
      asio::ip::tcp::socket socket(io_);
      std::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec) return;
      {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the wait in drop cannot miss the change, and atomic so the
        // destructor can read it without the lock.
        connection_ = socket.native_handle();
      }
      accepted_.notify_all();
      char buffer[4096];
      while (!ec) {
        std::size_t n = socket.read_some(asio::buffer(buffer), ec);
        std::lock_guard lock(mutex_);
        // Appended under the lock, since received() copies the buffer from the test's thread.
        received_.insert(received_.end(), buffer, buffer + n);
      }
      // True only when reading ended in end-of-file; any other error leaves it false.
      closedByClient_ = ec == asio::error::eof;
    });
  }
  // Shuts down the listening socket for a thread still waiting in accept, then any taken
  // connection, so the join below can return.
  ~ImPeer() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    // A client that is still connected must not keep the reader waiting.
    if (int connection = connection_.load(); connection >= 0) ::shutdown(connection, SHUT_RDWR);
    // The thread uses io_, mutex_ and received_, so it is joined before any member is destroyed.
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  // The server ends the connection, once it has taken it (the client may see it up sooner).
  void drop() {
    std::unique_lock lock(mutex_);
    // Waits at most five seconds for the accept; on timeout connection_ is still -1 and nothing is
    // shut down.
    accepted_.wait_for(lock, std::chrono::seconds(5), [this] { return connection_.load() >= 0; });
    if (int connection = connection_.load(); connection >= 0) ::shutdown(connection, SHUT_RDWR);
  }
  bool closedByClient() const { return closedByClient_; }
  Bytes received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable accepted_;
  Bytes received_;
  std::atomic<int> connection_{-1};
  std::atomic<bool> closedByClient_{false};
};

class StatusRecorder : public varsk::IMStatusDelegate {
 public:
  // Keeps each reported status code in call order and ignores the other arguments.
  void statusForIM(int code, const std::optional<Bytes>&,
                   const std::optional<std::string>&) override {
    codes.push_back(code);
  }
  std::vector<int> codes;
};

class ImLinkTest : public testsupport::SandboxTest {
 protected:
  // The delegate and the socket client are process-wide singletons, so each test leaves them
  // cleared and cut for the next.
  void TearDown() override {
    IMDravTool::sharedInstance().setStatusIMDelegate({});
    link().cutOffSocket();
    SandboxTest::TearDown();
  }
  static SocketGCDTCPClient& link() { return SocketGCDTCPClient::sharedInstance(); }
  static platform::RunLoop& loop() { return platform::RunLoop::main(); }
  bool connect(const ImPeer& peer) {
    link().socketConnectHostWithHost("127.0.0.1", peer.port());
    // True once the shared client reports itself connected; false if the loop's limit of 10 passes
    // first.
    return loop().runUntil([] { return link().socketConnectStatus(); }, 10);
  }
};

TEST_F(ImLinkTest, LogoutWithoutAConnectionOnlyReports) {
  auto recorder = std::make_shared<StatusRecorder>();
  IMDravTool::sharedInstance().setStatusIMDelegate(recorder);
  IMDravTool::sharedInstance().loginOutAction();
  // With nothing connected the logout reports only kLogoutBuilt and opens no connection.
  EXPECT_EQ(recorder->codes, std::vector<int>{varsk::imstatus::kLogoutBuilt});
  EXPECT_FALSE(link().socketConnectStatus());

  // A screen that went away hears nothing more.
  recorder.reset();
  IMDravTool::sharedInstance().loginOutAction();
}

TEST_F(ImLinkTest, LogoutWritesTheFrameBeforeTheLinkCloses) {
  auto& im = IMDravTool::sharedInstance();
  // The user id 20001 and the check number 77 are what the expected frame logout(20001, 77) is
  // built from.
  im.createAccountWithST("U1Q=", "20001", "tester");
  im.setSrvCheckNum(77);
  ImPeer peer;
  ASSERT_TRUE(connect(peer));
  auto keepAlive = platform::Timer::scheduled(60, true, [](platform::Timer&) {});
  // A repeating timer registered as the keep-alive, so the test can see the logout invalidate it
  // and clear the client's reference.
  link().setConnectTimer(keepAlive);

  im.loginOutAction();
  // Down for everyone from the call on, with the keep-alive stopped.
  EXPECT_FALSE(link().socketConnectStatus());
  EXPECT_EQ(link().connectTimer(), nullptr);
  EXPECT_FALSE(keepAlive->isValid());

  ASSERT_TRUE(loop().runUntil([&] { return peer.closedByClient(); }, 10));
  // The peer must hold exactly the logout frame: nothing else was written on the link, and the
  // frame arrived before the close.
  EXPECT_EQ(peer.received(), varsk::IMFrameBuilder::logout(20001, 77));
  // The stored credentials stay for the next start.
  EXPECT_EQ(im.str_userId(), "20001");
  EXPECT_EQ(im.str_ST(), "U1Q=");
}

TEST_F(ImLinkTest, ANewConnectionReplacesTheOldOneAndWritesTheLoginFirst) {
  ImPeer first;
  ASSERT_TRUE(connect(first));
  ImPeer second;
  const Bytes login = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Login data set before the second connect is written first on the new link; it is cleared again
  // once that connect has succeeded.
  link().setLoginData(login);
  ASSERT_TRUE(connect(second));
  link().setLoginData(std::nullopt);
  ASSERT_TRUE(loop().runUntil([&] { return first.closedByClient(); }, 10));
  // The first peer was closed by the client without receiving a single byte.
  EXPECT_TRUE(first.received().empty());
  ASSERT_TRUE(loop().runUntil([&] { return second.received().size() == login.size(); }, 10));
  EXPECT_EQ(second.received(), login);
}

TEST_F(ImLinkTest, AServerThatDropsTheLinkLeavesItDisconnected) {
  ImPeer peer;
  ASSERT_TRUE(connect(peer));
  peer.drop();
  EXPECT_TRUE(loop().runUntil([] { return !link().socketConnectStatus(); }, 10));
  // Nothing to write on, nothing fails.
  IMDravTool::sharedInstance().loginOutAction();
}

class ForcedLogoutImTest : public servicetest::ServiceClientTest {};

TEST_F(ForcedLogoutImTest, ExpiredLoginCutsTheImLinkAfterTheToast) {
  storeSession();
  IMDravTool::sharedInstance().createAccountWithST("U1Q=", "10001", "demo");
  IMDravTool::sharedInstance().setSrvCheckNum(0);
  ImPeer peer;
  SocketGCDTCPClient::sharedInstance().socketConnectHostWithHost("127.0.0.1", peer.port());
  ASSERT_TRUE(loop().runUntil(
      [] { return SocketGCDTCPClient::sharedInstance().socketConnectStatus(); }, 10));

  service().tickets().revoke(servicetest::kUserId);
  // This service call meets the revoked ticket; the toast comes first while the link stays up.
  client().skinOfHeroWithSuccess(nullptr, nullptr, false);
  ASSERT_TRUE(loop().runUntil([this] { return !toasts().empty(); }, 10));
  EXPECT_TRUE(SocketGCDTCPClient::sharedInstance().socketConnectStatus());

  // Two seconds later on the loop's clock the forced logout has cut the link, after sending the
  // logout frame with check number 0.
  loop().advance(2);
  EXPECT_FALSE(SocketGCDTCPClient::sharedInstance().socketConnectStatus());
  ASSERT_TRUE(loop().runUntil([&] { return peer.closedByClient(); }, 10));
  EXPECT_EQ(peer.received(), varsk::IMFrameBuilder::logout(10001, 0));
}

}  // namespace
