#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/SocketAddress.h"
#include "platform/net/UdpSocket.h"
#include "shared/Config.h"
#include "shared/im/IMWire.h"

namespace varsk {

class IMDravTool;

// The UDP port of the IM server lookup on the host the user default `imIP` names.
inline constexpr Setting kImLookupPort{"im_lookup_port", "6605"};

// The IM client's server lookup: each attempt sends the lookup request from a new UDP socket
// to `imIP` and hands the first answer of that host to its IM session. Main loop only.
class SocketGCDUDPClient : public platform::UdpSocketDelegate,
                           public std::enable_shared_from_this<SocketGCDUDPClient> {
 public:
  static constexpr double kSendTimeout = 2.0;
  static constexpr long kLookupTag = 1;

  // The lookup of the shared IM client.
  static SocketGCDUDPClient& sharedInstance();

  // The last IPv6 address the host resolves to, else the host text unchanged.
  static std::string getProperIPWithAddress(const std::string& host, std::uint16_t port);

  // Answers go to `session`, which owns this client.
  explicit SocketGCDUDPClient(std::weak_ptr<IMDravTool> session);
  SocketGCDUDPClient(const SocketGCDUDPClient&) = delete;
  SocketGCDUDPClient& operator=(const SocketGCDUDPClient&) = delete;

  // One lookup attempt on a new socket, replacing the one before.
  void socketStartConnect();
  // Ends the current attempt; nothing is reported.
  void cutOffSocket();

  const std::shared_ptr<platform::UdpSocket>& socket() const { return socket_; }
  const std::string& socketHost() const { return socketHost_; }
  std::uint16_t socketPort() const { return socketPort_; }
  const std::optional<Bytes>& lbsData() const { return lbsData_; }
  void setLbsData(std::optional<Bytes> data) { lbsData_ = std::move(data); }

  void udpSocketDidReceive(platform::UdpSocket& socket, const std::string& data,
                           const platform::SocketAddress& from) override;

 private:
  static std::uint16_t lookupPort();
  // The host to contact among the addresses `host` resolved to.
  static std::string properHost(const std::vector<platform::SocketAddress>& addresses,
                                const std::string& host);
  bool isFromLookupHost(const platform::SocketAddress& from) const;

  std::weak_ptr<IMDravTool> session_;
  std::shared_ptr<platform::UdpSocket> socket_;
  std::string socketHost_;
  std::uint16_t socketPort_ = 0;
  std::optional<Bytes> lbsData_;
  // Where an answer may come from: the addresses the request may have gone to.
  std::vector<platform::SocketAddress> lookupAddresses_;
};

}  // namespace varsk
