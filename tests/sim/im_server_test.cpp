#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "im/Person.h"
#include "shared/Base64.h"
#include "shared/im/IMChatFrames.h"
#include "shared/im/IMChecksum.h"
#include "shared/im/IMFrameBuilder.h"
#include "shared/im/IMFrameDispatcher.h"
#include "sim/im/ImServer.h"
#include "sim/im/ImStreamCutter.h"
#include "tests/sim/raw_peer.h"
#include "tests/support/SandboxTest.h"

namespace {

using varsk::Bytes;
using varsk::IMCommand;
using varsk::IMFrameBuilder;

constexpr std::uint32_t kDemo = 10001;    // friends with alice
constexpr std::uint32_t kAlice = 10011;   // friends with demo and bob
constexpr std::uint32_t kBob = 10012;     // friends with alice and carol
constexpr std::uint32_t kCarol = 10013;   // friends with bob only
constexpr std::uint32_t kLonely = 10002;  // no friends
constexpr std::uint32_t kLoopback = 0x0100007F;

// A player's side of the IM connection, blocking, as plain as the tests need it.
class Client {
 public:
  explicit Client(std::uint16_t port) : cutter_(1 << 20) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~Client() { close(); }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  void send(const Bytes& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // The next whole frame; nothing when none comes in time or the server closes.
  std::optional<Bytes> frame(int timeoutMs = rawpeer::kHangGuardMs) {
    for (;;) {
      if (auto f = cutter_.next()) return f;
      if (eof_ || !fill(timeoutMs)) return std::nullopt;
    }
  }

  template <typename Event>
  std::optional<Event> next(int timeoutMs = rawpeer::kHangGuardMs) {
    auto f = frame(timeoutMs);
    if (!f) return std::nullopt;
    auto event = varsk::IMFrameDispatcher::decodeTcpFrame(*f);
    if (!event || !std::holds_alternative<Event>(*event)) {
      ADD_FAILURE() << "another frame came, command " << std::hex << varsk::getU16(f->data());
      return std::nullopt;
    }
    return std::get<Event>(*event);
  }

  // Nothing came of what the server handled so far on this connection, and it stays open: the
  // next frame is the answer to a probe sent now, which the server writes after all it wrote
  // before. The probe is a keep-alive once a player is logged in, else a login with no ticket.
  bool quiet() {
    if (userId != 0) {
      send(IMFrameBuilder::keepAlive(userId, checkNum));
      return next<varsk::IMKeepAliveReply>().has_value();
    }
    send(IMFrameBuilder::login(kDemo, "demo", "not base64!"));
    const auto refused = next<varsk::IMLoginReply>();
    return refused && refused->result != 0;
  }

  // The server closes the connection (frames before the close are dropped).
  bool closedByServer(int timeoutMs = rawpeer::kHangGuardMs) {
    while (!eof_)
      if (!fill(timeoutMs)) return false;
    return true;
  }

  std::uint32_t userId = 0;
  std::uint32_t checkNum = 0;

 private:
  bool fill(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    std::uint8_t buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      eof_ = true;
      return true;
    }
    cutter_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool eof_ = false;
  sim::ImStreamCutter cutter_;
};

class ImServerTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    startServer(sim::SimAccounts::defaultDataDir());
  }

  void startServer(const std::filesystem::path& dataDir) {
    server_.reset();
    server_ = sim::ImServer::start(0, dataDir, tickets_);
    ASSERT_TRUE(server_);
  }

  // What the login host records when it hands a player a ticket; the text the client keeps.
  std::string issueTicket(std::uint32_t userId, std::uint32_t serviceId = 10070) {
    std::string ticket(512, '\0');
    for (char& c : ticket) c = static_cast<char>(random_());
    tickets_.issue(userId, serviceId, ticket);
    return varsk::Base64::encode(ticket);
  }

  std::unique_ptr<Client> connect() { return std::make_unique<Client>(server_->port()); }

  std::unique_ptr<Client> login(std::uint32_t userId) {
    auto client = connect();
    client->send(IMFrameBuilder::login(userId, "player", issueTicket(userId)));
    auto reply = client->next<varsk::IMLoginReply>();
    EXPECT_TRUE(reply && reply->result == 0) << userId;
    if (reply) client->checkNum = reply->checkNum;
    client->userId = userId;
    return client;
  }

