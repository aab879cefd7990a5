#include "platform/net/TcpSocket.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Network.h"

namespace platform {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;

// Main loop only, as the sockets are.
std::size_t tcpWritesPending = 0;
std::uint64_t tcpReadsDone = 0;
}  // namespace

std::size_t TcpSocket::writesPending() { return tcpWritesPending; }
std::uint64_t TcpSocket::readsDone() { return tcpReadsDone; }

void TcpSocketDelegate::socketDidConnect(TcpSocket&, const std::string&, std::uint16_t) {}
void TcpSocketDelegate::socketDidRead(TcpSocket&, const std::string&, long) {}
void TcpSocketDelegate::socketDidWrite(TcpSocket&, long) {}
void TcpSocketDelegate::socketDidDisconnect(TcpSocket&, const std::optional<SocketError>&) {}

std::shared_ptr<TcpSocket> TcpSocket::make(std::weak_ptr<TcpSocketDelegate> delegate) {
  return std::make_shared<TcpSocket>(Token(), std::move(delegate));
}

TcpSocket::TcpSocket(Token, std::weak_ptr<TcpSocketDelegate> delegate)
    : delegate_(std::move(delegate)), resolver_(RunLoop::main().io()) {}

TcpSocket::~TcpSocket() {
  dropWrites();
  ++generation_;
  stopTimers();
  resolver_.cancel();
  if (socket_) {
    std::error_code ignored;
    socket_->close(ignored);
  }
}

void TcpSocket::setDelegate(std::weak_ptr<TcpSocketDelegate> delegate) {
  delegate_ = std::move(delegate);
}

bool TcpSocket::connect(const std::string& host, std::uint16_t port, double timeout,
                        std::string* error) {
  if (state_ != State::Idle) {
    if (error) *error = "Attempting to connect while connected or connecting.";
    return false;
  }
  if (host.empty()) {
    if (error) *error = "Invalid host parameter (empty).";
    return false;
  }
  state_ = State::Connecting;
  awaited_ = RunLoop::main().awaitReal();
  const std::uint64_t generation = ++generation_;
  socket_.emplace(RunLoop::main().io());
  if (!Network::isConnected()) {
    asio::post(RunLoop::main().io(), [weak = weak_from_this(), generation] {
      auto self = weak.lock();
      if (self && self->generation_ == generation)
        self->close(
            SocketError{SocketError::Code::NotConnected, std::string(Network::kNotConnectedError)});
    });
    return true;
  }
  connectTimer_ = startTimer(
      timeout, {SocketError::Code::ConnectTimedOut, "Attempt to connect to host timed out"});
  resolver_.async_resolve(
      host, std::to_string(port), asio::ip::resolver_base::numeric_service,
      [weak = weak_from_this(), generation](const std::error_code& ec,
                                            asio::ip::tcp::resolver::results_type results) {
        if (auto self = weak.lock()) self->onResolved(generation, ec, results);
      });
  return true;
}

void TcpSocket::onResolved(std::uint64_t generation, const std::error_code& error,
                           const asio::ip::tcp::resolver::results_type& results) {
  if (generation != generation_) return;
  if (error) {
    close(SocketError{SocketError::Code::HostNotFound, error.message()});
    return;
  }
  asio::async_connect(*socket_, results,
                      [weak = weak_from_this(), generation](const std::error_code& ec,
                                                            const asio::ip::tcp::endpoint&) {
                        if (auto self = weak.lock()) self->onConnected(generation, ec);
                      });
}

void TcpSocket::onConnected(std::uint64_t generation, const std::error_code& error) {
  if (generation != generation_) return;
  if (error) {
    failWith(error);
    return;
  }
  if (connectTimer_) connectTimer_->invalidate();
  connectTimer_.reset();
  state_ = State::Connected;
  std::error_code ec;
  peer_ = socket_->remote_endpoint(ec);
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock())
    delegate->socketDidConnect(*this, peer_.address().to_string(), peer_.port());
  if (generation != generation_) return;
  if (disconnectAfterWrites_ && writes_.empty()) {
    close(std::nullopt);
    return;
  }
  startNextRead();
  startNextWrite();
}

void TcpSocket::readToLength(std::size_t length, double timeout, long tag) {
  if (length == 0 || state_ == State::Idle || disconnectAfterWrites_) return;
  reads_.push_back({length, timeout, tag});
  startNextRead();
}

void TcpSocket::readAvailable(double timeout, long tag) {
  if (state_ == State::Idle || disconnectAfterWrites_) return;
  reads_.push_back({0, timeout, tag});
  startNextRead();
}

