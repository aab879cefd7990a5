/*
 * Simulates the IM server over TCP on 127.0.0.1. Sessions, friend lists, open friend requests and
 * kept frames all live on one io_context thread. Accepted sockets become ImConnection objects that
 * hand each frame to onFrame. A login with an accepted ticket gives the connection a session with
 * a random check number, and each later request with a lead block must repeat that id and check
 * number. Frames for offline players are kept as builders, rendered at login or after the friend
 * list. Test threads reach state only through runOnServerThread; faults and deadlines sit behind
 * their own mutex.
 */
#include "sim/im/ImServer.h"

#include <openssl/rand.h>
#include <pthread.h>

#include <algorithm>
#include <future>
#include <limits>
#include <string>

#include <asio/post.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "shared/im/IMChecksum.h"
#include "shared/im/IMCommand.h"
#include "sim/im/ImConnection.h"
#include "sim/im/ImRequestReader.h"
#include "sim/im/ImServerFrames.h"

namespace sim {

namespace {
using varsk::Bytes;
using varsk::IMCommand;

// The one character each friend record carries as its attribute.
constexpr std::uint8_t kFriendAttribute = '0';

std::uint32_t randomSessionWord() {
  std::uint32_t word = 0;
  while (word == 0) RAND_bytes(reinterpret_cast<unsigned char*>(&word), sizeof word);
  return word;
}

std::string idText(std::uint32_t id) { return std::to_string(id); }

// Friends are shown by the name the game shows.
const std::string& shownName(const SimAccount& account) {
  return account.nickName.empty() ? account.userName : account.nickName;
}
}  // namespace

std::unique_ptr<ImServer> ImServer::start(std::uint16_t port, const std::filesystem::path& dataDir,
                                          Tickets& tickets) {
  // Fails, returning nothing, when the accounts cannot be loaded or the port cannot be bound.
  auto accounts = SimAccounts::load(dataDir);
  if (!accounts) return nullptr;
  auto server = std::make_unique<ImServer>(std::move(*accounts), tickets);
  if (!server->listen(port)) return nullptr;
  return server;
}

ImServer::ImServer(SimAccounts accounts, Tickets& tickets)
    : accounts_(std::move(accounts)), tickets_(tickets), acceptor_(io_), acceptPause_(io_) {
  // Builds the friend lists from the accounts. Ids of 0 or above 32 bits are skipped, and friend
  // ids that are the player itself, too large or of no known account are dropped. Lists are kept
  // as loaded, so a friendship may be one-sided.
  for (const auto& account : accounts_.all()) {
    if (account.userId == 0 || account.userId > std::numeric_limits<std::uint32_t>::max()) continue;
    auto& friends = friends_[static_cast<std::uint32_t>(account.userId)];
    for (std::uint64_t id : account.friends) {
      if (id == account.userId || id > std::numeric_limits<std::uint32_t>::max()) continue;
      if (!accounts_.findByUserId(id)) continue;
      friends.push_back(static_cast<std::uint32_t>(id));
    }
  }
}

ImServer::~ImServer() { stop(); }

bool ImServer::listen(std::uint16_t port) {
  asio::error_code ec;
  asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  acceptor_.open(endpoint.protocol(), ec);
  // reuse_address lets a port freed moments ago be bound again at once.
  if (!ec) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    platform::log("ImServer: cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                  ec.message());
    return false;
  }
  // Read back, since port 0 binds any free port.
  port_ = acceptor_.local_endpoint().port();
  accept();
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), kThreadName);
    io_.run();
  });
  return true;
}

void ImServer::stop() {
  // exchange makes a second stop, including the one in the destructor, return at once; it also
  // makes runOnServerThread refuse further tasks.
  if (stopped_.exchange(true)) return;
  if (!thread_.joinable()) return;
  asio::post(io_, [this] {
    asio::error_code ec;
    acceptor_.close(ec);
    acceptPause_.cancel();
    // Forget the logins first: shutting down tells no one that anyone went offline.
    online_.clear();
    // Iterates a copy, since onClosed erases from connections_.
    auto connections = connections_;
    for (const auto& connection : connections) connection->close();
  });
  thread_.join();
}