  std::vector<varsk::IMFriendListPage> friendList(Client& client, std::size_t pages) {
    client.send(IMFrameBuilder::friendList(client.userId, client.checkNum));
    std::vector<varsk::IMFriendListPage> got;
    for (std::size_t i = 0; i < pages; ++i) {
      auto page = client.next<varsk::IMFriendListPage>();
      if (!page) break;
      got.push_back(*page);
    }
    return got;
  }

  // The server's thread changes its state: look until it holds, up to the hang guard.
  static bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < rawpeer::kHangGuardMs / 10; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  static void expectStatus(Client& client, std::uint32_t friendId, bool online) {
    auto notice = client.next<varsk::IMFriendStatus>();
    ASSERT_TRUE(notice) << client.userId << " hears of " << friendId;
    EXPECT_EQ(notice->friendId, friendId);
    EXPECT_EQ(notice->online, online ? 1 : 0);
    EXPECT_EQ(notice->address, online ? kLoopback : 0u);
  }

  sim::Tickets tickets_;
  std::unique_ptr<sim::ImServer> server_;
  std::mt19937 random_{12345};
};

}  // namespace

TEST_F(ImServerTest, ALoginWithTheImTicketIsAccepted) {
  auto demo = login(kDemo);
  EXPECT_NE(demo->checkNum, 0u);
  EXPECT_TRUE(server_->isOnline(kDemo));
  EXPECT_EQ(server_->journal().count(IMCommand::Login, kDemo), 1u);

  // The check number of the login goes with every request after it.
  demo->send(IMFrameBuilder::keepAlive(kDemo, demo->checkNum));
  EXPECT_TRUE(demo->next<varsk::IMKeepAliveReply>());
  demo->send(IMFrameBuilder::keepAlive(kDemo, demo->checkNum + 1));
  demo->send(IMFrameBuilder::keepAlive(kAlice, demo->checkNum));
  // Not answered: the friend list asked for next is the next to come.
  EXPECT_EQ(friendList(*demo, 1).size(), 1u);
}

TEST_F(ImServerTest, EveryOtherTicketIsRefusedAndTheConnectionWaits) {
  std::string imTicket = issueTicket(kDemo);
  std::string aliceTicket = issueTicket(kAlice);
  auto withByte = [](Bytes frame, std::size_t at, std::uint8_t value) {
    frame[at] = value;
    return frame;
  };
  auto cut = [](Bytes frame, std::size_t size) {
    frame.resize(size);
    return frame;
  };
  struct Case {
    const char* name;
    Bytes frame;
  };
  const Case cases[] = {
      {"service ticket", IMFrameBuilder::login(kDemo, "demo", issueTicket(kDemo, 30010))},
      {"garbage",
       IMFrameBuilder::login(kDemo, "demo", varsk::Base64::encode(std::string(512, 'x')))},
      {"no ticket", IMFrameBuilder::login(kDemo, "demo", "not base64!")},
      {"another player's", IMFrameBuilder::login(kDemo, "demo", aliceTicket)},
      {"unknown player", IMFrameBuilder::login(42, "demo", imTicket)},
      {"ids differ", withByte(IMFrameBuilder::login(kDemo, "demo", imTicket), 468, 0)},
      {"copies differ", withByte(IMFrameBuilder::login(kDemo, "demo", imTicket), 700, 0x5A)},
      {"cut short", cut(IMFrameBuilder::login(kDemo, "demo", imTicket), 600)},
  };
  for (const auto& c : cases) {
    auto client = connect();
    Bytes frame = c.frame;
    varsk::putU32(frame, 4, static_cast<std::uint32_t>(frame.size()));
    client->send(frame);
    auto reply = client->next<varsk::IMLoginReply>();
    ASSERT_TRUE(reply) << c.name;
    EXPECT_NE(reply->result, 0u) << c.name;
    // Nothing counts without a login; the connection stays open.
    client->send(IMFrameBuilder::friendList(kDemo, 0));
    EXPECT_TRUE(client->quiet()) << c.name;
  }
  EXPECT_FALSE(server_->isOnline(kDemo));

  // A newer ticket replaces the older one.
  std::string older = imTicket;
  issueTicket(kDemo);
  auto client = connect();
  client->send(IMFrameBuilder::login(kDemo, "demo", older));
  EXPECT_EQ(client->next<varsk::IMLoginReply>()->result, 1u);
}

