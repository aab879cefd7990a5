#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "shared/im/IMFrameBuilder.h"
#include "shared/im/IMFrameDispatcher.h"
#include "sim/LogThrottle.h"
#include "sim/im/ImLookup.h"
#include "tests/support/SandboxTest.h"

namespace {

using varsk::Bytes;

struct Datagram {
  Bytes bytes;
  std::uint16_t fromPort = 0;
};

class ImLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lookup_ = sim::ImLookup::start(0, 6606);
    ASSERT_TRUE(lookup_);
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }

  void send(const Bytes& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(lookup_->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to),
              static_cast<ssize_t>(datagram.size()));
  }

  // The next datagram; nothing only when none comes for far longer than any reply takes.
  std::optional<Datagram> receive(int timeoutMs = 20000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    Datagram d;
    d.bytes.resize(2048);
    sockaddr_in from{};
    socklen_t size = sizeof from;
    ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0,
                           reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0) return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    d.fromPort = ntohs(from.sin_port);
    return d;
  }

  std::unique_ptr<sim::ImLookup> lookup_;
  int fd_ = -1;
};

// Debug lines into a file of their own while it lives; the lines holding a text.
class LogLines {
 public:
  LogLines() { platform::logToFile(file()); }
  ~LogLines() { platform::logToFile({}); }
  std::vector<std::string> holding(const std::string& text) const {
    std::ifstream in(file());
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
  }

 private:
  std::filesystem::path file() const { return dir_.path() / "log.txt"; }
  testsupport::TempDir dir_;
};

}  // namespace

TEST_F(ImLookupTest, AnswersWithTheServerAddressAndPort) {
  send(varsk::IMFrameBuilder::lookup(0x01020304));
  auto reply = receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->fromPort, lookup_->port());
  auto answer = varsk::IMFrameDispatcher::decodeUdpDatagram(reply->bytes);
  ASSERT_TRUE(answer);
  // 127.0.0.1 with its first number in the lowest byte.
  EXPECT_EQ(*answer, (varsk::IMLookupReply{0x0100007F, 6606}));
  auto requests = lookup_->journal().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].userId, 0x01020304u);
}

TEST_F(ImLookupTest, AnswersNothingButLookupRequests) {
  Bytes lookup = varsk::IMFrameBuilder::lookup(5);
  Bytes otherCommand = lookup;
  varsk::putU16(otherCommand, 0, static_cast<std::uint16_t>(varsk::IMCommand::Login));
  const Bytes ignored[] = {Bytes(3, 0x61), Bytes(lookup.begin(), lookup.begin() + 14),
                           otherCommand};
  for (const auto& d : ignored) send(d);
  send(lookup);
  auto reply = receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->fromPort, lookup_->port());
  EXPECT_TRUE(varsk::IMFrameDispatcher::decodeUdpDatagram(reply->bytes));
  // Datagrams are taken in turn: a reply to any ignored one would have come before that one,
  // and the next to come is the reply to a lookup sent now, from the other port.
  lookup_->setReplyFromOtherPort(true);
  send(lookup);
  reply = receive();
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->fromPort, lookup_->port()) << "an ignored datagram was answered";
  EXPECT_EQ(lookup_->journal().requests().size(), 2u);
}

TEST_F(ImLookupTest, HooksSilenceTheLookupOrMoveTheReplyToAnotherPort) {
  lookup_->setSilent(true);
  send(varsk::IMFrameBuilder::lookup(5));
  for (int i = 0; i < 2000 && lookup_->journal().requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(lookup_->journal().requests().size(), 1u);

  // Taken in turn: a reply to the silenced one, from the lookup's port, would come first.
  lookup_->setSilent(false);
  lookup_->setReplyFromOtherPort(true);
  send(varsk::IMFrameBuilder::lookup(5));
  auto reply = receive();
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->fromPort, lookup_->port());
  EXPECT_TRUE(varsk::IMFrameDispatcher::decodeUdpDatagram(reply->bytes));
}

// Anyone may send anything, in floods: junk is said once per interval, not once a datagram, and
// lookups among it are answered.
TEST_F(ImLookupTest, AFloodOfJunkIsLoggedOncePerInterval) {
  LogLines log;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) send(Bytes(3, 0x61));
  // Answered after the junk before it, on the same socket; asked again while the socket's buffer
  // is full and the kernel drops what comes, as a client would, however long a busy machine
  // takes to read the junk.
  bool answered = false;
  for (int i = 0; i < 80 && !answered; ++i) {
    send(varsk::IMFrameBuilder::lookup(5));
    answered = receive(250).has_value();
  }
  ASSERT_TRUE(answered);
  // One line, and one more for each interval the flood lasted past the first.
  const auto intervals = (std::chrono::steady_clock::now() - start) / sim::LogThrottle::kInterval;
  const auto lines = log.holding("no lookup request").size();
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 1u + static_cast<std::size_t>(intervals));
}

TEST(LogThrottleTest, SaysTheFirstAtOnceAndCountsTheRestIntoTheNextLineDue) {
  LogLines log;
  sim::LogThrottle throttle("junk came");
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) throttle.note(start);
  throttle.note(start + sim::LogThrottle::kInterval - std::chrono::milliseconds(1));
  EXPECT_EQ(log.holding("junk came").size(), 1u);
  throttle.note(start + sim::LogThrottle::kInterval);
  const auto lines = log.holding("junk came");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("junk came (5 times since the last such line)"), std::string::npos)
      << lines[1];
}
