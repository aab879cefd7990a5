/*
 * Runs the UDP lookup service. start turns the server host into a word and binds the service.
 * listen opens the receiving socket and a second socket on a system-chosen port, then runs the
 * io_context on a thread of its own. Each datagram that ImRequestReader accepts as a lookup is
 * journaled and, unless silenced, answered with the server's address and port; anything else only
 * feeds the junk throttle. stop closes both sockets on the io thread and joins it.
 */
#include "sim/im/ImLookup.h"

#include <span>

#include <asio/post.hpp>

#include "platform/foundation/Log.h"
#include "shared/im/IMWire.h"
#include "sim/im/ImRequestReader.h"
#include "sim/im/ImServerFrames.h"

namespace sim {

std::unique_ptr<ImLookup> ImLookup::start(std::uint16_t port, std::uint16_t serverPort,
                                          const std::string& serverHost) {
  asio::error_code ec;
  auto address = asio::ip::make_address_v4(serverHost, ec);
  if (ec) {
    platform::log("ImLookup: \"" + serverHost + "\" is not an IPv4 address");
    return nullptr;
  }
  // address_v4::to_bytes gives the four bytes in network order; getU32 reads them as one word.
  auto lookup = std::make_unique<ImLookup>(varsk::getU32(address.to_bytes().data()), serverPort);
  if (!lookup->listen(port)) return nullptr;
  return lookup;
}

ImLookup::ImLookup(std::uint32_t serverAddress, std::uint16_t serverPort)
    : serverAddress_(serverAddress), serverPort_(serverPort), socket_(io_), otherSocket_(io_) {}

ImLookup::~ImLookup() { stop(); }

bool ImLookup::listen(std::uint16_t port) {
  asio::error_code ec;
  asio::ip::udp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  socket_.open(endpoint.protocol(), ec);
  if (!ec) socket_.bind(endpoint, ec);
  if (!ec) otherSocket_.open(endpoint.protocol(), ec);
  // Port 0 lets the system pick a free port; this socket only sends the replies for
  // setReplyFromOtherPort.
  if (!ec) otherSocket_.bind({asio::ip::address_v4::loopback(), 0}, ec);
  if (ec) {
    platform::log("ImLookup: cannot bind 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    return false;
  }
  port_ = socket_.local_endpoint().port();
  // The first receive is armed before the thread starts, so io_.run() has pending work and does
  // not return at once.
  receive();
  thread_ = std::thread([this] { io_.run(); });
  return true;
}

void ImLookup::stop() {
  if (stopped_.exchange(true)) return;
  if (!thread_.joinable()) return;
  // The sockets are closed on the io thread, not the caller's. Closing aborts the pending receive,
  // io_.run() runs out of work and the thread ends, so join returns.
  asio::post(io_, [this] {
    asio::error_code ec;
    socket_.close(ec);
    otherSocket_.close(ec);
  });
  thread_.join();
}

void ImLookup::receive() {
  socket_.async_receive_from(
      asio::buffer(buffer_), sender_, [this](asio::error_code ec, std::size_t n) {
        if (ec == asio::error::operation_aborted || !socket_.is_open()) return;
        if (!ec) {
          std::span<const std::uint8_t> datagram(buffer_.data(), n);
          if (auto userId = ImRequestReader::lookup(datagram)) {
            journal_.add({*userId, varsk::IMCommand::Lookup,
                          varsk::Bytes(datagram.begin(), datagram.end())});
            if (!silent_) {
              auto reply = ImServerFrames::lookupReply(serverAddress_, serverPort_);
              auto& from = replyFromOtherPort_ ? otherSocket_ : socket_;
              asio::error_code sendError;
              from.send_to(asio::buffer(reply), sender_, 0, sendError);
            }
          } else {
            junk_.note();
          }
        }
        // Re-armed after every datagram, including receive errors, so one bad datagram does not
        // end the service.
        receive();
      });
}

}  // namespace sim