void ImServer::accept() {
  acceptor_.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
    // An aborted accept or a closed acceptor means stop was called; accepting ends here.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      ++failedAccepts_;
      // The policy chooses the pause after a failure: zero retries at once, otherwise the timer
      // delays the retry. A wait cancelled by stop does not retry.
      const auto pause = acceptPolicy_.failed(ec.value());
      if (pause.count() == 0) {
        accept();
        return;
      }
      acceptPause_.expires_after(pause);
      acceptPause_.async_wait([this](asio::error_code waited) {
        if (!waited) accept();
      });
      return;
    }
    acceptPolicy_.succeeded();
    ++accepted_;
    if (faults().closeOnAccept) {
      socket.close(ec);
      accept();
      return;
    }
    // Over the policy's limit for open connections or roster places, the new socket is closed and
    // accepting goes on.
    if (!acceptPolicy_.admits(connections_.size(), roster_)) {
      socket.close(ec);
      accept();
      return;
    }
    ImConnection::Deadlines deadlines;
    {
      std::lock_guard lock(faultsMutex_);
      // Copied under the lock because test threads may change the deadlines at any time.
      deadlines = deadlines_;
    }
    auto place = roster_.enter(socket.native_handle());
    auto connection = std::make_shared<ImConnection>(
        std::move(socket), std::move(place), deadlines, kMaxRequestSize,
        [this](const std::shared_ptr<ImConnection>& c, Bytes frame) {
          onFrame(c, std::move(frame));
        },
        [this](const std::shared_ptr<ImConnection>& c) { onClosed(c); });
    // connections_ holds the shared_ptr and keeps the connection alive until onClosed erases it.
    connections_.insert(connection);
    connection->start();
    accept();
  });
}

void ImServer::setFaults(ImFaults faults) {
  std::lock_guard lock(faultsMutex_);
  faults_ = std::move(faults);
}

void ImServer::setDeadlines(ImConnection::Deadlines deadlines) {
  std::lock_guard lock(faultsMutex_);
  deadlines_ = deadlines;
}

// Returns a copy, so a caller works with one consistent set of faults even if a test changes them
// meanwhile.
ImFaults ImServer::faults() const {
  std::lock_guard lock(faultsMutex_);
  return faults_;
}

void ImServer::onFrame(const std::shared_ptr<ImConnection>& connection, Bytes frame) {
  auto command = static_cast<IMCommand>(varsk::getU16(frame.data()));
  auto& session = connection->session();
  // A connection on its way out (kicked, replaced) is heard but no longer answered.
  if (command == IMCommand::Login && !connection->isClosing()) {
    login(connection, frame);
    return;
  }
  // Everything but a login is journaled here under the session's id, which is 0 before a login.
  journal_.add({session.userId, command, frame});
  // Before a login nothing counts, and a refused login leaves the connection waiting.
  if (!session.loggedIn) return;

  // These carry no lead block: the connection tells who sends them.
  switch (command) {
    case IMCommand::SearchUser:
      search(*connection, frame);
      return;
    case IMCommand::OnlineChat:
      relayChat(*connection, frame);
      return;
    case IMCommand::Logout:
    case IMCommand::FriendList:
    case IMCommand::KeepAlive:
    case IMCommand::EndFriendList:
    case IMCommand::AddFriend:
    case IMCommand::AddFriendAnswer:
    case IMCommand::DeleteFriend:
    case IMCommand::OfflineChatRequest:
      break;
    default:
      return;  // logged, not answered
  }
  auto lead = ImRequestReader::leadBlock(frame);
  // The lead block must repeat the session's id and check number. A stale check number, for
  // example one from a replaced login, makes the request ignored.
  if (!lead || lead->userId != session.userId || lead->checkNum != session.checkNum) {
    platform::log("ImServer: a request on the connection of " + idText(session.userId) +
                  " with another id or check number ignored");
    return;
  }
  switch (command) {
    case IMCommand::Logout:
      endSession(*connection);
      break;
    case IMCommand::FriendList:
      sendFriendList(*connection);
      break;
    case IMCommand::KeepAlive:
      if (!faults().silentKeepAlive)
        send(*connection, {ImServerFrames::keepAliveReply(session.userId, session.checkNum)});
      break;
    case IMCommand::EndFriendList:
      sendKept(*connection, Kept::AfterFriendList);
      break;
    case IMCommand::AddFriend:
      askFriend(*connection, frame);
      break;
    case IMCommand::AddFriendAnswer:
      answerFriend(*connection, frame);
      break;
    case IMCommand::DeleteFriend:
      deleteFriend(*connection, frame);
      break;
    case IMCommand::OfflineChatRequest:
      keepChat(*connection, frame);
      break;
    default:
      break;
  }
}

