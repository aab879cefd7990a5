#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "shared/im/IMWire.h"
#include "sim/AcceptPolicy.h"
#include "sim/ConnectionRoster.h"
#include "sim/LogThrottle.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/im/ImConnection.h"
#include "sim/im/ImFaults.h"
#include "sim/im/ImJournal.h"
#include "sim/im/ImRequestReader.h"
#include "sim/im/ImServerFrames.h"

namespace sim {

// The simulated IM server: a TCP server on 127.0.0.1, on a thread of its own, for the accounts
// of a data directory. A player logs in with the ticket the login host issued for the IM
// service, gets the friend list in pages, keeps the connection alive, and hears of friends
// going online and offline. A second login of the same player replaces the first connection,
// which is told it was logged in elsewhere.
//
// Players find each other by nickname, ask for friendship, answer and delete; the friendships
// start from the data set and change with them while the server runs. Chat messages between
// friends are relayed to an online friend, or kept for an offline one until its next login, and
// so are friend requests, their results and deletions. Chat frames whose checksum is wrong are
// dropped.
//
//   auto imServer = sim::ImServer::start(6606, sim::SimAccounts::defaultDataDir());
class ImServer {
 public:
  // The service id of the tickets the server accepts.
  static constexpr std::uint32_t kServiceId = 10070;
  // A page of 52 + 20 x 44 bytes fits one Ethernet-sized segment.
  static constexpr std::size_t kFriendsPerPage = 20;
  // Above the largest request a client builds (a nickname search of 64 KiB of text); a header
  // announcing more drops the connection.
  static constexpr std::size_t kMaxRequestSize = 128 * 1024;
  // Players found by one search, at most.
  static constexpr std::size_t kMaxSearchResults = 20;
  // Friends a player may have; a request beyond it is refused with the limit's result.
  static constexpr std::size_t kMaxFriends = 500;
  // Frames kept for an offline player, at most; later ones are dropped.
  static constexpr std::size_t kMaxKeptFrames = 1000;
  // Connections held at once, at most (fewer when the process may open few descriptors, see
  // AcceptPolicy); at the bound the one without a player that has waited longest for a frame
  // makes room for a new one. Each also has its deadlines (ImConnection::Deadlines).
  static constexpr std::size_t kMaxConnections = 1000;
  // The name of the server's thread (as /proc/self/task/N/comm shows it).
  static constexpr const char* kThreadName = "sim-im";

  // Listens on `port` (0: any free port) and serves until stopped or destroyed. Nothing when
  // the accounts cannot be read or the port cannot be bound; the reason goes to the log.
  static std::unique_ptr<ImServer> start(std::uint16_t port, const std::filesystem::path& dataDir,
                                         Tickets& tickets = Tickets::shared());