TEST_F(ImServerTest, FriendListsComeInPagesOfTwenty) {
  struct Case {
    const char* dir;
    std::uint32_t hub;
    std::size_t friends;
    std::size_t pages;
  };
  for (const auto& c :
       {Case{"friends45", 20000000, 45, 3}, Case{"friends500", 30000000, 500, 25}}) {
    startServer(sim::SimAccounts::defaultDataDir() / "im" / c.dir);
    auto friend7 = login(c.hub + 7);
    auto hub = login(c.hub);
    auto pages = friendList(*hub, c.pages);
    ASSERT_EQ(pages.size(), c.pages) << c.dir;
    EXPECT_TRUE(hub->quiet());

    std::size_t seen = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const auto& page = pages[p];
      EXPECT_EQ(page.begin, 1u);
      EXPECT_EQ(page.current, p + 1);
      EXPECT_EQ(page.all, static_cast<std::int32_t>(c.pages));
      EXPECT_EQ(page.groupName, "myfriend");
      EXPECT_EQ(page.groupChecksum, pages[0].groupChecksum);
      EXPECT_EQ(page.records.size(), std::min<std::size_t>(20, c.friends - seen));
      for (const auto& r : page.records) {
        ++seen;
        EXPECT_EQ(r.userId, c.hub + seen);
        bool online = r.userId == c.hub + 7;
        EXPECT_EQ(r.online, online ? 1 : 0) << r.userId;
        EXPECT_EQ(r.address, online ? kLoopback : 0u) << r.userId;
        EXPECT_EQ(r.attribute, '0');
      }
    }
    EXPECT_EQ(seen, c.friends);
    // The name is cut to its 16 UTF-16 units; the others are whole.
    EXPECT_EQ(pages[0].records[0].userName, "名字很长很长的一位好友玩家名字很");
    EXPECT_EQ(pages[0].records[1].userName, "好友002");
  }
}

TEST_F(ImServerTest, FriendListWithoutPages) {
  auto lonely = login(kLonely);
  lonely->send(IMFrameBuilder::friendList(kLonely, lonely->checkNum));
  EXPECT_TRUE(lonely->next<varsk::IMFriendListEmpty>());

  sim::ImFaults faults;
  faults.failFriendList = true;
  server_->setFaults(faults);
  auto demo = login(kDemo);
  demo->send(IMFrameBuilder::friendList(kDemo, demo->checkNum));
  EXPECT_TRUE(demo->next<varsk::IMFriendListFailed>());
}

TEST_F(ImServerTest, WriteModesAndPageOrderReachTheClientIntact) {
  startServer(sim::SimAccounts::defaultDataDir() / "im" / "friends45");
  auto hub = login(20000000);
  for (auto mode : {sim::ImWriteMode::Split, sim::ImWriteMode::Coalesced}) {
    server_->setFaults({.writeMode = mode, .pageOrder = {1, 3, 2}});
    auto pages = friendList(*hub, 3);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].current, 1u);
    EXPECT_EQ(pages[1].current, 3u);
    EXPECT_EQ(pages[1].records.size(), 5u);
    EXPECT_EQ(pages[2].current, 2u);
    EXPECT_EQ(pages[2].records.front().userId, 20000021u);
  }
}

TEST_F(ImServerTest, KeepAlivesAreAnsweredUnlessSilenced) {
  auto demo = login(kDemo);
  demo->send(IMFrameBuilder::keepAlive(kDemo, demo->checkNum));
  EXPECT_TRUE(demo->next<varsk::IMKeepAliveReply>());

  sim::ImFaults faults;
  faults.silentKeepAlive = true;
  server_->setFaults(faults);
  demo->send(IMFrameBuilder::keepAlive(kDemo, demo->checkNum));
  // Not answered: the friend list asked for next is the next to come.
  EXPECT_EQ(friendList(*demo, 1).size(), 1u);
  EXPECT_EQ(server_->journal().count(IMCommand::KeepAlive, kDemo), 2u);
}