void ImServer::login(const std::shared_ptr<ImConnection>& connection, const Bytes& frame) {
  auto request = ImRequestReader::login(frame);
  // Journaled before any check, with the request's own id, or 0 when the frame does not parse.
  journal_.add({request ? request->userId : 0, IMCommand::Login, frame});
  auto& session = connection->session();
  if (session.loggedIn) {
    platform::log("ImServer: a second login on the connection of " + idText(session.userId) +
                  " ignored");
    return;
  }
  // Both copies of the ticket and both copies of the id must agree, and the ticket must be the
  // start of the one the login host issued to that player for the IM service.
  bool accepted = request && request->userId != 0 &&
                  request->userId == request->ticketBlockUserId &&
                  request->ticket == request->ticketCopy &&
                  accounts_.findByUserId(request->userId) != nullptr &&
                  tickets_.acceptsPrefix(request->userId, kServiceId, request->ticket);
  if (!accepted) {
    platform::log("ImServer: login refused" +
                  (request ? " for " + idText(request->userId) : std::string()));
    send(*connection, {ImServerFrames::loginReply(ImServerFrames::kLoginRefused, 0, 0)});
    return;
  }

  std::uint32_t userId = request->userId;
  // A fresh logged-in session; the new check number is what every later lead block and server
  // frame must carry.
  session = {userId, randomSessionWord(), true};
  bool announce = true;
  if (auto previous = onlineConnection(userId)) {
    // Logged in elsewhere: the older connection goes, the player stays online.
    announce = previous->peerAddress() != connection->peerAddress();
    auto& old = previous->session();
    send(*previous, {ImServerFrames::kicked(userId, old.checkNum)});
    old.loggedIn = false;
    previous->closeAfterWrites();
  }
  // Replaces the old connection's entry, so only the newest connection is online for this id.
  online_[userId] = connection;
  send(*connection, {ImServerFrames::loginReply(ImServerFrames::kLoginAccepted, session.checkNum,
                                                randomSessionWord())});
  // The fault leaves the player online but skips kept frames and the announcement.
  if (faults().closeAfterLogin) {
    connection->closeAfterWrites();
    return;
  }
  // Kept deletions go out right after the login reply and before friends hear of the login.
  sendKept(*connection, Kept::AtLogin);
  if (announce) notifyFriends(userId, true, connection->peerAddress());
}

void ImServer::sendFriendList(ImConnection& connection) {
  const auto& session = connection.session();
  ImFaults now = faults();
  if (now.failFriendList) {
    // The failure fault answers with a single page, 1 of 1, that carries the failure code.
    send(connection, {ImServerFrames::friendListPage(session.userId, 1, 1,
                                                     ImServerFrames::kFriendListFailed, 0, {})});
    return;
  }

  std::vector<varsk::IMFriendRecord> records;
  Bytes ids;
  if (auto mine = friends_.find(session.userId); mine != friends_.end()) {
    for (std::uint32_t friendId : mine->second) {
      auto other = player(friendId);
      records.push_back({friendId, other.address, other.name,
                         static_cast<std::uint8_t>(other.online ? 1 : 0), kFriendAttribute});
      // The ids are gathered as 32-bit words; their word sum becomes the checksum every page
      // carries.
      ids.resize(ids.size() + 4);
      varsk::putU32(ids, ids.size() - 4, friendId);
    }
  }
  if (records.empty()) {
    // An empty list is still one page, 1 of 1, with checksum 0.
    send(connection, {ImServerFrames::friendListPage(session.userId, 1, 1, 0, 0, {})});
    return;
  }

  std::uint32_t checksum = varsk::imWordSum(ids.data(), static_cast<std::uint32_t>(ids.size()));
  // Rounds up. If kFriendsPerPage were 10, 25 records would give (25+9)/10 = 3 pages, the last
  // holding records 21 to 25.
  auto pages = static_cast<std::uint32_t>((records.size() + kFriendsPerPage - 1) / kFriendsPerPage);
  // A fault order can reorder, repeat or skip pages; numbers outside 1..pages are dropped.
  std::vector<std::uint32_t> order = now.pageOrder;
  if (order.empty())
    for (std::uint32_t page = 1; page <= pages; ++page) order.push_back(page);
  std::vector<Bytes> frames;
  for (std::uint32_t page : order) {
    if (page < 1 || page > pages) continue;
    auto first = records.begin() + static_cast<std::ptrdiff_t>((page - 1) * kFriendsPerPage);
    auto last = records.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                      page * kFriendsPerPage, records.size()));
    frames.push_back(
        ImServerFrames::friendListPage(session.userId, 1, page, static_cast<std::int32_t>(pages),
                                       checksum, std::vector<varsk::IMFriendRecord>(first, last)));
  }
  // All pages go in one send, so Coalesced mode joins them into a single write.
  send(connection, frames);
}

