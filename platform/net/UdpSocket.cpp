#include "platform/net/UdpSocket.h"

#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Network.h"

namespace platform {

namespace {
constexpr std::size_t kMaxDatagram = 64 * 1024;

SocketAddress addressOf(const asio::ip::udp::endpoint& endpoint) {
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return {address.to_string(), endpoint.port(), address.is_v6()};
}
}  // namespace

void UdpSocketDelegate::udpSocketDidReceive(UdpSocket&, const std::string&, const SocketAddress&) {}
void UdpSocketDelegate::udpSocketDidSend(UdpSocket&, long) {}
void UdpSocketDelegate::udpSocketDidNotSend(UdpSocket&, long, const SocketError&) {}
void UdpSocketDelegate::udpSocketDidClose(UdpSocket&, const std::optional<SocketError>&) {}

std::shared_ptr<UdpSocket> UdpSocket::make(std::weak_ptr<UdpSocketDelegate> delegate) {
  return std::make_shared<UdpSocket>(Token(), std::move(delegate));
}

UdpSocket::UdpSocket(Token, std::weak_ptr<UdpSocketDelegate> delegate)
    : delegate_(std::move(delegate)),
      resolver_(RunLoop::main().io()),
      socket_(RunLoop::main().io()) {}

UdpSocket::~UdpSocket() {
  if (sendTimer_) sendTimer_->invalidate();
  resolver_.cancel();
  std::error_code ignored;
  socket_.close(ignored);
}

void UdpSocket::setDelegate(std::weak_ptr<UdpSocketDelegate> delegate) {
  delegate_ = std::move(delegate);
}

bool UdpSocket::bind(std::uint16_t port, std::string* error) {
  if (closed_) {
    if (error) *error = "The socket is closed.";
    return false;
  }
  if (socket_.is_open()) {
    if (error) *error = "The socket is already bound.";
    return false;
  }
  std::error_code ec;
  // One dual-stack socket reaches IPv4 peers through mapped addresses.
  socket_.open(asio::ip::udp::v6(), ec);
  if (!ec) socket_.set_option(asio::ip::v6_only(false), ec);
  if (!ec) socket_.bind({asio::ip::address_v6::any(), port}, ec);
  if (ec) {
    std::error_code ignored;
    socket_.close(ignored);
    ec.clear();
    socket_.open(asio::ip::udp::v4(), ec);
    if (!ec) socket_.bind({asio::ip::address_v4::any(), port}, ec);
  }
  if (ec) {
    std::error_code ignored;
    socket_.close(ignored);
    if (error) *error = ec.message();
    return false;
  }
  return true;
}

bool UdpSocket::open(std::string* error) {
  if (closed_) {
    if (error) *error = "The socket is closed.";
    return false;
  }
  return socket_.is_open() || bind(0, error);
}

std::uint16_t UdpSocket::localPort() const {
  if (!socket_.is_open()) return 0;
  std::error_code ec;
  auto local = socket_.local_endpoint(ec);
  return ec ? 0 : local.port();
}

void UdpSocket::send(std::string data, const std::string& host, std::uint16_t port, double timeout,
                     long tag) {
  if (closed_) return;
  sends_.push_back({std::make_shared<std::string>(std::move(data)), host, port, timeout, tag});
  startNextSend();
}

void UdpSocket::startNextSend() {
  if (closed_ || sending_ || sends_.empty()) return;
  sending_ = true;
  if (!awaited_) awaited_ = RunLoop::main().awaitReal();
  const std::uint64_t sequence = ++sendSequence_;
  const Send& send = sends_.front();
  if (!Network::isConnected()) {
    asio::post(socket_.get_executor(), [weak = weak_from_this(), sequence] {
      auto self = weak.lock();
      if (self && !self->closed_ && self->sending_ && self->sendSequence_ == sequence)
        self->finishSend(
            SocketError{SocketError::Code::NotConnected, std::string(Network::kNotConnectedError)});
    });
    return;
  }
  if (send.timeout >= 0) {
    sendTimer_ = Timer::scheduled(send.timeout, false, [weak = weak_from_this(), sequence](Timer&) {
      auto self = weak.lock();
      if (self && self->sending_ && self->sendSequence_ == sequence)
        self->finishSend(SocketError{SocketError::Code::SendTimedOut, "Send operation timed out"});
    });
  }
  std::error_code ec;
  auto numeric = asio::ip::make_address(send.host, ec);
  if (!ec) {
    std::vector<asio::ip::udp::endpoint> targets{{numeric, send.port}};
    asio::post(socket_.get_executor(), [weak = weak_from_this(), sequence, targets] {
      if (auto self = weak.lock()) self->sendTo(sequence, targets);
    });
    return;
  }
  resolver_.async_resolve(
      send.host, std::to_string(send.port), asio::ip::resolver_base::numeric_service,
      [weak = weak_from_this(), sequence](const std::error_code& ec,
                                          asio::ip::udp::resolver::results_type results) {
        auto self = weak.lock();
        if (!self || self->closed_ || !self->sending_ || sequence != self->sendSequence_) return;
        if (ec) {
          self->finishSend(SocketError{SocketError::Code::HostNotFound, ec.message()});
          return;
        }
        std::vector<asio::ip::udp::endpoint> targets;
        for (const auto& entry : results) targets.push_back(entry.endpoint());
        self->sendTo(sequence, targets);
      });
}

void UdpSocket::sendTo(std::uint64_t sequence,
                       const std::vector<asio::ip::udp::endpoint>& targets) {
  if (closed_ || !sending_ || sequence != sendSequence_) return;
  std::string openError;
  if (!open(&openError)) {
    finishSend(SocketError{SocketError::Code::Other, openError});
    return;
  }
  std::error_code ec;
  auto local = socket_.local_endpoint(ec);
  const bool dualStack = !ec && local.protocol() == asio::ip::udp::v6();
  std::optional<asio::ip::udp::endpoint> target;
  for (const auto& endpoint : targets) {
    auto address = endpoint.address();
    if (address.is_v4() && dualStack) {
      target.emplace(asio::ip::make_address_v6(asio::ip::v4_mapped, address.to_v4()),
                     endpoint.port());
    } else if (address.is_v6() == dualStack) {
      target = endpoint;
    }
    if (target) break;
  }
  if (!target) {
    finishSend(SocketError{SocketError::Code::Other, "No address of that family can be reached."});
    return;
  }
  auto data = sends_.front().data;
  socket_.async_send_to(
      asio::buffer(*data), *target,
      [weak = weak_from_this(), sequence, data](const std::error_code& ec, std::size_t) {
        if (auto self = weak.lock()) self->onSent(sequence, ec);
      });
}

void UdpSocket::onSent(std::uint64_t sequence, const std::error_code& error) {
  if (closed_ || !sending_ || sequence != sendSequence_) return;
  if (error)
    finishSend(SocketError{SocketError::Code::Other, error.message()});
  else
    finishSend(std::nullopt);
}

void UdpSocket::finishSend(std::optional<SocketError> error) {
  if (sendTimer_) sendTimer_->invalidate();
  sendTimer_.reset();
  const long tag = sends_.front().tag;
  sends_.pop_front();
  sending_ = false;
  if (!receiving_) awaited_.reset();
  ++sendSequence_;
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) {
    if (error)
      delegate->udpSocketDidNotSend(*this, tag, *error);
    else
      delegate->udpSocketDidSend(*this, tag);
  }
  startNextSend();
}