TEST_F(ImServerTest, FriendsHearEachOtherGoOnlineAndOffline) {
  auto demo = login(kDemo);
  auto carol = login(kCarol);
  auto alice = login(kAlice);
  expectStatus(*demo, kAlice, true);

  // Logout: the end of the login, before the connection closes.
  alice->send(IMFrameBuilder::logout(kAlice, alice->checkNum));
  expectStatus(*demo, kAlice, false);
  EXPECT_FALSE(server_->isOnline(kAlice));
  alice->close();

  // A connection that just goes away.
  alice = login(kAlice);
  expectStatus(*demo, kAlice, true);
  demo->close();
  expectStatus(*alice, kDemo, false);
  demo = login(kDemo);
  expectStatus(*alice, kDemo, true);

  // Carol keeps neither in her list and hears nothing.
  EXPECT_TRUE(carol->quiet());
}

TEST_F(ImServerTest, ASecondLoginReplacesTheFirstConnection) {
  auto alice = login(kAlice);
  auto first = login(kDemo);
  expectStatus(*alice, kDemo, true);

  auto second = login(kDemo);
  EXPECT_TRUE(first->next<varsk::IMKicked>());
  EXPECT_TRUE(first->closedByServer());
  EXPECT_TRUE(server_->isOnline(kDemo));
  EXPECT_TRUE(alice->quiet());
  second->send(IMFrameBuilder::keepAlive(kDemo, second->checkNum));
  EXPECT_TRUE(second->next<varsk::IMKeepAliveReply>());

  second->close();
  expectStatus(*alice, kDemo, false);
}

TEST_F(ImServerTest, HooksKickAskForAReLoginDropAndWriteRawBytes) {
  auto alice = login(kAlice);
  auto demo = login(kDemo);
  expectStatus(*alice, kDemo, true);

  EXPECT_TRUE(server_->reLogin(kDemo));
  EXPECT_TRUE(demo->next<varsk::IMReLogin>());

  // Two frames in one write, then one frame in three writes.
  Bytes two = IMFrameBuilder::header(IMCommand::KeepAlive, 8);
  Bytes notice = IMFrameBuilder::header(IMCommand::Notification, 28);
  two.insert(two.end(), notice.begin(), notice.end());
  EXPECT_TRUE(server_->sendRaw(kDemo, two));
  EXPECT_TRUE(server_->sendRaw(kDemo, notice, {5, 21}));
  EXPECT_TRUE(demo->next<varsk::IMKeepAliveReply>());
  EXPECT_TRUE(demo->next<varsk::IMNotification>());
  EXPECT_TRUE(demo->next<varsk::IMNotification>());

  EXPECT_TRUE(server_->kick(kDemo));
  EXPECT_TRUE(demo->next<varsk::IMKicked>());
  expectStatus(*alice, kDemo, false);
  // The kicked player logs out and closes; the server hears the logout and closes its side.
  demo->send(IMFrameBuilder::logout(kDemo, demo->checkNum));
  EXPECT_TRUE(demo->closedByServer());
  EXPECT_TRUE(eventually([&] { return server_->journal().count(IMCommand::Logout, kDemo) == 1; }));
  EXPECT_FALSE(server_->kick(kDemo));

  demo = login(kDemo);
  expectStatus(*alice, kDemo, true);
  EXPECT_TRUE(server_->dropConnection(kDemo));
  EXPECT_TRUE(demo->closedByServer());
  expectStatus(*alice, kDemo, false);
  EXPECT_FALSE(server_->isOnline(kDemo));
}

TEST_F(ImServerTest, AHeaderLengthOutOfBoundsDropsTheConnection) {
  auto alice = login(kAlice);
  for (std::uint32_t total :
       {0u, 7u, static_cast<std::uint32_t>(sim::ImServer::kMaxRequestSize + 1), 0xFFFFFFFFu}) {
    auto demo = login(kDemo);
    expectStatus(*alice, kDemo, true);
    // A bare header is a frame and harmless.
    demo->send(IMFrameBuilder::header(IMCommand::KeepAlive, 8));
    Bytes bad = IMFrameBuilder::keepAlive(kDemo, demo->checkNum);
    varsk::putU32(bad, 4, total);
    demo->send(bad);
    EXPECT_TRUE(demo->closedByServer()) << total;
    expectStatus(*alice, kDemo, false);
  }
}

