// The IM client's links against the simulated lookup and IM server on loopback: the lookup
// and its sender check, the reassembly of the TCP stream, the keep-alive and the restarts.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"
#include "shared/im/IMFrameReader.h"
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

// When the lookups of a server that ends every attempt go out, in seconds from the start.
const std::vector<double> kBackOffTimes = {0, 3, 9, 21, 45, 93, 189};
static_assert(IMDravTool::kMaxRestartWait == 96);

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

  // A server that ends every attempt: the platform clock steps a second at a time for about
  // three minutes while each attempt runs its course on real I/O. Answers the clock times,
  // counted from the start, at which the client looked the server up.
  std::vector<double> lookupTimes() {
    const double started = loop().now();
    std::vector<double> times;
    // Between attempts the lookups wait on a one-shot timer; any other state is an attempt.
    auto waiting = [&] {
      const auto& timer = im().udpConnectTimer_udp();
      return timer && timer->isValid() && !timer->repeats();
    };
    std::optional<double> seen;
    start(im(), ssoLogin("demo", "demo1234"));
    for (int second = 0; second <= 200; ++second) {
      if (second > 0) loop().advance(1);
      if (im().lastLookupAt() == seen) continue;
      seen = im().lastLookupAt();
      times.push_back(*seen - started);
      EXPECT_TRUE(waitUntil(waiting)) << "the attempt at " << times.back() << " s never ended";
    }
    return times;
  }

  // However each attempt ends, the next lookup waits one tick after the last one, and twice as
  // long after each further failure, up to kMaxRestartWait: never a storm. `connects` counts
  // what reached the server; `logins` the logins it answered.
  void expectBackOff(const std::function<std::size_t()>& connects, std::size_t logins) {
    EXPECT_EQ(lookupTimes(), kBackOffTimes);
    idle();
    EXPECT_EQ(lookup().journal().requests().size(), kBackOffTimes.size());
    if (connects) {
      EXPECT_EQ(connects(), kBackOffTimes.size());
    }
    EXPECT_EQ(received(IMCommand::Login, kDemo), logins);
    EXPECT_EQ(status().count(imstatus::kLoginSucceeded), logins);
    EXPECT_EQ(status().count(imstatus::kLookupStarted), kBackOffTimes.size() + 1)
        << "each attempt but the first follows one restart";
    EXPECT_FALSE(link().socketConnectStatus());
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
  // No keep-alive reply may come between the pieces.
  imServer().setFaults(silentKeepAlive());
  goOnline();
  const Bytes notice = sim::ImServerFrames::friendStatus(kDemo, 0, kAlice, true, kLoopback);
  // Each piece is sent once the link holds the one before, so every read sees one piece.
  std::size_t from = 0;
  for (std::size_t cut : {std::size_t{5}, std::size_t{20}}) {
    ASSERT_TRUE(imServer().sendRaw(kDemo, Bytes(notice.begin() + from, notice.begin() + cut)));
    ASSERT_TRUE(waitUntil([&] { return link().bufferData().size() == cut; }));
    EXPECT_EQ(status().count(imstatus::kFriendOnlineChanged), 0u);
    from = cut;
  }
  ASSERT_TRUE(imServer().sendRaw(kDemo, Bytes(notice.begin() + from, notice.end())));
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

TEST_F(ImTransportTest, ADropRestartsFromTheLookupOneTickAfterTheLastLookup) {
  goOnline();
  ASSERT_TRUE(imServer().dropConnection(kDemo));
  ASSERT_TRUE(waitFor(imstatus::kLookupStarted));
  idle();
  EXPECT_EQ(lookup().journal().requests().size(), 1u) << "the link had stood for no time";
  loop().advance(IMDravTool::kLookupInterval);
  expectFullRestart();
  EXPECT_EQ(lookup().journal().requests().size(), 2u);
  EXPECT_EQ(received(IMCommand::Login, kDemo), 2u);

  // A link that stood for a while restarts at once: its last lookup is long past.
  loop().advance(SocketGCDTCPClient::kLinkStoodSeconds);
  status().reports.clear();
  ASSERT_TRUE(imServer().dropConnection(kDemo));
  expectFullRestart();
  EXPECT_EQ(lookup().journal().requests().size(), 3u);
}

// Whether the link that ended had stood decides the pace of the next lookup: a link logged in
// for kLinkStoodSeconds clears the failures before it, however it ends and however often links
// ended before it; links that each end a second short of that add up, and a later lookup waits.
TEST_F(ImTransportTest, OnlyALinkThatStoodStartsTheBackOffAfresh) {
  goOnline();
  // Between attempts the lookups wait on a one-shot timer.
  auto lookupWaits = [&] {
    const auto& timer = im().udpConnectTimer_udp();
    return timer && timer->isValid() && !timer->repeats();
  };
  struct Way {
    const char* name;
    std::function<bool()> end;
  };
  const Way ways[] = {
      {"dropped", [&] { return imServer().dropConnection(kDemo); }},
      {"an impossible frame",
       [&] {
         Bytes bad = systemMessage();
         varsk::putU32(bad, 4, 0);
         return imServer().sendRaw(kDemo, bad);
       }},
      {"asked to log in again", [&] { return imServer().reLogin(kDemo); }},
  };
  // More ends in a row than the waits take to reach their longest.
  constexpr int kRounds = 8;
  for (const auto& way : ways) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(way.name) + ", round " + std::to_string(round));
      loop().advance(SocketGCDTCPClient::kLinkStoodSeconds);
      status().reports.clear();
      ASSERT_TRUE(way.end());
      ASSERT_TRUE(waitFor(imstatus::kLookupStarted));
      ASSERT_FALSE(lookupWaits());
      ASSERT_TRUE(waitFor(imstatus::kFriendListStored));
    }
  }

  bool waited = false;
  for (int round = 0; round < kRounds && !waited; ++round) {
    loop().advance(SocketGCDTCPClient::kLinkStoodSeconds - 1);
    status().reports.clear();
    ASSERT_TRUE(imServer().dropConnection(kDemo));
    ASSERT_TRUE(waitFor(imstatus::kLookupStarted));
    waited = lookupWaits();
    if (!waited) {
      ASSERT_TRUE(waitFor(imstatus::kFriendListStored));
    }
  }
  EXPECT_TRUE(waited) << "links that never stood restarted at once " << kRounds << " times";
  loop().advance(IMDravTool::kMaxRestartWait);
  EXPECT_TRUE(waitFor(imstatus::kFriendListStored));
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