void TcpSocket::startNextRead() {
  if (state_ != State::Connected || reading_ || reads_.empty()) return;
  reading_ = true;
  const Read& read = reads_.front();
  readTimer_ =
      startTimer(read.timeout, {SocketError::Code::ReadTimedOut, "Read operation timed out"});
  auto handler = [weak = weak_from_this(),
                  generation = generation_](std::shared_ptr<std::string> buffer) {
    return [weak, generation, buffer](const std::error_code& ec, std::size_t count) {
      if (auto self = weak.lock()) self->onRead(generation, ec, buffer, count);
    };
  };
  if (read.length > 0) {
    auto buffer = std::make_shared<std::string>(read.length, '\0');
    asio::async_read(*socket_, asio::buffer(*buffer), handler(buffer));
  } else {
    auto buffer = std::make_shared<std::string>(kReadChunk, '\0');
    socket_->async_read_some(asio::buffer(*buffer), handler(buffer));
  }
}

void TcpSocket::onRead(std::uint64_t generation, const std::error_code& error,
                       std::shared_ptr<std::string> buffer, std::size_t count) {
  if (generation != generation_) return;
  if (readTimer_) readTimer_->invalidate();
  readTimer_.reset();
  reading_ = false;
  if (error) {
    // A read cut short by the peer gives nothing: a partial record is no record.
    failWith(error);
    return;
  }
  ++tcpReadsDone;
  // disconnectAfterWriting() dropped the read that was already under way.
  if (reads_.empty()) return;
  const long tag = reads_.front().tag;
  reads_.pop_front();
  buffer->resize(count);
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->socketDidRead(*this, *buffer, tag);
  if (generation != generation_) return;
  startNextRead();
}

void TcpSocket::write(std::string data, double timeout, long tag) {
  if (state_ == State::Idle || disconnectAfterWrites_) return;
  writes_.push_back({std::make_shared<std::string>(std::move(data)), timeout, tag});
  ++tcpWritesPending;
  startNextWrite();
}

void TcpSocket::startNextWrite() {
  if (state_ != State::Connected || writing_ || writes_.empty()) return;
  writing_ = true;
  const Write& write = writes_.front();
  writeTimer_ =
      startTimer(write.timeout, {SocketError::Code::WriteTimedOut, "Write operation timed out"});
  asio::async_write(*socket_, asio::buffer(*write.data),
                    [weak = weak_from_this(), generation = generation_, data = write.data](
                        const std::error_code& ec, std::size_t) {
                      if (auto self = weak.lock()) self->onWritten(generation, ec);
                    });
}

void TcpSocket::onWritten(std::uint64_t generation, const std::error_code& error) {
  if (generation != generation_) return;
  if (writeTimer_) writeTimer_->invalidate();
  writeTimer_.reset();
  writing_ = false;
  if (error) {
    failWith(error);
    return;
  }
  const long tag = writes_.front().tag;
  writes_.pop_front();
  --tcpWritesPending;
  auto self = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->socketDidWrite(*this, tag);
  if (generation != generation_) return;
  if (disconnectAfterWrites_ && writes_.empty()) {
    close(std::nullopt);
    return;
  }
  startNextWrite();
}

void TcpSocket::disconnect() { close(std::nullopt); }

void TcpSocket::disconnectAfterWriting() {
  if (state_ == State::Idle) return;
  disconnectAfterWrites_ = true;
  reads_.clear();
  if (state_ == State::Connected && writes_.empty()) close(std::nullopt);
}

void TcpSocket::failWith(const std::error_code& error) {
  if (error == asio::error::operation_aborted) return;
  SocketError failure{SocketError::Code::Other, error.message()};
  if (error == asio::error::eof || error == asio::error::connection_reset ||
      error == asio::error::broken_pipe) {
    failure = {SocketError::Code::ClosedByPeer, "Socket closed by remote peer"};
  } else if (error == asio::error::connection_refused) {
    failure = {SocketError::Code::ConnectionRefused, "Connection refused"};
  }
  close(std::move(failure));
}

void TcpSocket::close(std::optional<SocketError> error) {
  if (state_ == State::Idle) return;
  state_ = State::Idle;
  awaited_.reset();
  ++generation_;
  stopTimers();
  reads_.clear();
  dropWrites();
  reading_ = writing_ = false;
  disconnectAfterWrites_ = false;
  resolver_.cancel();
  if (socket_) {
    std::error_code ignored;
    socket_->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_->close(ignored);
  }
  if (delegate_.expired()) return;
  asio::post(RunLoop::main().io(),
             [self = shared_from_this(), delegate = delegate_, error = std::move(error)] {
               if (auto d = delegate.lock()) d->socketDidDisconnect(*self, error);
             });
}

std::shared_ptr<Timer> TcpSocket::startTimer(double timeout, SocketError error) {
  if (timeout < 0) return nullptr;
  return Timer::scheduled(timeout, false,
                          [weak = weak_from_this(), generation = generation_, error](Timer&) {
                            auto self = weak.lock();
                            if (self && self->generation_ == generation) self->close(error);
                          });
}

void TcpSocket::dropWrites() {
  tcpWritesPending -= writes_.size();
  writes_.clear();
}

void TcpSocket::stopTimers() {
  for (auto* timer : {&connectTimer_, &readTimer_, &writeTimer_}) {
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
}

}  // namespace platform