// A connection has its deadlines: between frames, short until a player logs in and past the
// player's keep-alives after; and for a whole frame. Past them the connection closes, never
// before them, while the client still sends; within them a frame is read. What comes within has
// a second to spare, on a server of its own where it needs one, so that a busy machine running
// the client late does not take it past a deadline; the server's lateness only moves them on.
TEST_F(ImServerTest, AConnectionIdleOrSlowPastItsDeadlineIsClosed) {
  server_->setDeadlines({.beforeLoginSeconds = 0.4, .loggedInSeconds = 1.3, .frameSeconds = 0.6});
  auto roomy = sim::ImServer::start(0, sim::SimAccounts::defaultDataDir(), tickets_);
  ASSERT_TRUE(roomy);
  roomy->setDeadlines({.beforeLoginSeconds = 2, .loggedInSeconds = 150, .frameSeconds = 1.1});
  const Bytes frame = IMFrameBuilder::keepAlive(kDemo, 1);
  const std::string bytes(frame.begin(), frame.end());
  struct Case {
    std::string name;
    const sim::ImServer& server;
    rawpeer::Pieces pieces;
    std::size_t read;  // keep-alive frames the server read
    double closesAt;   // seconds after the connection opened, at the earliest
  };
  const std::vector<Case> cases{
      {"no frame by the deadline before a login", *server_, {}, 0, 0.4},
      {"a frame still coming at its deadline", *server_,
       rawpeer::then({{0, bytes.substr(0, 10)}}, rawpeer::trickle(150)), 0, 0.6},
      // Begun at 1 s and whole at 1.2 s: its deadline runs from its first byte. Then it waits
      // 2 s again for the next.
      {"a frame begun and whole within their deadlines",
       *roomy,
       {{1000, bytes.substr(0, 5)}, {1200, bytes.substr(5)}},
       1,
       3.2},
  };
  // The cases side by side, beside the player below.
  std::vector<std::future<rawpeer::Timed>> timings;
  for (const auto& c : cases)
    timings.push_back(std::async(
        std::launch::async, [&] { return rawpeer::timedExchange(c.server.port(), c.pieces); }));

  // A player's keep-alives hold the connection past the deadline before a login, and past its
  // own; silent for its own, it goes.
  auto demo = login(kDemo);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    demo->send(IMFrameBuilder::keepAlive(kDemo, demo->checkNum));
    ASSERT_TRUE(demo->next<varsk::IMKeepAliveReply>()) << i;
  }
  EXPECT_TRUE(demo->closedByServer(rawpeer::kHangGuardMs));
  const double lasted =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(lasted, 1.5 + 1.3 - 0.05);
  EXPECT_FALSE(server_->isOnline(kDemo));

  std::size_t read = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const rawpeer::Timed timed = timings[i].get();
    EXPECT_EQ(timed.status, 0) << "closed without a frame; -1: still open";
    EXPECT_GE(timed.seconds, cases[i].closesAt - 0.05);
    read += cases[i].read;
  }
  // The player's three, and the one read whole.
  EXPECT_EQ(server_->journal().count(IMCommand::KeepAlive), 3u);
  EXPECT_EQ(roomy->journal().count(IMCommand::KeepAlive), read);
}

TEST_F(ImServerTest, RequestsOnlyLoggedAreTheModifyAndAnythingBeforeALogin) {
  auto demo = login(kDemo);
  demo->send(IMFrameBuilder::modifyFriend(kDemo, demo->checkNum, kAlice));
  EXPECT_TRUE(demo->quiet());
  EXPECT_EQ(server_->journal().count(IMCommand::ModifyFriend, kDemo), 1u);

  auto stranger = connect();
  stranger->send(IMFrameBuilder::searchUser(kDemo, "玩家"));
  EXPECT_TRUE(stranger->quiet());
  EXPECT_EQ(server_->journal().count(IMCommand::SearchUser), 1u);
}

