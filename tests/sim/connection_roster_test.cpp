#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/ConnectionRoster.h"

namespace {

using namespace std::chrono_literals;
using sim::ConnectionRoster;

// Whether the far end of a socket pair reads the end of the stream: its near end was shut down.
bool shutDown(int farEnd) {
  char byte;
  return ::recv(farEnd, &byte, 1, MSG_DONTWAIT) == 0;
}

// The roster sheds the connection that has waited longest (from when it last began to wait),
// never a busy one, shutting its socket down; and with kMostShedding sheds in progress the next
// waits for one of them to end, up to its patience.
TEST(ConnectionRosterTest, ShedsTheLongestWaitingUpToItsBoundOfShedsInProgress) {
  constexpr std::size_t kMost = ConnectionRoster::kMostShedding;
  ConnectionRoster roster;
  std::vector<std::array<int, 2>> sockets(kMost + 3);
  std::vector<ConnectionRoster::Place> places;
  // Each entered a millisecond after the one before, an hour ago.
  const auto start = ConnectionRoster::Clock::now() - 1h;
  for (auto& pair : sockets) {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data()), 0);
    places.push_back(roster.enter(pair[0], start + places.size() * 1ms));
  }
  places[0].busy();
  // Waiting anew, the second is now the one that waited least.
  places[1].waiting();

  for (std::size_t i = 2; i < kMost + 2; ++i) ASSERT_TRUE(roster.shedLongestWaiting()) << i;
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    const bool shed = i >= 2 && i < kMost + 2;
    EXPECT_EQ(places[i].shed(), shed) << i;
    EXPECT_EQ(shutDown(sockets[i][1]), shed) << i;
  }

  // At the bound the next gives up after its patience, or goes on once a shed one has gone:
  // as soon as it went, not at the end of a patience longer than the hang guard.
  const auto gaveUp = std::chrono::steady_clock::now();
  EXPECT_FALSE(roster.shedLongestWaiting(100ms));
  EXPECT_GE(std::chrono::steady_clock::now() - gaveUp, 100ms);
  constexpr auto kHangGuard = 20s;
  auto shed =
      std::async(std::launch::async, [&] { return roster.shedLongestWaiting(3 * kHangGuard); });
  // Most likely while it waits; a shed that began after the leaving finds room at once.
  std::this_thread::sleep_for(50ms);
  places[2].leave();
  ASSERT_TRUE(shed.wait_for(kHangGuard) == std::future_status::ready) << "not woken when one went";
  EXPECT_TRUE(shed.get());
  EXPECT_TRUE(places[kMost + 2].shed()) << "the longest waiting left";
  EXPECT_FALSE(places[1].shed());
  EXPECT_EQ(roster.size(), sockets.size() - 1);

  places[3].leave();
  places[1].busy();
  EXPECT_FALSE(roster.shedLongestWaiting()) << "none waits that is not shed";
  places.clear();
  for (auto& pair : sockets) {
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

}  // namespace
