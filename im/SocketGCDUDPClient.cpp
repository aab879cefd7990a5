#include "im/SocketGCDUDPClient.h"

#include <algorithm>

#include "app/login/SessionRecords.h"
#include "im/IMDravTool.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace varsk {

namespace {
constexpr const char* kLookupHostKey = SessionRecords::kImIP;
}  // namespace

SocketGCDUDPClient& SocketGCDUDPClient::sharedInstance() {
  return IMDravTool::sharedInstance().udpClient();
}

SocketGCDUDPClient::SocketGCDUDPClient(std::weak_ptr<IMDravTool> session)
    : session_(std::move(session)) {}

std::string SocketGCDUDPClient::getProperIPWithAddress(const std::string& host,
                                                       std::uint16_t port) {
  std::string error;
  auto addresses = platform::SocketAddress::resolve(host, port, &error);
  if (addresses.empty()) platform::log("");
  return properHost(addresses, host);
}

std::string SocketGCDUDPClient::properHost(const std::vector<platform::SocketAddress>& addresses,
                                           const std::string& host) {
  std::string chosen;
  for (const auto& address : addresses)
    if (address.isIPv6()) chosen = address.host;
  return chosen.empty() ? host : chosen;
}

std::uint16_t SocketGCDUDPClient::lookupPort() {
  long long port = Config::shared().integer(kImLookupPort);
  if (port <= 0 || port > 0xFFFF) port = 6605;
  return static_cast<std::uint16_t>(port);
}

void SocketGCDUDPClient::socketStartConnect() {
  const std::string host = platform::UserDefaults::standard().string(kLookupHostKey).value_or("");
  const std::uint16_t port = lookupPort();
  auto addresses = platform::SocketAddress::resolve(host, port);
  if (addresses.empty()) platform::log("");
  socketHost_ = properHost(addresses, host);
  socketPort_ = port;
  // The request goes to the chosen IPv6 address, or to one of the host's addresses.
  lookupAddresses_.clear();
  for (const auto& address : addresses)
    if (socketHost_ == host || address.host == socketHost_) lookupAddresses_.push_back(address);

  cutOffSocket();
  socket_ = platform::UdpSocket::make(weak_from_this());
  if (lbsData_)
    socket_->send(std::string(lbsData_->begin(), lbsData_->end()), socketHost_, socketPort_,
                  kSendTimeout, kLookupTag);
  socket_->beginReceiving();
}

void SocketGCDUDPClient::cutOffSocket() {
  if (!socket_) return;
  auto socket = std::move(socket_);
  socket->setDelegate({});
  socket->close();
}

bool SocketGCDUDPClient::isFromLookupHost(const platform::SocketAddress& from) const {
  return std::any_of(lookupAddresses_.begin(), lookupAddresses_.end(), [&](const auto& address) {
    return address.host == from.host && address.port == from.port;
  });
}

void SocketGCDUDPClient::udpSocketDidReceive(platform::UdpSocket& socket, const std::string& data,
                                             const platform::SocketAddress& from) {
  if (socket_.get() != &socket) return;
  // Anyone can send a datagram to our port; only the lookup host may point us at a server.
  if (!isFromLookupHost(from)) {
    platform::log("IM lookup: a datagram from another sender than the lookup host ignored");
    return;
  }
  auto keep = socket_;
  if (auto session = session_.lock()) session->checkUDPRspWithData(Bytes(data.begin(), data.end()));
  // The answer ends this attempt, unless the session has already started the next one.
  if (socket_ == keep) cutOffSocket();
}

}  // namespace varsk