bool UdpSocket::beginReceiving(std::string* error) {
  if (!open(error)) return false;
  receiving_ = true;
  if (!awaited_) awaited_ = RunLoop::main().awaitReal();
  startReceive();
  return true;
}

void UdpSocket::startReceive() {
  if (closed_ || !receiving_ || receivePending_) return;
  receivePending_ = true;
  auto buffer = std::make_shared<std::string>(kMaxDatagram, '\0');
  auto sender = std::make_shared<asio::ip::udp::endpoint>();
  socket_.async_receive_from(
      asio::buffer(*buffer), *sender,
      [weak = weak_from_this(), buffer, sender](const std::error_code& ec, std::size_t count) {
        auto self = weak.lock();
        if (!self || self->closed_) return;
        self->receivePending_ = false;
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
          buffer->resize(count);
          if (auto delegate = self->delegate_.lock())
            delegate->udpSocketDidReceive(*self, *buffer, addressOf(*sender));
        }
        // An ICMP error reported on the socket says nothing about the next datagram.
        self->startReceive();
      });
}

void UdpSocket::close() {
  if (closed_) return;
  closed_ = true;
  receiving_ = false;
  sends_.clear();
  sending_ = false;
  awaited_.reset();
  if (sendTimer_) sendTimer_->invalidate();
  sendTimer_.reset();
  resolver_.cancel();
  std::error_code ignored;
  socket_.close(ignored);
  if (delegate_.expired()) return;
  asio::post(RunLoop::main().io(), [self = shared_from_this(), delegate = delegate_] {
    if (auto d = delegate.lock()) d->udpSocketDidClose(*self, std::nullopt);
  });
}

}  // namespace platform