TEST_F(ImServerTest, ASearchAnswersEachPlayerWhoseNameHoldsTheText) {
  auto demo = login(kDemo);
  demo->send(IMFrameBuilder::searchUser(kDemo, "玩家"));
  // The player itself is not found; mailfan and cheater are, one reply each, in data order.
  std::vector<std::pair<std::uint32_t, std::string>> found;
  for (int i = 0; i < 2; ++i) {
    auto raw = demo->frame();
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->size(), 8u + 421u);
    auto reply = std::get<varsk::IMSearchReply>(*varsk::IMFrameDispatcher::decodeTcpFrame(*raw));
    found.emplace_back(reply.userId, reply.nickname);
  }
  EXPECT_EQ(found, (std::vector<std::pair<std::uint32_t, std::string>>{{10002, "邮箱玩家"},
                                                                       {10005, "外挂玩家"}}));
  EXPECT_TRUE(demo->quiet());

  // No one by that name, an empty name, a search in another player's name: no reply.
  demo->send(IMFrameBuilder::searchUser(kDemo, "无此人"));
  demo->send(IMFrameBuilder::searchUser(kDemo, ""));
  demo->send(IMFrameBuilder::searchUser(kAlice, "风之女王"));
  EXPECT_TRUE(demo->quiet());

  // A reply is what a friend request is built from; it carries the player's address while
  // online.
  auto alice = login(kAlice);
  expectStatus(*demo, kAlice, true);
  demo->send(IMFrameBuilder::searchUser(kDemo, "风之"));
  auto reply = demo->next<varsk::IMSearchReply>();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->userId, kAlice);
  EXPECT_EQ(varsk::getU32(&reply->input[40]), kLoopback);
}

namespace {
// What a player's client answers to a request record: agree (0) or refuse (1).
Bytes answerTo(const Client& client, const varsk::IMFriendRequest& request, int answer) {
  return *IMFrameBuilder::addFriendAnswer(client.userId, client.checkNum, request.record, answer);
}

Bytes askFor(const Client& client, std::uint32_t wanted) {
  Bytes reply(421, 0);
  varsk::putU32(reply, 0, wanted);
  return *IMFrameBuilder::addFriend(client.userId, client.checkNum, reply);
}
}  // namespace

TEST_F(ImServerTest, AFriendRequestIsAnsweredAndMakesTheFriendship) {
  auto bob = login(kBob);
  auto demo = login(kDemo);
  demo->send(askFor(*demo, kBob));
  auto request = bob->next<varsk::IMFriendRequest>();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->userId, kDemo);
  EXPECT_EQ(request->userName, "演示玩家");
  EXPECT_EQ(request->groupName, "myfriend");
  EXPECT_EQ(request->status, '1');
  EXPECT_EQ(request->address, kLoopback);
  // The greeting follows the record: its byte length, then "你好" and its zero unit.
  ASSERT_EQ(request->input.size(), 72u + 4u + 6u);
  EXPECT_EQ(varsk::getU16(&request->input[72]), 6);
  EXPECT_EQ(Bytes(request->input.begin() + 76, request->input.end()),
            (Bytes{0x60, 0x4F, 0x7D, 0x59, 0, 0}));

  // Asking again before the answer is too often.
  demo->send(askFor(*demo, kBob));
  auto again = demo->next<varsk::IMFriendRequestResult>();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->result, 5);
  EXPECT_TRUE(bob->quiet());

  bob->send(answerTo(*bob, *request, 0));
  auto result = demo->next<varsk::IMFriendRequestResult>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->result, 0);
  EXPECT_EQ(result->userId, kBob);
  EXPECT_EQ(result->userName, "铁壁守卫");
  EXPECT_EQ(result->status, '1');
  EXPECT_EQ(result->address, kLoopback);
  EXPECT_EQ(server_->friendsOf(kDemo), (std::vector<std::uint32_t>{kAlice, kBob}));
  EXPECT_EQ(server_->friendsOf(kBob), (std::vector<std::uint32_t>{kAlice, kCarol, kDemo}));

  // Friends now: they hear each other come and go, and a further request is answered at once.
  bob->close();
  expectStatus(*demo, kBob, false);
  demo->send(askFor(*demo, kBob));
  auto already = demo->next<varsk::IMFriendRequestResult>();
  ASSERT_TRUE(already);
  EXPECT_EQ(already->result, 0);
  EXPECT_EQ(already->status, '0');
  EXPECT_EQ(already->address, 0u);

  // An answer to no open request, and a request for oneself or for no one, change nothing.
  auto carol = login(kCarol);
  carol->send(answerTo(*carol, *request, 0));
  EXPECT_TRUE(carol->quiet());
  demo->send(askFor(*demo, kDemo));
  demo->send(askFor(*demo, 424242));
  EXPECT_TRUE(demo->quiet());
  EXPECT_EQ(server_->friendsOf(kCarol), (std::vector<std::uint32_t>{kBob}));
}

