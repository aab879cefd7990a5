#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/ip/udp.hpp>

#include "platform/net/SocketAddress.h"
#include "platform/net/SocketError.h"

namespace platform {

class Timer;
class UdpSocket;

// What a UDP socket tells its owner, always on the main run loop and on a later turn than the
// call that caused it.
class UdpSocketDelegate {
 public:
  virtual ~UdpSocketDelegate() = default;
  // One datagram and the address and port it came from.
  virtual void udpSocketDidReceive(UdpSocket& socket, const std::string& data,
                                   const SocketAddress& from);
  virtual void udpSocketDidSend(UdpSocket& socket, long tag);
  virtual void udpSocketDidNotSend(UdpSocket& socket, long tag, const SocketError& error);
  virtual void udpSocketDidClose(UdpSocket& socket, const std::optional<SocketError>& error);
};

// A UDP socket on the main run loop. One socket reaches IPv4 and IPv6 peers alike (IPv4 only
// where the system has no IPv6). Datagrams go out in the order they were given; the send
// time-out runs on the platform clock and covers resolving the host too. A socket belongs to
// the main loop that runs when it is made; make it with make().
class UdpSocket : public std::enable_shared_from_this<UdpSocket> {
 public:
  static constexpr double kNoTimeout = -1;

  static std::shared_ptr<UdpSocket> make(std::weak_ptr<UdpSocketDelegate> delegate = {});
  // Only through make(): callbacks need the socket shared.
  struct Token {
   private:
    friend class UdpSocket;
    Token() = default;
  };
  UdpSocket(Token, std::weak_ptr<UdpSocketDelegate> delegate);
  // Closes without telling the delegate.
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  void setDelegate(std::weak_ptr<UdpSocketDelegate> delegate);

  // Binds to `port` on every local address; 0 lets the system choose. A socket that sends or
  // receives unbound is bound to port 0 first. False, with `error`, when the port is taken,
  // the socket is already bound, or it is closed.
  bool bind(std::uint16_t port, std::string* error = nullptr);
  std::uint16_t localPort() const;

  // With no network the datagram is not sent: udpSocketDidNotSend (NotConnected) follows.
  void send(std::string data, const std::string& host, std::uint16_t port, double timeout,
            long tag);
  // Delivers every datagram that arrives, until close().
  bool beginReceiving(std::string* error = nullptr);
  // Drops queued datagrams; the delegate hears udpSocketDidClose. A closed socket stays closed.
  void close();
  bool isClosed() const { return closed_; }

 private:
  struct Send {
    std::shared_ptr<std::string> data;
    std::string host;
    std::uint16_t port;
    double timeout;
    long tag;
  };

  bool open(std::string* error);
  void startNextSend();
  void sendTo(std::uint64_t sequence, const std::vector<asio::ip::udp::endpoint>& targets);
  void onSent(std::uint64_t sequence, const std::error_code& error);
  void finishSend(std::optional<SocketError> error);
  void startReceive();

  std::weak_ptr<UdpSocketDelegate> delegate_;
  asio::ip::udp::resolver resolver_;
  asio::ip::udp::socket socket_;
  bool closed_ = false;
  bool receiving_ = false;
  bool receivePending_ = false;
  std::deque<Send> sends_;
  bool sending_ = false;
  // Numbers each send, so that a completion after its time-out is ignored.
  std::uint64_t sendSequence_ = 0;
  std::shared_ptr<Timer> sendTimer_;
  // RunLoop::awaitReal() while receiving or sending.
  std::shared_ptr<void> awaited_;
};

}  // namespace platform
