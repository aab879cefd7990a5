#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sim/login/LoginHost.h"
#include "sim/service/ServiceInterface.h"
#include "tests/sim/raw_peer.h"
#include "tests/support/SandboxTest.h"

namespace {

class LoginHostTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    host_ = sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir(), tickets_);
    ASSERT_TRUE(host_);
  }

  int connectToHost() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(host_->port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }

  // What arrives before the host closes the connection; "<open>" when it stays open.
  static std::string readUntilClosed(int fd, int timeoutMs = rawpeer::kHangGuardMs) {
    std::string got;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return "<open>";
      char buf[512];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return got;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }

  sim::Tickets tickets_;
  std::unique_ptr<sim::LoginHost> host_;
};

}  // namespace

TEST_F(LoginHostTest, RequestsOutsideTheFramingEndTheConnectionUnanswered) {
  const std::string requests[] = {
      "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
      "POST / HTTP/1.1\r\nAccept:*/*\r\nConnection: Keep-Alive\r\nContent-Length: 4\r\n\r\nabcd",
      "POST HTTP/1.1\r\nAccept:*/*\r\nConnection: Keep-Alive\r\nContent-Length: 99999\r\n\r\n",
      std::string(2000, 'x'),
  };
  for (const auto& request : requests) {
    int fd = connectToHost();
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    EXPECT_EQ(readUntilClosed(fd), "") << request.substr(0, 40);
    ::close(fd);
  }
}

TEST_F(LoginHostTest, ALoginRequestWithTheWrongLayoutIsNotAnswered) {
  // Framed correctly, but the body is all zeros.
  std::string request =
      "POST HTTP/1.1\r\nAccept:*/*\r\nConnection: Keep-Alive\r\nContent-Length: 487\r\n\r\n" +
      std::string(487, '\0');
  int fd = connectToHost();
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  EXPECT_EQ(readUntilClosed(fd), "");
  ::close(fd);
  EXPECT_EQ(host_->journal().requests().size(), 1u);
  EXPECT_FALSE(host_->journal().lastIssue());
}

// A client has its deadlines: for the first byte of each request and for the whole request,
// whatever its pace. Past them the connection closes unanswered, never before them, while the
// client still sends; a request within them is read (this one, all zeros, then dropped). The one
// within has a second to spare on a host of its own, so that a busy machine running the client
// late does not take it past one; the host's own lateness only moves its deadlines on.
TEST_F(LoginHostTest, AClientIdleOrSlowPastItsDeadlineIsCutOff) {
  host_->setDeadlines({.idleSeconds = 0.4, .requestSeconds = 0.6});
  auto roomy = sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir(), tickets_);
  ASSERT_TRUE(roomy);
  roomy->setDeadlines({.idleSeconds = 2.2, .requestSeconds = 1.2});
  const std::string zeros =
      "POST HTTP/1.1\r\nAccept:*/*\r\nConnection: Keep-Alive\r\nContent-Length: 487\r\n\r\n" +
      std::string(487, '\0');
  struct Case {
    std::string name;
    const sim::LoginHost& host;
    rawpeer::Pieces pieces;
    std::size_t read;  // requests the host read
    double closesAt;   // seconds after the connection opened, at the earliest
  };
  const std::vector<Case> cases{
      {"no byte by the idle deadline", *host_, {}, 0, 0.4},
      {"a request still coming at its deadline", *host_,
       rawpeer::then({{0, zeros.substr(0, 20)}}, rawpeer::trickle(150)), 0, 0.6},
      // Begun at 1.1 s, whole by 1.3 s: its deadline runs from its first byte.
      {"a request begun and whole within their deadlines",
       *roomy,
       {{1100, zeros.substr(0, 40)}, {1300, zeros.substr(40)}},
       1,
       1.3},
  };
  // Side by side, each on a connection of its own.
  std::vector<std::future<rawpeer::Timed>> timings;
  for (const auto& c : cases)
    timings.push_back(std::async(std::launch::async,
                                 [&] { return rawpeer::timedExchange(c.host.port(), c.pieces); }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const rawpeer::Timed timed = timings[i].get();
    EXPECT_EQ(timed.status, 0) << "closed unanswered; -1: still open";
    EXPECT_GE(timed.seconds, c.closesAt - 0.05);
  }
  EXPECT_EQ(host_->journal().requests().size(), 0u);
  EXPECT_EQ(roomy->journal().requests().size(), 1u);
}