void ImServer::onClosed(const std::shared_ptr<ImConnection>& connection) {
  if (connection->timedOut()) lateClients_.note();
  connections_.erase(connection);
  // Ends the session if the connection was still logged in, which tells friends it went offline.
  endSession(*connection);
}

void ImServer::endSession(ImConnection& connection) {
  auto& session = connection.session();
  // Returns early when already ended. This makes endSession safe to reach twice, from Logout or
  // kick and again from onClosed.
  if (!session.loggedIn) return;
  session.loggedIn = false;
  auto it = online_.find(session.userId);
  // Only the connection still registered for the id may remove it; a connection replaced by a
  // newer login leaves the new entry alone.
  if (it == online_.end() || it->second.get() != &connection) return;
  online_.erase(it);
  notifyFriends(session.userId, false, 0);
}

void ImServer::notifyFriends(std::uint32_t userId, bool online, std::uint32_t address) {
  // Told are the players who keep this one in their friend list.
  for (const auto& [otherId, other] : online_) {
    // Asks whether the other player lists this one, since lists may be one-sided; only online
    // players are told.
    if (otherId == userId || !areFriends(otherId, userId)) continue;
    send(*other, {ImServerFrames::friendStatus(otherId, other->session().checkNum, userId, online,
                                               address)});
  }
}

