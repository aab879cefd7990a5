#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/TcpSocket.h"
#include "shared/im/IMWire.h"

namespace platform {
class Timer;
}

namespace varsk {

class IMDravTool;

// The IM client's one TCP link to the IM server: the connection, the login frame written
// first on every new connection, the reassembly of the incoming stream into frames for its IM
// session, and the keep-alive timer. Everything runs on the main loop. The socket belongs to
// the main loop that ran when it was made, so tests cut the link off before they replace that
// loop.
class SocketGCDTCPClient : public platform::TcpSocketDelegate,
                           public std::enable_shared_from_this<SocketGCDTCPClient> {
 public:
  // A last frame gets this long (platform clock) to go out before its connection is cut.
  static constexpr double kFlushSeconds = 5;
  static constexpr double kKeepAliveInterval = 60.0;
  // Keep-alive ticks without a reply that are still borne; the next one restarts the link.
  static constexpr int kMaxMissedKeepAlives = 5;
  // No server frame comes near this; a header announcing more is garbage.
  static constexpr std::uint32_t kMaxFrameLength = 1u << 20;
  // Why the link restarts (the reason is not acted on).
  static constexpr int kRestartDisconnected = 1;
  static constexpr int kRestartKeepAliveLost = 2;
  static constexpr int kRestartBadFrame = 3;
  static constexpr int kRestartConnectFailed = 4;

  // The link of the shared IM client.
  static SocketGCDTCPClient& sharedInstance();

  // The last IPv6 address the host resolves to, else the host text unchanged.
  static std::string getProperIPWithAddress(const std::string& host, std::uint16_t port);

  // Frames and restarts go to `session`, which owns this link.
  explicit SocketGCDTCPClient(std::weak_ptr<IMDravTool> session);
  SocketGCDTCPClient(const SocketGCDTCPClient&) = delete;
  SocketGCDTCPClient& operator=(const SocketGCDTCPClient&) = delete;

  // Cuts any current connection and connects anew; the login frame, when set, goes first.
  void socketConnectHostWithHost(const std::string& host, std::uint16_t port);
  // Stops the keep-alive timer and drops the connection at once, without a disconnect report.
  void cutOffSocket();
  // Like cutOffSocket, but frames already handed over still go out before the connection
  // closes (within kFlushSeconds); the link counts as disconnected from this call on.
  void cutOffSocketAfterWriting();
  bool socketConnectStatus() const;
  // Written with no time-out; nothing happens without a connection.
  void sendMsgWithData(const Bytes& data);
  // One whole frame to the session's dispatcher.
  void readMsgWithData(const Bytes& frame);
  // Appends received bytes and hands every whole frame on, in order.
  void interceptDataWithData(const std::uint8_t* bytes, std::size_t count);

  // Sends the keep-alive frame now and every kKeepAliveInterval seconds.
  void startHeartbeat();
  void longConnectToSocket();
  // Cuts the link and starts the session again from the server lookup, paced by the session
  // (IMDravTool::reStartUDPSocket) however the link ended.
  void reStartSocketWithType(int type);
  // A link logged in this long (since its login reply) counts as one that stood.
  static constexpr double kLinkStoodSeconds = kKeepAliveInterval;
  // Whether the current connection brought its login reply at least kLinkStoodSeconds ago.
  bool linkStood() const;

  const std::string& socketHost() const { return socketHost_; }
  std::uint16_t socketPort() const { return socketPort_; }
  const std::optional<Bytes>& loginData() const { return loginData_; }
  void setLoginData(std::optional<Bytes> data) { loginData_ = std::move(data); }
  const std::optional<Bytes>& heartBeatData() const { return heartBeatData_; }
  void setHeartBeatData(std::optional<Bytes> data) { heartBeatData_ = std::move(data); }
  int failHeartBeat() const { return failHeartBeat_; }
  void setFailHeartBeat(int count) { failHeartBeat_ = count; }
  const std::shared_ptr<platform::Timer>& connectTimer() const { return connectTimer_; }
  void setConnectTimer(std::shared_ptr<platform::Timer> timer) { connectTimer_ = std::move(timer); }
  const Bytes& bufferData() const { return bufferData_; }

  // Socket callbacks.
  void socketDidConnect(platform::TcpSocket& socket, const std::string& host,
                        std::uint16_t port) override;
  void socketDidRead(platform::TcpSocket& socket, const std::string& data, long tag) override;
  void socketDidWrite(platform::TcpSocket& socket, long tag) override;
  void socketDidDisconnect(platform::TcpSocket& socket,
                           const std::optional<platform::SocketError>& error) override;

 private:
  bool isCurrent(const platform::TcpSocket& socket) const { return socket_.get() == &socket; }
  // Whether frames may still be read from `socket`: it is the link's and not closing.
  bool isLive(const platform::TcpSocket* socket) const {
    return socket && socket_.get() == socket && !closing_;
  }
  void stopConnectTimer();
  // Asks for the next bytes unless a read is already outstanding.
  void queueRead();

  std::weak_ptr<IMDravTool> session_;
  std::shared_ptr<platform::TcpSocket> socket_;
  // The current socket is only flushing its last frames before it closes.
  bool closing_ = false;
  bool readPending_ = false;
  bool everConnected_ = false;  // the current socket got through at least once
  bool loginAnswered_ = false;  // the current socket brought a login reply
  double loginAnsweredAt_ = 0;  // platform clock
  std::shared_ptr<platform::Timer> flushTimer_;
  std::string socketHost_;
  std::uint16_t socketPort_ = 0;
  std::optional<Bytes> loginData_;
  std::optional<Bytes> heartBeatData_;
  int failHeartBeat_ = 0;
  std::shared_ptr<platform::Timer> connectTimer_;
  Bytes bufferData_;
};

}  // namespace varsk