TEST_F(LoginHostTest, StopClosesOpenConnectionsAtOnce) {
  // The client may idle a minute: only the stop ends its connection before the hang guard.
  host_->setDeadlines({.idleSeconds = 60, .requestSeconds = 60});
  int idle = connectToHost();
  for (int i = 0; i < rawpeer::kHangGuardMs / 10 && host_->journal().connections() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(host_->journal().connections(), 1u) << "the host serves it";
  auto start = std::chrono::steady_clock::now();
  host_->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(rawpeer::kHangGuardMs));
  EXPECT_EQ(readUntilClosed(idle), "");
  ::close(idle);
}

TEST_F(LoginHostTest, StartFailsWithoutDataOrOnABusyPort) {
  EXPECT_FALSE(sim::LoginHost::start(0, home() / "nowhere", tickets_));
  EXPECT_FALSE(sim::LoginHost::start(host_->port(), sim::SimAccounts::defaultDataDir(), tickets_));
}

TEST(LoginHostPasswords, AChangedPasswordHoldsForEachLoginTypeAndTheOldOneNoLonger) {
  auto data = sim::SimAccounts::load(sim::SimAccounts::defaultDataDir());
  ASSERT_TRUE(data);
  sim::LoginAccounts accounts(*data);
  const sim::SimAccount* byName = accounts.all().findForLogin(1, "demo");
  const sim::SimAccount* byMobile = accounts.all().findForLogin(5, "13800138000");
  ASSERT_TRUE(byName && byMobile);
  ASSERT_EQ(byName->userId, byMobile->userId);
  EXPECT_TRUE(accounts.passwordMatches("10001", "demo1234"));

  EXPECT_TRUE(accounts.changePassword("10001", "newpass88"));
  EXPECT_EQ(accounts.password(*byName), "newpass88");
  EXPECT_EQ(accounts.password(*byMobile), "newpass88");
  EXPECT_FALSE(accounts.passwordMatches("10001", "demo1234"));
  EXPECT_TRUE(accounts.passwordMatches("10001", "newpass88"));
  EXPECT_EQ(byName->password, "demo1234") << "the data set stays as read";

  for (const char* stranger : {"99999", "10001x", "", "-1"}) {
    EXPECT_FALSE(accounts.changePassword(stranger, "x")) << stranger;
    EXPECT_FALSE(accounts.passwordMatches(stranger, "demo1234")) << stranger;
  }
}

TEST(LoginHostSecureLogin, AnAccountWithSecureLoginOnLogsInByMobileOnly) {
  auto data = sim::SimAccounts::load(sim::SimAccounts::defaultDataDir());
  ASSERT_TRUE(data);
  auto accounts = std::make_shared<sim::LoginAccounts>(*data);
  const sim::SimAccount* demo = accounts->all().findForLogin(1, "demo");
  const sim::SimAccount* unbound = accounts->all().findForLogin(5, "13700137000");
  ASSERT_TRUE(demo && unbound);
  sim::ServiceInterface service(sim::SimAccounts::defaultDataDir());
  service.patchAccount("10001", {{"SaferFlag", 1536}});
  EXPECT_FALSE(accounts->mobileLoginOnly(*demo)) << "nothing is known before the service serves";

  sim::LoginAccounts::serve(accounts, service);
  EXPECT_TRUE(accounts->mobileLoginOnly(*demo));
  EXPECT_FALSE(accounts->mobileLoginOnly(*unbound));
  service.patchAccount("10001", {{"SaferFlag", 512}});
  EXPECT_FALSE(accounts->mobileLoginOnly(*demo));
}
