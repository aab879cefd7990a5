#include "im/SocketGCDTCPClient.h"

#include "im/IMDravTool.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/WeakCall.h"
#include "shared/im/IMCommand.h"

namespace varsk {

namespace {
constexpr long kReadTag = 0;
constexpr long kWriteTag = 0;
}  // namespace

SocketGCDTCPClient& SocketGCDTCPClient::sharedInstance() {
  return IMDravTool::sharedInstance().tcpClient();
}

SocketGCDTCPClient::SocketGCDTCPClient(std::weak_ptr<IMDravTool> session)
    : session_(std::move(session)) {}

std::string SocketGCDTCPClient::getProperIPWithAddress(const std::string& host,
                                                       std::uint16_t port) {
  return SocketGCDUDPClient::getProperIPWithAddress(host, port);
}

void SocketGCDTCPClient::socketConnectHostWithHost(const std::string& host, std::uint16_t port) {
  bufferData_.clear();
  socketHost_ = getProperIPWithAddress(host, port);
  socketPort_ = port;
  cutOffSocket();
  everConnected_ = false;
  socket_ = platform::TcpSocket::make(weak_from_this());
  // A connect that cannot start or fails later ends in the disconnect report.
  socket_->connect(socketHost_, socketPort_);
  if (loginData_)
    sendMsgWithData(*loginData_);
  else
    queueRead();
}

void SocketGCDTCPClient::cutOffSocket() {
  stopConnectTimer();
  if (flushTimer_) flushTimer_->invalidate();
  flushTimer_.reset();
  closing_ = false;
  readPending_ = false;
  loginAnswered_ = false;
  bufferData_.clear();
  if (!socket_) return;
  auto socket = std::move(socket_);
  socket->setDelegate({});
  socket->disconnect();
}

void SocketGCDTCPClient::cutOffSocketAfterWriting() {
  stopConnectTimer();
  if (!socket_ || closing_) return;
  if (!socket_->isConnected()) {
    cutOffSocket();
    return;
  }
  closing_ = true;
  bufferData_.clear();
  // The socket reports its end to us, and we drop it then; the timer bounds a peer that
  // stops reading.
  flushTimer_ =
      platform::Timer::scheduled(kFlushSeconds, false, [weak = weak_from_this()](platform::Timer&) {
        auto self = weak.lock();
        if (self && self->closing_) self->cutOffSocket();
      });
  socket_->disconnectAfterWriting();
}

bool SocketGCDTCPClient::socketConnectStatus() const {
  return socket_ && !closing_ && socket_->isConnected();
}

void SocketGCDTCPClient::sendMsgWithData(const Bytes& data) {
  if (!socket_ || closing_) return;
  socket_->write(std::string(data.begin(), data.end()), platform::TcpSocket::kNoTimeout, kWriteTag);
}

void SocketGCDTCPClient::readMsgWithData(const Bytes& frame) {
  if (auto session = session_.lock()) session->checkTCPRspWithData(frame);
}

void SocketGCDTCPClient::interceptDataWithData(const std::uint8_t* bytes, std::size_t count) {
  bufferData_.insert(bufferData_.end(), bytes, bytes + count);
  const platform::TcpSocket* socket = socket_.get();
  std::size_t offset = 0;
  while (bufferData_.size() - offset >= kIMHeaderSize) {
    const auto total = static_cast<std::int32_t>(getU32(&bufferData_[offset + 4]));
    // A length that cannot even hold its header, or that no server frame reaches, leaves no
    // way to find the next frame: start over on a clean link.
    if (total < static_cast<std::int32_t>(kIMHeaderSize) ||
        static_cast<std::uint32_t>(total) > kMaxFrameLength) {
      platform::log("IM link: a frame header with an impossible length; the link restarts");
      bufferData_.clear();
      reStartSocketWithType(kRestartBadFrame);
      return;
    }
    const auto length = static_cast<std::size_t>(total);
    if (bufferData_.size() - offset < length) break;
    const auto first = bufferData_.begin() + static_cast<std::ptrdiff_t>(offset);
    Bytes frame(first, first + static_cast<std::ptrdiff_t>(length));
    offset += length;
    if (getU16(frame.data()) == static_cast<std::uint16_t>(IMCommand::Login) && !loginAnswered_) {
      loginAnswered_ = true;
      loginAnsweredAt_ = platform::RunLoop::main().now();
    }
    readMsgWithData(frame);
    // A handler that logged out, restarted or replaced the link ends this connection's frames.
    if (socket_.get() != socket || closing_) {
      bufferData_.clear();
      return;
    }
  }
  bufferData_.erase(bufferData_.begin(), bufferData_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void SocketGCDTCPClient::startHeartbeat() {
  failHeartBeat_ = 0;
  stopConnectTimer();
  connectTimer_ = platform::Timer::scheduled(
      kKeepAliveInterval, true,
      platform::weakCall(shared_from_this(), &SocketGCDTCPClient::longConnectToSocket));
  auto timer = connectTimer_;
  timer->fire();
}

void SocketGCDTCPClient::longConnectToSocket() {
  if (++failHeartBeat_ > kMaxMissedKeepAlives) {
    reStartSocketWithType(kRestartKeepAliveLost);
    return;
  }
  if (heartBeatData_) sendMsgWithData(*heartBeatData_);
}

bool SocketGCDTCPClient::linkStood() const {
  return loginAnswered_ && platform::RunLoop::main().now() - loginAnsweredAt_ >= kLinkStoodSeconds;
}

void SocketGCDTCPClient::reStartSocketWithType(int) {
  const bool stood = linkStood();
  cutOffSocket();
  if (auto session = session_.lock()) session->reStartUDPSocket(stood);
}

void SocketGCDTCPClient::socketDidConnect(platform::TcpSocket& socket, const std::string&,
                                          std::uint16_t) {
  if (!isCurrent(socket)) return;
  everConnected_ = true;
  queueRead();
}

void SocketGCDTCPClient::socketDidRead(platform::TcpSocket& socket, const std::string& data, long) {
  if (!isCurrent(socket)) return;
  readPending_ = false;
  if (closing_) return;
  interceptDataWithData(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  if (isCurrent(socket)) queueRead();
}

void SocketGCDTCPClient::socketDidWrite(platform::TcpSocket& socket, long) {
  if (isCurrent(socket)) queueRead();
}

void SocketGCDTCPClient::socketDidDisconnect(platform::TcpSocket& socket,
                                             const std::optional<platform::SocketError>&) {
  if (!isCurrent(socket)) return;
  // Flushed and closed as asked: the link simply ends.
  if (closing_) {
    cutOffSocket();
    return;
  }
  reStartSocketWithType(everConnected_ ? kRestartDisconnected : kRestartConnectFailed);
}

void SocketGCDTCPClient::stopConnectTimer() {
  if (connectTimer_) connectTimer_->invalidate();
  connectTimer_.reset();
}

void SocketGCDTCPClient::queueRead() {
  if (!socket_ || closing_ || readPending_) return;
  readPending_ = true;
  socket_->readAvailable(platform::TcpSocket::kNoTimeout, kReadTag);
}

}  // namespace varsk