TEST_F(ImTransportTest, ARefusedConnectIsTriedAgainLaterEachTime) {
  // The lookup answers but nothing listens behind it: every connect is refused at once.
  imServer().stop();
  expectBackOff(nullptr, 0);
}

TEST_F(ImTransportTest, AServerThatClosesEveryConnectionAtOnceIsTriedLaterEachTime) {
  sim::ImFaults faults;
  faults.closeOnAccept = true;
  imServer().setFaults(faults);
  expectBackOff([&] { return imServer().acceptedConnections(); }, 0);
}

TEST_F(ImTransportTest, AServerThatClosesEveryConnectionAfterItsLoginReplyIsTriedLaterEachTime) {
  sim::ImFaults faults;
  faults.closeAfterLogin = true;
  imServer().setFaults(faults);
  expectBackOff([&] { return imServer().acceptedConnections(); }, kBackOffTimes.size());
}

TEST_F(ImTransportTest, AnImpossibleFrameLengthEmptiesTheBufferAndRestartsTheLink) {
  goOnline();
  const std::uint32_t lengths[] = {0, 7, 0x80000000u, SocketGCDTCPClient::kMaxFrameLength + 1};
  for (std::uint32_t length : lengths) {
    SCOPED_TRACE("total length " + std::to_string(length));
    // A link that has stood a while: its restart looks the server up at once.
    loop().advance(SocketGCDTCPClient::kLinkStoodSeconds);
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
