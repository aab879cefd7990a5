#include "sim/im/ImServer.h"

#include <openssl/rand.h>

#include <algorithm>
#include <future>
#include <limits>
#include <string>

#include <asio/post.hpp>

#include "im/protocol/IMChecksum.h"
#include "im/protocol/IMCommand.h"
#include "platform/foundation/Log.h"
#include "sim/im/ImConnection.h"
#include "sim/im/ImRequestReader.h"
#include "sim/im/ImServerFrames.h"

namespace sim {

namespace {
using varsk::Bytes;
using varsk::IMCommand;

// The one character each friend record carries as its attribute.
constexpr std::uint8_t kFriendAttribute = '0';

std::uint32_t randomWord() {
  std::uint32_t word = 0;
  while (word == 0) RAND_bytes(reinterpret_cast<unsigned char*>(&word), sizeof word);
  return word;
}

std::string idText(std::uint32_t id) { return std::to_string(id); }

bool lists(const SimAccount& account, std::uint32_t userId) {
  return std::find(account.friends.begin(), account.friends.end(), userId) != account.friends.end();
}

// Friends are shown by the name the game shows.
const std::string& shownName(const SimAccount& account) {
  return account.nickName.empty() ? account.userName : account.nickName;
}
}  // namespace

std::unique_ptr<ImServer> ImServer::start(std::uint16_t port, const std::filesystem::path& dataDir,
                                          Tickets& tickets) {
  auto accounts = SimAccounts::load(dataDir);
  if (!accounts) return nullptr;
  auto server = std::make_unique<ImServer>(std::move(*accounts), tickets);
  if (!server->listen(port)) return nullptr;
  return server;
}

ImServer::ImServer(SimAccounts accounts, Tickets& tickets)
    : accounts_(std::move(accounts)), tickets_(tickets), acceptor_(io_) {}

ImServer::~ImServer() { stop(); }

bool ImServer::listen(std::uint16_t port) {
  asio::error_code ec;
  asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    platform::log("ImServer: cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                  ec.message());
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  accept();
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

void ImServer::stop() {
  if (stopped_.exchange(true)) return;
  if (!thread_.joinable()) return;
  asio::post(io_, [this] {
    asio::error_code ec;
    acceptor_.close(ec);
    // Forget the logins first: shutting down tells no one that anyone went offline.
    online_.clear();
    auto connections = connections_;
    for (const auto& connection : connections) connection->close();
  });
  thread_.join();
}

void ImServer::accept() {
  acceptor_.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
    if (ec) {
      if (ec != asio::error::operation_aborted) accept();
      return;
    }
    ++accepted_;
    if (faults().closeOnAccept) {
      socket.close(ec);
      accept();
      return;
    }
    auto connection = std::make_shared<ImConnection>(
        std::move(socket), kMaxRequestSize,
        [this](const std::shared_ptr<ImConnection>& c, Bytes frame) {
          onFrame(c, std::move(frame));
        },
        [this](const std::shared_ptr<ImConnection>& c) { onClosed(c); });
    connections_.insert(connection);
    connection->start();
    accept();
  });
}

void ImServer::setFaults(ImFaults faults) {
  std::lock_guard lock(faultsMutex_);
  faults_ = std::move(faults);
}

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
  journal_.add({session.userId, command, frame});
  // Before a login nothing counts, and a refused login leaves the connection waiting.
  if (!session.loggedIn) return;

  switch (command) {
    case IMCommand::Logout:
    case IMCommand::FriendList:
    case IMCommand::KeepAlive:
    case IMCommand::EndFriendList:
      break;
    default:
      return;  // friend operations and chat are logged, not answered
  }
  auto lead = ImRequestReader::leadBlock(frame);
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
    default:
      break;
  }
}

