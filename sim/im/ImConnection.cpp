#include "sim/im/ImConnection.h"

#include <chrono>

#include <asio/write.hpp>

#include "platform/foundation/Log.h"

namespace sim {

namespace {
// Long enough on loopback for the peer to read a piece before the next one lands.
constexpr auto kPieceGap = std::chrono::milliseconds(20);
}  // namespace

ImConnection::ImConnection(asio::ip::tcp::socket socket, ConnectionRoster::Place place,
                           Deadlines deadlines, std::size_t maxFrame, FrameHandler onFrame,
                           CloseHandler onClose)
    : socket_(std::move(socket)),
      place_(std::move(place)),
      deadlines_(deadlines),
      deadline_(socket_.get_executor()),
      pause_(socket_.get_executor()),
      cutter_(maxFrame),
      onFrame_(std::move(onFrame)),
      onClose_(std::move(onClose)) {
  asio::error_code ec;
  auto peer = socket_.remote_endpoint(ec);
  if (!ec && peer.address().is_v4())
    peerAddress_ = varsk::getU32(peer.address().to_v4().to_bytes().data());
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
}

void ImConnection::start() {
  armDeadline();
  read();
}

void ImConnection::armDeadline() {
  const auto now = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point expiry;
  if (cutter_.pending() == 0) {
    partialSince_.reset();
    const bool player = session_.loggedIn && !closing_;
    expiry = now + realSeconds(player ? deadlines_.loggedInSeconds : deadlines_.beforeLoginSeconds);
  } else {
    if (!partialSince_) partialSince_ = now;
    expiry = *partialSince_ + realSeconds(deadlines_.frameSeconds);
  }
  // Setting the expiry cancels the wait before.
  deadline_.expires_at(expiry);
  deadline_.async_wait([self = shared_from_this()](asio::error_code ec) {
    if (ec || self->closed_) return;
    self->timedOut_ = true;
    self->close();
  });
}

void ImConnection::read() {
  socket_.async_read_some(
      asio::buffer(readBuffer_), [self = shared_from_this()](asio::error_code ec, std::size_t n) {
        if (self->closed_) return;
        if (ec) {
          self->close();
          return;
        }
        self->cutter_.append(self->readBuffer_.data(), n);
        bool framed = false;
        while (auto frame = self->cutter_.next()) {
          framed = true;
          self->onFrame_(self, std::move(*frame));
          if (self->closed_) break;
        }
        if (self->cutter_.broken()) {
          platform::log("ImServer: a frame length outside its bounds; connection dropped");
          self->close();
          return;
        }
        if (self->closed_) return;
        // A logged-in player is never shed; anyone else waits on its client from its last frame.
        if (framed) {
          if (self->session_.loggedIn)
            self->place_.busy();
          else
            self->place_.waiting();
        }
        // Bytes of a frame still to come keep the deadline the frame began with.
        if (framed) self->partialSince_.reset();
        if (!self->partialSince_) self->armDeadline();
        self->read();
      });
}

void ImConnection::write(varsk::Bytes bytes, const std::vector<std::size_t>& cuts) {
  if (closed_ || closing_ || bytes.empty()) return;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    if (cut <= from || cut >= bytes.size()) continue;
    pieces_.push_back({varsk::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(cut)),
                       from > 0});
    from = cut;
  }
  pieces_.push_back(
      {varsk::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end()), from > 0});
  if (!writing_) writeNext();
}

void ImConnection::writeNext() {
  if (closed_) return;
  if (pieces_.empty()) {
    writing_ = false;
    if (closing_) finishSending();
    return;
  }
  writing_ = true;
  if (pieces_.front().pauseBefore) {
    pieces_.front().pauseBefore = false;
    pause_.expires_after(kPieceGap);
    pause_.async_wait([self = shared_from_this()](asio::error_code ec) {
      if (!ec) self->writeNext();
    });
    return;
  }
  asio::async_write(socket_, asio::buffer(pieces_.front().bytes),
                    [self = shared_from_this()](asio::error_code ec, std::size_t) {
                      if (self->closed_) return;
                      if (ec) {
                        self->close();
                        return;
                      }
                      self->pieces_.pop_front();
                      self->writeNext();
                    });
}

void ImConnection::closeAfterWrites() {
  if (closed_ || closing_) return;
  closing_ = true;
  place_.waiting();
  armDeadline();
  if (!writing_) finishSending();
}

void ImConnection::finishSending() {
  asio::error_code ec;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  if (ec) close();
}

void ImConnection::close() {
  if (closed_) return;
  closed_ = true;
  pieces_.clear();
  pause_.cancel();
  deadline_.cancel();
  place_.leave();
  asio::error_code ec;
  socket_.close(ec);
  if (onClose_) onClose_(shared_from_this());
}

}  // namespace sim