TEST_F(ImServerTest, RequestsAndTheirResultsWaitForTheNextLogin) {
  auto demo = login(kDemo);
  demo->send(askFor(*demo, kCarol));
  EXPECT_TRUE(eventually([&] { return server_->keptFor(kCarol) == 1; }));

  // Told once the friend list is through.
  auto carol = login(kCarol);
  EXPECT_EQ(friendList(*carol, 1).size(), 1u);
  EXPECT_TRUE(carol->quiet());
  carol->send(IMFrameBuilder::endFriendList(kCarol, carol->checkNum));
  auto request = carol->next<varsk::IMFriendRequest>();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->userId, kDemo);
  EXPECT_EQ(server_->keptFor(kCarol), 0u);

  // Refused while the asker is away: the result waits in turn.
  demo->close();
  EXPECT_TRUE(eventually([&] { return !server_->isOnline(kDemo); }));
  carol->send(answerTo(*carol, *request, 1));
  EXPECT_TRUE(eventually([&] { return server_->keptFor(kDemo) == 1; }));
  demo = login(kDemo);
  friendList(*demo, 1);
  demo->send(IMFrameBuilder::endFriendList(kDemo, demo->checkNum));
  auto result = demo->next<varsk::IMFriendRequestResult>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->result, 1);
  EXPECT_EQ(result->userName, "夜影刺客");
  EXPECT_EQ(server_->friendsOf(kDemo), std::vector<std::uint32_t>{kAlice});
}

TEST_F(ImServerTest, ADeletionEndsTheFriendshipOnBothSides) {
  auto alice = login(kAlice);
  auto demo = login(kDemo);
  expectStatus(*alice, kDemo, true);
  demo->send(IMFrameBuilder::deleteFriend(kDemo, demo->checkNum, "10011", "", ""));
  auto result = demo->next<varsk::IMDeleteFriendResult>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->friendId, kAlice);
  EXPECT_EQ(result->result, 0);
  auto told = alice->next<varsk::IMFriendDeletedMe>();
  ASSERT_TRUE(told);
  EXPECT_EQ(told->friendId, kDemo);
  EXPECT_TRUE(server_->friendsOf(kDemo).empty());
  EXPECT_EQ(server_->friendsOf(kAlice), std::vector<std::uint32_t>{kBob});
  // No longer friends: going offline tells no one.
  demo->close();
  EXPECT_TRUE(eventually([&] { return !server_->isOnline(kDemo); }));
  EXPECT_TRUE(alice->quiet());

  // Told while away: right after the next login reply, before the friend list.
  auto bob = login(kBob);
  alice->close();
  expectStatus(*bob, kAlice, false);
  bob->send(IMFrameBuilder::deleteFriend(kBob, bob->checkNum, "10011", "", ""));
  EXPECT_EQ(bob->next<varsk::IMDeleteFriendResult>()->result, 0);
  alice = login(kAlice);
  auto later = alice->next<varsk::IMFriendDeletedMe>();
  ASSERT_TRUE(later);
  EXPECT_EQ(later->friendId, kBob);
  EXPECT_TRUE(bob->quiet());

  // No such player: not deleted.
  bob->send(IMFrameBuilder::deleteFriend(kBob, bob->checkNum, "424242", "", ""));
  EXPECT_EQ(bob->next<varsk::IMDeleteFriendResult>()->result, 1);
}

namespace {
const Bytes kBlock = {0xB0, 0xA8, 0xC2, 0x00, 0x11};  // stands for a compressed payload
}