void ImServer::login(const std::shared_ptr<ImConnection>& connection, const Bytes& frame) {
  auto request = ImRequestReader::login(frame);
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
  session = {userId, randomWord(), true};
  bool announce = true;
  if (auto previous = onlineConnection(userId)) {
    // Logged in elsewhere: the older connection goes, the player stays online.
    announce = previous->peerAddress() != connection->peerAddress();
    auto& old = previous->session();
    send(*previous, {ImServerFrames::kicked(userId, old.checkNum)});
    old.loggedIn = false;
    previous->closeAfterWrites();
  }
  online_[userId] = connection;
  send(*connection, {ImServerFrames::loginReply(ImServerFrames::kLoginAccepted, session.checkNum,
                                                randomWord())});
  if (announce) notifyFriends(userId, true, connection->peerAddress());
}

void ImServer::sendFriendList(ImConnection& connection) {
  const auto& session = connection.session();
  ImFaults now = faults();
  if (now.failFriendList) {
    send(connection, {ImServerFrames::friendListPage(session.userId, 1, 1,
                                                     ImServerFrames::kFriendListFailed, 0, {})});
    return;
  }

  std::vector<varsk::IMFriendRecord> records;
  Bytes ids;
  if (const SimAccount* me = accounts_.findByUserId(session.userId)) {
    for (std::uint64_t id : me->friends) {
      if (id == session.userId || id > std::numeric_limits<std::uint32_t>::max()) continue;
      const SimAccount* other = accounts_.findByUserId(id);
      if (!other) continue;
      auto friendId = static_cast<std::uint32_t>(id);
      auto online = onlineConnection(friendId);
      records.push_back({friendId, online ? online->peerAddress() : 0, shownName(*other),
                         static_cast<std::uint8_t>(online ? 1 : 0), kFriendAttribute});
      ids.resize(ids.size() + 4);
      varsk::putU32(ids, ids.size() - 4, friendId);
    }
  }
  if (records.empty()) {
    send(connection, {ImServerFrames::friendListPage(session.userId, 1, 1, 0, 0, {})});
    return;
  }

  std::uint32_t checksum = varsk::imWordSum(ids.data(), static_cast<std::uint32_t>(ids.size()));
  auto pages = static_cast<std::uint32_t>((records.size() + kFriendsPerPage - 1) / kFriendsPerPage);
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
  send(connection, frames);
}

void ImServer::onClosed(const std::shared_ptr<ImConnection>& connection) {
  connections_.erase(connection);
  endSession(*connection);
}

void ImServer::endSession(ImConnection& connection) {
  auto& session = connection.session();
  if (!session.loggedIn) return;
  session.loggedIn = false;
  auto it = online_.find(session.userId);
  if (it == online_.end() || it->second.get() != &connection) return;
  online_.erase(it);
  notifyFriends(session.userId, false, 0);
}

void ImServer::notifyFriends(std::uint32_t userId, bool online, std::uint32_t address) {
  // Told are the players who keep this one in their friend list.
  for (const auto& [otherId, other] : online_) {
    if (otherId == userId) continue;
    const SimAccount* account = accounts_.findByUserId(otherId);
    if (!account || !lists(*account, userId)) continue;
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

template <typename Task>
bool ImServer::runOnServerThread(Task task) {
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
    endSession(*connection);
    connection->closeAfterWrites();
    return true;
  });
}

bool ImServer::reLogin(std::uint32_t userId) {
  return runOnServerThread([&] {
    auto connection = onlineConnection(userId);
    if (!connection) return false;
    send(*connection, {ImServerFrames::reLogin(userId, connection->session().checkNum)});
    return true;
  });
}

bool ImServer::dropConnection(std::uint32_t userId) {
  return runOnServerThread([&] {
    auto connection = onlineConnection(userId);
    if (!connection) return false;
    connection->close();
    return true;
  });
}

bool ImServer::sendRaw(std::uint32_t userId, Bytes bytes, std::vector<std::size_t> cuts) {
  return runOnServerThread([&] {
    auto connection = onlineConnection(userId);
    if (!connection) return false;
    connection->write(std::move(bytes), cuts);
    return true;
  });
}

}  // namespace sim