void ImServer::send(ImConnection& connection, const std::vector<Bytes>& frames) {
  switch (faults().writeMode) {
    case ImWriteMode::Whole:
      for (const auto& frame : frames) connection.write(frame);
      break;
    case ImWriteMode::Split:
      for (const auto& frame : frames)
        connection.write(frame, {frame.size() / 3, frame.size() * 2 / 3});
      break;
    case ImWriteMode::Coalesced: {
      Bytes all;
      for (const auto& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
      connection.write(std::move(all));
      break;
    }
  }
}

std::shared_ptr<ImConnection> ImServer::onlineConnection(std::uint32_t userId) const {
  auto it = online_.find(userId);
  return it == online_.end() ? nullptr : it->second;
}

void ImServer::search(ImConnection& connection, const Bytes& frame) {
  const auto& session = connection.session();
  auto request = ImRequestReader::search(frame);
  if (!request || request->userId != session.userId) {
    platform::log("ImServer: a malformed search or one for another player ignored");
    return;
  }
  // An empty name finds no one; each player found is one reply.
  if (request->nickname.empty()) return;
  std::vector<Bytes> replies;
  for (const auto& account : accounts_.all()) {
    // Matching stops at kMaxSearchResults replies; the searcher itself and ids of 0 or above 32
    // bits are never found.
    if (replies.size() == kMaxSearchResults) break;
    if (account.userId == 0 || account.userId == session.userId ||
        account.userId > std::numeric_limits<std::uint32_t>::max())
      continue;
    if (!platform::containsIgnoringCaseAndDiacritics(shownName(account), request->nickname))
      continue;
    replies.push_back(
        ImServerFrames::searchReply(player(static_cast<std::uint32_t>(account.userId))));
  }
  // When no one matches, nothing is sent.
  if (!replies.empty()) send(connection, replies);
}

void ImServer::askFriend(ImConnection& connection, const Bytes& frame) {
  const std::uint32_t me = connection.session().userId;
  auto request = ImRequestReader::friendRequest(frame);
  // The request must come from the session's player, for another player who has an account.
  if (!request || request->userId != me || request->wantedId == me ||
      !accounts_.findByUserId(request->wantedId)) {
    platform::log("ImServer: a friend request of " + idText(me) + " for no other player ignored");
    return;
  }
  const std::uint32_t wanted = request->wantedId;
  auto answer = [&](std::uint8_t result) {
    send(connection, {ImServerFrames::friendRequestResult(me, connection.session().checkNum, result,
                                                          player(wanted))});
  };
  // Already friends: said again, so a client that lost the friend stores it anew.
  if (areFriends(me, wanted)) return answer(ImServerFrames::kAdded);
  if (friends_[me].size() >= kMaxFriends) return answer(ImServerFrames::kMyLimitReached);
  if (friends_[wanted].size() >= kMaxFriends) return answer(ImServerFrames::kTheirLimitReached);
  // requests_ holds one open request per asker and wanted player; asking again before an answer
  // gets kTooOften.
  if (!requests_.insert({me, wanted}).second) return answer(ImServerFrames::kTooOften);
  // On success the asker hears nothing yet; the request reaches the wanted player now or after its
  // next friend list, and the greeting is captured by value.
  deliver(wanted, Kept::AfterFriendList,
          [this, me, greeting = request->greeting](std::uint32_t userId, std::uint32_t checkNum) {
            return ImServerFrames::friendRequest(userId, checkNum, player(me), greeting);
          });
}

void ImServer::answerFriend(ImConnection& connection, const Bytes& frame) {
  const std::uint32_t me = connection.session().userId;
  auto answer = ImRequestReader::friendAnswer(frame);
  // The erase both checks for and consumes the open request, so each request is answered at most
  // once, whatever the result.
  if (!answer || answer->userId != me || requests_.erase({answer->askerId, me}) == 0) {
    platform::log("ImServer: an answer of " + idText(me) + " to no open request ignored");
    return;
  }
  const std::uint32_t asker = answer->askerId;
  std::uint8_t result = ImServerFrames::kRefused;
  // 0 agrees, and any other byte refuses. The limit results are worded for the asker, who receives
  // them: a full list on the asker's side is kMyLimitReached.
  if (answer->answer == 0) {
    if (friends_[asker].size() >= kMaxFriends) {
      result = ImServerFrames::kMyLimitReached;
    } else if (friends_[me].size() >= kMaxFriends) {
      result = ImServerFrames::kTheirLimitReached;
    } else {
      befriend(asker, me);
      result = ImServerFrames::kAdded;
    }
  }
  deliver(asker, Kept::AfterFriendList,
          [this, me, result](std::uint32_t userId, std::uint32_t checkNum) {
            return ImServerFrames::friendRequestResult(userId, checkNum, result, player(me));
          });
}

void ImServer::deleteFriend(ImConnection& connection, const Bytes& frame) {
  const auto& session = connection.session();
  auto request = ImRequestReader::deleteFriend(frame);
  if (!request || request->userId != session.userId) {
    platform::log("ImServer: a malformed deletion ignored");
    return;
  }
  const std::uint32_t gone = request->friendId;
  // Deleting oneself or an unknown id is answered kNotDeleted without changing any list.
  if (gone == session.userId || !accounts_.findByUserId(gone)) {
    send(connection, {ImServerFrames::deleteFriendResult(session.userId, session.checkNum, gone,
                                                         ImServerFrames::kNotDeleted)});
    return;
  }
  // No friends (any more) counts as deleted too, so a client with a stale row loses it.
  const bool wereFriends = areFriends(session.userId, gone);
  // Removes both directions whether or not either list held the other.
  unfriend(session.userId, gone);
  send(connection, {ImServerFrames::deleteFriendResult(session.userId, session.checkNum, gone,
                                                       ImServerFrames::kDeleted)});
  if (!wereFriends) return;
  // The other player hears of it only when this player's list held them; they hear it now or at
  // their next login.
  deliver(gone, Kept::AtLogin, [me = session.userId](std::uint32_t userId, std::uint32_t checkNum) {
    return ImServerFrames::friendDeletedMe(userId, checkNum, me);
  });
}

namespace {
// A chat request's routing record must name the sender and the receiver the frame is for, and
// its length must cover what the receiver gets; a receipt carries its block's length too.
bool chatRoutingAgrees(const ImChatRequest& request, std::uint32_t sender, bool receiptAllowed) {
  const auto& routing = request.routing;
  if (routing.sender != sender || routing.receiver != request.receiverId ||
      routing.length != request.relayed.size())
    return false;
  if (routing.kind == static_cast<std::uint8_t>(varsk::IMChatKind::Message)) return true;
  if (!receiptAllowed || routing.kind != static_cast<std::uint8_t>(varsk::IMChatKind::Receipt))
    return false;
  // A receipt's relayed part holds, right after the routing record and one more word, a length
  // word for the rest. With 12 bytes after that word it must read 12.
  constexpr std::size_t kBlockAt = varsk::IMChatPayload::kRoutingSize + 8;
  return request.relayed.size() >= kBlockAt &&
         varsk::getU32(&request.relayed[kBlockAt - 4]) == request.relayed.size() - kBlockAt;
}
}  // namespace

bool ImServer::chatMayPass(const std::optional<ImChatRequest>& request, std::uint32_t sender,
                           bool receiptAllowed) const {
  const std::string from = "ImServer: a chat frame of " + idText(sender);
  // Checks run in this order: structure, then checksum, then friendship; the first failure is
  // logged and the frame is dropped.
  if (!request || !chatRoutingAgrees(*request, sender, receiptAllowed)) {
    platform::log(from + ", malformed, dropped");
    return false;
  }
  if (!request->checksumOk) {
    platform::log(from + " with a bad checksum dropped");
    return false;
  }
  // Only the sender's list is consulted, so a one-sided friendship lets the sender write.
  if (!areFriends(sender, request->receiverId)) {
    platform::log(from + " to " + idText(request->receiverId) + ", who is no friend, dropped");
    return false;
  }
  return true;
}

void ImServer::relayChat(ImConnection& connection, const Bytes& frame) {
  const std::uint32_t me = connection.session().userId;
  auto request = ImRequestReader::onlineChat(frame);
  if (!chatMayPass(request, me, true)) return;
  auto receiver = onlineConnection(request->receiverId);
  if (!receiver) {
    // The sender took the friend for online; its message stays undelivered.
    platform::log("ImServer: a chat frame of " + idText(me) + " to " + idText(request->receiverId) +
                  ", who is offline, dropped");
    return;
  }
  // Only the relayed part is forwarded, wrapped in a chat frame; the sender's lead and checksum
  // stay behind.
  send(*receiver, {ImServerFrames::chat(request->relayed)});
}

void ImServer::keepChat(ImConnection& connection, const Bytes& frame) {
  const std::uint32_t me = connection.session().userId;
  auto request = ImRequestReader::offlineChat(frame);
  if (!chatMayPass(request, me, false)) return;
  // lead is always set here, since offlineChat fills it once the size check passed.
  deliver(request->receiverId, Kept::AfterFriendList,
          [this, me, sendTime = request->lead->lastWord, relayed = std::move(request->relayed)](
              std::uint32_t userId, std::uint32_t checkNum) {
            return ImServerFrames::offlineChat(userId, checkNum, sendTime, player(me), relayed);
          });
}

// Frames are kept as builders so they carry the receiver's check number of the session they
// finally reach.
void ImServer::deliver(std::uint32_t userId, Kept when, Build build) {
  if (auto connection = onlineConnection(userId)) {
    send(*connection, {build(userId, connection->session().checkNum)});
    return;
  }
  auto& kept = (when == Kept::AtLogin ? keptAtLogin_ : keptAfterList_)[userId];
  // Each queue holds at most kMaxKeptFrames per player; beyond that new frames are dropped, not
  // the oldest.
  if (kept.size() >= kMaxKeptFrames) {
    platform::log("ImServer: too much kept for " + idText(userId) + "; a frame dropped");
    return;
  }
  kept.push_back(std::move(build));
}

void ImServer::sendKept(ImConnection& connection, Kept when) {
  const auto& session = connection.session();
  auto& queues = when == Kept::AtLogin ? keptAtLogin_ : keptAfterList_;
  auto it = queues.find(session.userId);
  if (it == queues.end()) return;
  std::vector<Bytes> frames;
  for (const auto& build : it->second) frames.push_back(build(session.userId, session.checkNum));
  // Erased before sending, so each kept frame is delivered once even if the connection then fails.
  queues.erase(it);
  send(connection, frames);
}

bool ImServer::areFriends(std::uint32_t a, std::uint32_t b) const {
  auto it = friends_.find(a);
  // Looks at a's list only; find adds no empty entries for unknown ids.
  return it != friends_.end() &&
         std::find(it->second.begin(), it->second.end(), b) != it->second.end();
}

void ImServer::befriend(std::uint32_t a, std::uint32_t b) {
  // Checked both ways, so befriending twice adds no duplicate.
  if (!areFriends(a, b)) friends_[a].push_back(b);
  if (!areFriends(b, a)) friends_[b].push_back(a);
}

void ImServer::unfriend(std::uint32_t a, std::uint32_t b) {
  // operator[] creates empty lists for ids without one, and std::erase removes every copy of the
  // id.
  std::erase(friends_[a], b);
  std::erase(friends_[b], a);
}

ImServerFrames::Player ImServer::player(std::uint32_t userId) const {
  ImServerFrames::Player out;
  out.id = userId;
  // An id without an account gets an empty name; offline players keep address 0.
  if (const SimAccount* account = accounts_.findByUserId(userId)) out.name = shownName(*account);
  if (auto connection = onlineConnection(userId)) {
    out.online = true;
    out.address = connection->peerAddress();
  }
  return out;
}

template <typename Task>
bool ImServer::runOnServerThread(Task task) {
  // Refuses once stop began. The task runs on the server thread while the caller blocks on the
  // future, which is why capturing by reference is enough. Calling this from the server thread
  // itself never returns, since the posted task waits behind the caller.
  if (stopped_) return false;
  std::promise<bool> done;
  auto result = done.get_future();
  asio::post(io_, [&] { done.set_value(task()); });
  return result.get();
}

bool ImServer::isOnline(std::uint32_t userId) {
  return runOnServerThread([&] { return onlineConnection(userId) != nullptr; });
}

bool ImServer::kick(std::uint32_t userId) {
  return runOnServerThread([&] {
    auto connection = onlineConnection(userId);
    if (!connection) return false;
    send(*connection, {ImServerFrames::kicked(userId, connection->session().checkNum)});
    // Friends are told the player went offline before the connection closes; the later onClosed
    // then finds the session already ended.
    endSession(*connection);
    connection->closeAfterWrites();
    return true;
  });
}

bool ImServer::reLogin(std::uint32_t userId) {
  return runOnServerThread([&] {
    auto connection = onlineConnection(userId);
    if (!connection) return false;
    // Only the frame is sent; the session stays as it is.
    send(*connection, {ImServerFrames::reLogin(userId, connection->session().checkNum)});
    return true;
  });
}

bool ImServer::dropConnection(std::uint32_t userId) {
  return runOnServerThread([&] {
    auto connection = onlineConnection(userId);
    if (!connection) return false;
    // Closed at once, with no kicked frame; onClosed ends the session and tells the friends.
    connection->close();
    return true;
  });
}

bool ImServer::sendRaw(std::uint32_t userId, Bytes bytes, std::vector<std::size_t> cuts) {
  return runOnServerThread([&] {
    auto connection = onlineConnection(userId);
    if (!connection) return false;
    // cuts split the bytes into separate writes, as in the Split mode.
    connection->write(std::move(bytes), cuts);
    return true;
  });
}

std::vector<std::uint32_t> ImServer::friendsOf(std::uint32_t userId) {
  std::vector<std::uint32_t> out;
  // Empty when the player has no list or the server is stopping.
  runOnServerThread([&] {
    auto it = friends_.find(userId);
    if (it != friends_.end()) out = it->second;
    return true;
  });
  return out;
}

std::size_t ImServer::keptFor(std::uint32_t userId) {
  std::size_t count = 0;
  runOnServerThread([&] {
    // Counts frames waiting in both queues, kept for login and kept for after the friend list.
    for (const auto* queues : {&keptAtLogin_, &keptAfterList_}) {
      auto it = queues->find(userId);
      if (it != queues->end()) count += it->second.size();
    }
    return true;
  });
  return count;
}

}  // namespace sim
