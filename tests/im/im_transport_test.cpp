// The IM client's links against the simulated lookup and IM server on loopback: the lookup
// and its sender check, the reassembly of the TCP stream, the keep-alive and the restarts.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "im/protocol/IMFrameReader.h"
#include "sim/im/ImServerFrames.h"
#include "tests/im/im_session_fixture.h"

namespace {

using namespace imtest;
using varsk::SocketGCDTCPClient;

// A system message of 36 bytes (lead block and an empty 16-byte head).
Bytes systemMessage() {
  Bytes frame(36, 0);
  varsk::putU16(frame, 0, 0x6022);
  varsk::putU32(frame, 4, 36);
  return frame;
}

// A common message of 32 bytes (header and an empty 24-byte head).
Bytes commonMessage() {
  Bytes frame(32, 0);
  varsk::putU16(frame, 0, 0x6040);
  varsk::putU32(frame, 4, 32);
  return frame;
}

Bytes keepAliveReply8() {
  Bytes frame(8, 0);
  varsk::putU16(frame, 0, 0x6021);
  varsk::putU32(frame, 4, 8);
  return frame;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ImTransportTest : public ImSessionTest {
 protected:
  static sim::ImFaults silentKeepAlive() {
    sim::ImFaults faults;
    faults.silentKeepAlive = true;
    return faults;
  }

  SocketGCDTCPClient& link() { return im().tcpClient(); }

  void goOnline() {
    ASSERT_TRUE(startAndWaitOnline(ssoLogin("demo", "demo1234")));
    status().reports.clear();
  }

  // Keep-alives the server received on the session with that check number.
  std::size_t keepAlives(std::uint32_t checkNum) const {
    std::size_t n = 0;
    for (const auto& r : imServer_->journal().requests())
      if (r.command == IMCommand::KeepAlive && varsk::getU32(&r.frame[12]) == checkNum) ++n;
    return n;
  }

  // A server that never lets a login through: after the first attempt the link waits for each
  // lookup tick, then makes one lookup and one connect, and builds the next lookup (status 1)
  // once, however long the loop turns in between. `connects` counts what reached the server.
  void expectOneAttemptPerTick(const std::function<std::size_t()>& connects) {
    start(im(), ssoLogin("demo", "demo1234"));
    for (std::size_t tick = 1; tick <= 4; ++tick) {
      SCOPED_TRACE("tick " + std::to_string(tick));
      if (tick > 1) loop().advance(IMDravTool::kLookupInterval);
      ASSERT_TRUE(waitFor(imstatus::kLookupStarted, tick + 1));
      idle();
      EXPECT_EQ(lookup().journal().requests().size(), tick);
      if (connects) {
        EXPECT_EQ(connects(), tick);
      }
      EXPECT_EQ(status().count(imstatus::kLookupStarted), tick + 1);
      EXPECT_EQ(status().count(imstatus::kLoginBuilt), tick);
      EXPECT_FALSE(link().socketConnectStatus());
    }
    EXPECT_EQ(status().count(imstatus::kLoginSucceeded), 0u);
  }

  // After a restart: the same steps as the first start.
  void expectFullRestart() {
    ASSERT_TRUE(waitFor(imstatus::kFriendListStored));
    EXPECT_EQ(status().codes(),
              (std::vector<int>{imstatus::kLookupStarted, imstatus::kLookupAnswered,
                                imstatus::kLoginBuilt, imstatus::kLoginSucceeded,
                                imstatus::kFriendListRequested, imstatus::kFriendListStored}));
  }
};

TEST_F(ImTransportTest, TwoFramesInOneReadAreDeliveredInOrder) {
  goOnline();
  ASSERT_TRUE(imServer().sendRaw(kDemo, systemMessage() + commonMessage()));
  ASSERT_TRUE(waitFor(imstatus::kCommonMessage));
  EXPECT_EQ(status().codes(),
            (std::vector<int>{imstatus::kSystemMessage, imstatus::kCommonMessage}));
  EXPECT_TRUE(link().bufferData().empty());
}

TEST_F(ImTransportTest, AFrameSplitOverThreeReadsIsDeliveredOnceAfterItsLastPiece) {
  goOnline();
  Bytes notice = sim::ImServerFrames::friendStatus(kDemo, 0, kAlice, true, kLoopback);
  ASSERT_TRUE(imServer().sendRaw(kDemo, notice, {5, 20}));
  ASSERT_TRUE(waitUntil([&] { return !link().bufferData().empty(); }));
  EXPECT_LT(link().bufferData().size(), notice.size());
  EXPECT_EQ(status().count(imstatus::kFriendOnlineChanged), 0u);

  ASSERT_TRUE(waitFor(imstatus::kFriendOnlineChanged));
  idle(0.1);
  EXPECT_EQ(status().texts(imstatus::kFriendOnlineChanged),
            std::vector<std::string>{std::string(kAliceName) + ",在线"});
  EXPECT_EQ(store().queryFriendInfoWithUserID("10011", "10001").userIP, "16777343");
  EXPECT_TRUE(link().bufferData().empty());
}

TEST_F(ImTransportTest, AnEightByteFrameIsDeliveredAtOnce) {
  imServer().setFaults(silentKeepAlive());
  goOnline();
  loop().advance(2 * SocketGCDTCPClient::kKeepAliveInterval);
  ASSERT_EQ(link().failHeartBeat(), 3);

  ASSERT_TRUE(imServer().sendRaw(kDemo, keepAliveReply8()));
  EXPECT_TRUE(waitUntil([&] { return link().failHeartBeat() == 0; }));
  EXPECT_TRUE(link().bufferData().empty());

  // The same frame with a longer one behind it in one read: both count.
  loop().advance(SocketGCDTCPClient::kKeepAliveInterval);
  ASSERT_EQ(link().failHeartBeat(), 1);
  ASSERT_TRUE(imServer().sendRaw(kDemo, keepAliveReply8() + systemMessage()));
  ASSERT_TRUE(waitFor(imstatus::kSystemMessage));
  EXPECT_EQ(link().failHeartBeat(), 0);
}

TEST_F(ImTransportTest, TheSixthKeepAliveWithoutAReplyRestartsFromTheLookup) {
  imServer().setFaults(silentKeepAlive());
  goOnline();
  const std::uint32_t checkNum = im().SrvCheckNum();
  // One at once, then one a minute.
  for (int minute = 1; minute <= 4; ++minute) loop().advance(60);
  ASSERT_TRUE(waitUntil([&] { return keepAlives(checkNum) == 5; }));
  EXPECT_TRUE(status().reports.empty());

  // Five minutes after the first tick: no sixth keep-alive, a new lookup instead, at once.
  loop().advance(60);
  ASSERT_FALSE(status().reports.empty());
  EXPECT_EQ(status().reports.front().code, imstatus::kLookupStarted);
  expectFullRestart();
  EXPECT_EQ(keepAlives(checkNum), 5u);
  EXPECT_EQ(lookup().journal().requests().size(), 2u);
}

TEST_F(ImTransportTest, ADropRestartsFromTheLookupAtOnce) {
  goOnline();
  ASSERT_TRUE(imServer().dropConnection(kDemo));
  // No clock moves: the restart fires its lookup itself.
  expectFullRestart();
  EXPECT_EQ(lookup().journal().requests().size(), 2u);
  EXPECT_EQ(received(IMCommand::Login, kDemo), 2u);
}

// While the restart after a drop still waits for the lookup, the cut link's keep-alive is
// stopped: no tick counts a missed reply (which would restart the link once more). Back
// online, the same timers run as after the first login.
TEST_F(ImTransportTest, ACutLinkKeepsNoKeepAliveWhileItsRestartWaits) {
  goOnline();
  ASSERT_TRUE(waitUntil([] { return platform::HttpClient::shared().inFlight() == 0; }));
  const std::size_t onlineTimers = loop().pendingTimerCount();
  lookup().setSilent(true);
  ASSERT_TRUE(imServer().dropConnection(kDemo));
  ASSERT_TRUE(waitFor(imstatus::kLookupStarted));
  EXPECT_FALSE(link().connectTimer());
  const int missed = link().failHeartBeat();
  loop().advance(SocketGCDTCPClient::kKeepAliveInterval);
  EXPECT_EQ(link().failHeartBeat(), missed);

  lookup().setSilent(false);
  loop().advance(IMDravTool::kLookupInterval);
  ASSERT_TRUE(waitFor(imstatus::kFriendListStored));
  ASSERT_TRUE(waitUntil([] { return platform::HttpClient::shared().inFlight() == 0; }));
  EXPECT_TRUE(link().connectTimer());
  EXPECT_EQ(loop().pendingTimerCount(), onlineTimers);
}

TEST_F(ImTransportTest, AFailedConnectLooksTheServerUpAgainOnlyAtTheNextTick) {
  // The lookup answers but nothing listens behind it: every connect is refused at once.
  imServer().stop();
  expectOneAttemptPerTick(nullptr);
}

TEST_F(ImTransportTest, AServerThatDropsEveryConnectionBeforeTheLoginReplyIsTriedOncePerTick) {
  sim::ImFaults faults;
  faults.closeOnAccept = true;
  imServer().setFaults(faults);
  expectOneAttemptPerTick([&] { return imServer().acceptedConnections(); });
}

TEST_F(ImTransportTest, AnImpossibleFrameLengthEmptiesTheBufferAndRestartsTheLink) {
  goOnline();
  const std::uint32_t lengths[] = {0, 7, 0x80000000u, SocketGCDTCPClient::kMaxFrameLength + 1};
  for (std::uint32_t length : lengths) {
    SCOPED_TRACE("total length " + std::to_string(length));
    Bytes bad = systemMessage();
    varsk::putU32(bad, 4, length);
    ASSERT_TRUE(imServer().sendRaw(kDemo, bad + systemMessage()));
    expectFullRestart();
    EXPECT_EQ(status().count(imstatus::kSystemMessage), 0u);
    EXPECT_TRUE(link().bufferData().empty());
    status().reports.clear();
  }

  // The longest possible frame is no fault: its start waits in the buffer for the rest.
  Bytes longest = systemMessage();
  varsk::putU32(longest, 4, SocketGCDTCPClient::kMaxFrameLength);
  ASSERT_TRUE(imServer().sendRaw(kDemo, longest));
  // A keep-alive reply may come behind it: it counts as part of that frame.
  ASSERT_TRUE(waitUntil([&] { return link().bufferData().size() >= longest.size(); }));
  EXPECT_TRUE(std::equal(longest.begin(), longest.end(), link().bufferData().begin()));
  idle(0.1);
  EXPECT_TRUE(status().reports.empty());
  EXPECT_TRUE(link().socketConnectStatus());
}

TEST_F(ImTransportTest, ALookupAnswerFromAnotherPortIsIgnored) {
  lookup().setReplyFromOtherPort(true);
  start(im(), ssoLogin("demo", "demo1234"));
  ASSERT_TRUE(waitUntil([&] { return lookup().journal().requests().size() == 1; }));
  idle();
  EXPECT_EQ(status().codes(), std::vector<int>{imstatus::kLookupStarted});

  // The lookup goes on every three seconds until the lookup host itself answers.
  loop().advance(IMDravTool::kLookupInterval);
  ASSERT_TRUE(waitUntil([&] { return lookup().journal().requests().size() == 2; }));
  lookup().setReplyFromOtherPort(false);
  loop().advance(IMDravTool::kLookupInterval);
  ASSERT_TRUE(waitFor(imstatus::kFriendListStored));
  EXPECT_EQ(status().count(imstatus::kLookupAnswered), 1u);
}

TEST_F(ImTransportTest, StartingTwiceLeavesOneLookupTimer) {
  lookup().setSilent(true);
  auto account = ssoLogin("demo", "demo1234");
  start(im(), account);
  ASSERT_TRUE(waitUntil([&] { return lookup().journal().requests().size() == 1; }));
  start(im(), account);
  ASSERT_TRUE(waitUntil([&] { return lookup().journal().requests().size() == 2; }));
  loop().advance(IMDravTool::kLookupInterval);
  ASSERT_TRUE(waitUntil([&] { return lookup().journal().requests().size() >= 3; }));
  idle();
  EXPECT_EQ(lookup().journal().requests().size(), 3u);
}

TEST_F(ImTransportTest, ALogoutIsWrittenBeforeTheLinkClosesAndNothingStartsAgain) {
  goOnline();
  const std::uint32_t checkNum = im().SrvCheckNum();
  im().loginOutAction();
  EXPECT_EQ(status().codes(), std::vector<int>{imstatus::kLogoutBuilt});
  EXPECT_FALSE(link().socketConnectStatus());
  ASSERT_TRUE(waitUntil([&] { return !imServer().isOnline(kDemo); }));
  auto requests = imServer_->journal().requests();
  ASSERT_EQ(requests.back().command, IMCommand::Logout);
  EXPECT_EQ(varsk::getU32(&requests.back().frame[12]), checkNum);

  loop().advance(10 * SocketGCDTCPClient::kKeepAliveInterval);
  idle();
  EXPECT_EQ(lookup().journal().requests().size(), 1u);
  EXPECT_EQ(keepAlives(checkNum), 1u);
  EXPECT_EQ(status().codes(), std::vector<int>{imstatus::kLogoutBuilt});
}

}  // namespace