TEST_F(ImServerTest, ChatBetweenOnlineFriendsIsRelayedWithItsChecksum) {
  auto alice = login(kAlice);
  auto demo = login(kDemo);
  expectStatus(*alice, kDemo, true);

  demo->send(varsk::IMChatFrames::online(kDemo, kAlice, kLoopback, 124, kBlock));
  auto raw = alice->frame();
  ASSERT_TRUE(raw);
  ASSERT_EQ(raw->size(), 8u + 16 + 4 + kBlock.size() + 4);
  EXPECT_EQ(varsk::getU16(raw->data()), 0x603A);
  const std::size_t end = raw->size() - 4;
  EXPECT_EQ(varsk::getU32(&(*raw)[end]),
            varsk::imMessageChecksum(raw->data() + 8, static_cast<int>(end - 8)));
  auto message = std::get<varsk::IMChatMessage>(*varsk::IMFrameDispatcher::decodeTcpFrame(*raw));
  EXPECT_EQ(message.routing, (varsk::IMChatRouting{25, 2, 1, kDemo, kAlice}));
  EXPECT_EQ(message.payloadLength, 124u);
  EXPECT_EQ(message.compressed, kBlock);

  alice->send(varsk::IMChatFrames::receipt(kAlice, kDemo, kLoopback, {7, 8, 9}));
  auto receipt = demo->next<varsk::IMChatReceipt>();
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->routing.sender, kAlice);
  EXPECT_EQ(receipt->compressed, (Bytes{7, 8, 9}));

  // Dropped: a bad checksum, a frame in someone else's name, one to a player who is no friend
  // or to a friend who is offline.
  Bytes bad = varsk::IMChatFrames::online(kDemo, kAlice, kLoopback, 124, kBlock);
  bad.back() ^= 1;
  demo->send(bad);
  demo->send(varsk::IMChatFrames::online(kBob, kAlice, kLoopback, 124, kBlock));
  demo->send(varsk::IMChatFrames::online(kDemo, kCarol, kLoopback, 124, kBlock));
  alice->close();
  EXPECT_TRUE(eventually([&] { return !server_->isOnline(kAlice); }));
  demo->send(varsk::IMChatFrames::online(kDemo, kAlice, kLoopback, 124, kBlock));
  EXPECT_TRUE(
      eventually([&] { return server_->journal().count(IMCommand::OnlineChat, kDemo) == 5; }));
  auto carol = login(kCarol);
  alice = login(kAlice);
  EXPECT_TRUE(alice->quiet());
  EXPECT_TRUE(carol->quiet());
  EXPECT_EQ(server_->keptFor(kAlice), 0u);
}

TEST_F(ImServerTest, AMessageForAnOfflineFriendIsKeptUntilItsListIsThrough) {
  auto demo = login(kDemo);
  const std::uint32_t sent = 1773108000;
  demo->send(
      varsk::IMChatFrames::offline(kDemo, demo->checkNum, sent, kAlice, "风之女王", 124, kBlock));
  Bytes bad =
      varsk::IMChatFrames::offline(kDemo, demo->checkNum, sent, kAlice, "风之女王", 124, kBlock);
  bad[90] ^= 1;
  demo->send(bad);
  demo->send(
      varsk::IMChatFrames::offline(kDemo, demo->checkNum, sent, kCarol, "夜影刺客", 124, kBlock));
  EXPECT_TRUE(eventually(
      [&] { return server_->journal().count(IMCommand::OfflineChatRequest, kDemo) == 3; }));
  EXPECT_EQ(server_->keptFor(kAlice), 1u);
  EXPECT_EQ(server_->keptFor(kCarol), 0u);

  auto alice = login(kAlice);
  EXPECT_EQ(friendList(*alice, 1).size(), 1u);
  alice->send(IMFrameBuilder::endFriendList(kAlice, alice->checkNum));
  auto raw = alice->frame();
  ASSERT_TRUE(raw);
  EXPECT_EQ(varsk::getU16(raw->data()), 0x6033);
  EXPECT_EQ(raw->size(), 20u + 52 + 16 + 4 + kBlock.size() + 4);
  EXPECT_EQ(varsk::getU32(&(*raw)[20]), kDemo);
  EXPECT_EQ(varsk::readUtf16Field(&(*raw)[24], 32), "演示玩家");
  EXPECT_EQ(varsk::getU32(&(*raw)[60]), sent);
  auto kept =
      std::get<varsk::IMOfflineChatMessage>(*varsk::IMFrameDispatcher::decodeTcpFrame(*raw));
  EXPECT_EQ(kept.routing, (varsk::IMChatRouting{25, 2, 1, kDemo, kAlice}));
  EXPECT_EQ(kept.compressed, kBlock);
  EXPECT_TRUE(alice->quiet());

  // With the friend online it goes at once.
  demo->send(varsk::IMChatFrames::offline(kDemo, demo->checkNum, sent + 1, kAlice, "风之女王", 124,
                                          kBlock));
  EXPECT_TRUE(alice->next<varsk::IMOfflineChatMessage>());
}