  ImServer(SimAccounts accounts, Tickets& tickets);
  ~ImServer();
  ImServer(const ImServer&) = delete;
  ImServer& operator=(const ImServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Closes the listening socket and every connection, and waits for the server's thread.
  void stop();

  const SimAccounts& accounts() const { return accounts_; }
  const ImJournal& journal() const { return journal_; }
  // Applies to answers from now on.
  void setFaults(ImFaults faults);
  // Applies to connections accepted from now on.
  void setDeadlines(ImConnection::Deadlines deadlines);
  // Connections accepted so far, those closed at once by a fault included.
  std::size_t acceptedConnections() const { return accepted_; }
  // Accepts that failed so far (out of descriptors, ...); each waits before the next.
  std::size_t failedAccepts() const { return failedAccepts_; }

  // Test hooks. Each runs on the server's thread and returns once it is done there, false when
  // the player has no logged-in connection. Never call them from the server's own thread.
  bool isOnline(std::uint32_t userId);
  // Tells the player it was logged in elsewhere, tells its friends it went offline, and closes
  // the connection once the player has closed its side.
  bool kick(std::uint32_t userId);
  // Asks the player to log in again (0x6030).
  bool reLogin(std::uint32_t userId);
  // Closes the player's connection at once; its friends hear that it went offline.
  bool dropConnection(std::uint32_t userId);
  // Writes the bytes as they are, in pieces at the cuts (see ImConnection::write).
  bool sendRaw(std::uint32_t userId, varsk::Bytes bytes, std::vector<std::size_t> cuts = {});
  // The player's friends as the server keeps them now.
  std::vector<std::uint32_t> friendsOf(std::uint32_t userId);
  // Frames waiting for the player's next login.
  std::size_t keptFor(std::uint32_t userId);

 private:
  bool listen(std::uint16_t port);
  void accept();
  void onFrame(const std::shared_ptr<ImConnection>& connection, varsk::Bytes frame);
  void onClosed(const std::shared_ptr<ImConnection>& connection);
  void login(const std::shared_ptr<ImConnection>& connection, const varsk::Bytes& frame);
  void sendFriendList(ImConnection& connection);
  void search(ImConnection& connection, const varsk::Bytes& frame);
  void askFriend(ImConnection& connection, const varsk::Bytes& frame);
  void answerFriend(ImConnection& connection, const varsk::Bytes& frame);
  void deleteFriend(ImConnection& connection, const varsk::Bytes& frame);
  // Whether a chat frame is well formed, sealed with the right checksum and between friends;
  // a log line says why not.
  bool chatMayPass(const std::optional<ImChatRequest>& request, std::uint32_t sender,
                   bool receiptAllowed) const;
  void relayChat(ImConnection& connection, const varsk::Bytes& frame);
  void keepChat(ImConnection& connection, const varsk::Bytes& frame);

  // A frame for a player, built with its check number when it goes out.
  using Build = std::function<varsk::Bytes(std::uint32_t userId, std::uint32_t checkNum)>;
  // When a frame kept for an offline player goes out: right after the login reply, so that a
  // deletion is heard while the old friend list is still stored, or once the friend list is
  // through, so that the rest lands on the new one.
  enum class Kept { AtLogin, AfterFriendList };
  // Sends at once to an online player, else keeps the frame for its next login.
  void deliver(std::uint32_t userId, Kept when, Build build);
  void sendKept(ImConnection& connection, Kept when);
  bool areFriends(std::uint32_t a, std::uint32_t b) const;
  void befriend(std::uint32_t a, std::uint32_t b);
  void unfriend(std::uint32_t a, std::uint32_t b);
  // The player as the friend operations show it.
  ImServerFrames::Player player(std::uint32_t userId) const;
  // Forgets the player's login; its friends hear it went offline unless a newer connection
  // of the same player took over.
  void endSession(ImConnection& connection);
  void notifyFriends(std::uint32_t userId, bool online, std::uint32_t address);
  // Writes the frames of one answer in the current write mode.
  void send(ImConnection& connection, const std::vector<varsk::Bytes>& frames);
  ImFaults faults() const;
  std::shared_ptr<ImConnection> onlineConnection(std::uint32_t userId) const;
  template <typename Task>
  bool runOnServerThread(Task task);

  SimAccounts accounts_;
  Tickets& tickets_;
  ImJournal journal_;
  mutable std::mutex faultsMutex_;
  ImFaults faults_;
  ImConnection::Deadlines deadlines_;
  // Outlives the connections, which leave it as they go.
  ConnectionRoster roster_;
  LogThrottle lateClients_{
      "ImServer: a connection closed, its client silent or a frame not whole past its deadline"};

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopped_{false};
  std::atomic<std::size_t> accepted_{0};
  std::atomic<std::size_t> failedAccepts_{0};
  // Touched on the server's thread only.
  AcceptPolicy acceptPolicy_{kMaxConnections, "ImServer"};
  asio::steady_timer acceptPause_;
  std::set<std::shared_ptr<ImConnection>> connections_;
  std::map<std::uint32_t, std::shared_ptr<ImConnection>> online_;
  std::map<std::uint32_t, std::vector<std::uint32_t>> friends_;
  // Friend requests waiting for their answer: (asker, wanted).
  std::set<std::pair<std::uint32_t, std::uint32_t>> requests_;
  std::map<std::uint32_t, std::vector<Build>> keptAtLogin_;
  std::map<std::uint32_t, std::vector<Build>> keptAfterList_;
};

}  // namespace sim
