#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <asio/ip/tcp.hpp>

#include "platform/net/SocketError.h"

namespace platform {

class Timer;
class TcpSocket;

// What a TCP socket tells its owner. Every call arrives on the main run loop, on a later turn
// than the call that caused it.
class TcpSocketDelegate {
 public:
  virtual ~TcpSocketDelegate() = default;
  virtual void socketDidConnect(TcpSocket& socket, const std::string& host, std::uint16_t port);
  virtual void socketDidRead(TcpSocket& socket, const std::string& data, long tag);
  virtual void socketDidWrite(TcpSocket& socket, long tag);
  // No error after disconnect() or disconnectAfterWriting(); otherwise why the link ended
  // (failed connect, time-out, closed by the peer).
  virtual void socketDidDisconnect(TcpSocket& socket, const std::optional<SocketError>& error);
};

// A TCP client socket on the main run loop. Reads and writes queue in order and run one at a
// time; reads and writes asked for while connecting wait for the connection. Time-outs run on
// the platform clock. A read or write that times out ends the connection with that error.
// A socket belongs to the main loop that runs when it is made; make it with make().
class TcpSocket : public std::enable_shared_from_this<TcpSocket> {
 public:
  static constexpr double kNoTimeout = -1;

  static std::shared_ptr<TcpSocket> make(std::weak_ptr<TcpSocketDelegate> delegate = {});
  // Only through make(): callbacks need the socket shared.
  struct Token {
   private:
    friend class TcpSocket;
    Token() = default;
  };
  TcpSocket(Token, std::weak_ptr<TcpSocketDelegate> delegate);
  // Closes the connection without telling the delegate.
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Detached (empty) delegates hear nothing, also not the disconnect that may follow.
  void setDelegate(std::weak_ptr<TcpSocketDelegate> delegate);

  // Resolves `host` and connects to its first address that answers. The outcome arrives as
  // socketDidConnect or socketDidDisconnect. Returns false, with `error`, only when the socket
  // is already connecting or connected, or the host is empty: then nothing follows. With no
  // network the connect fails at once (NotConnected), on a later turn.
  bool connect(const std::string& host, std::uint16_t port, double timeout = kNoTimeout,
               std::string* error = nullptr);

  // Reads exactly `length` bytes (a zero length is ignored).
  void readToLength(std::size_t length, double timeout, long tag);
  // Reads whatever has arrived, at least one byte.
  void readAvailable(double timeout, long tag);
  void write(std::string data, double timeout, long tag);

  // Ends the connection now; queued reads and writes are dropped.
  void disconnect();
  // Ends the connection once every queued write has gone out; takes no further reads or writes.
  void disconnectAfterWriting();

  bool isConnected() const { return state_ == State::Connected; }
  bool isDisconnected() const { return state_ == State::Idle; }

  // Over every socket of the process: the writes queued or under way, and the reads done so
  // far. Whoever waits for the app to be idle waits for these too.
  static std::size_t writesPending();
  static std::uint64_t readsDone();

 private:
  enum class State { Idle, Connecting, Connected };
  struct Read {
    std::size_t length;  // 0: whatever is available
    double timeout;
    long tag;
  };
  struct Write {
    std::shared_ptr<std::string> data;
    double timeout;
    long tag;
  };

  void onResolved(std::uint64_t generation, const std::error_code& error,
                  const asio::ip::tcp::resolver::results_type& results);
  void onConnected(std::uint64_t generation, const std::error_code& error);
  void startNextRead();
  void onRead(std::uint64_t generation, const std::error_code& error,
              std::shared_ptr<std::string> buffer, std::size_t count);
  void startNextWrite();
  void onWritten(std::uint64_t generation, const std::error_code& error);
  void failWith(const std::error_code& error);
  // Closes and, when a delegate is set, tells it on a later turn.
  void close(std::optional<SocketError> error);
  std::shared_ptr<Timer> startTimer(double timeout, SocketError error);
  void stopTimers();
  void dropWrites();

  std::weak_ptr<TcpSocketDelegate> delegate_;
  asio::ip::tcp::resolver resolver_;
  std::optional<asio::ip::tcp::socket> socket_;
  State state_ = State::Idle;
  // Bumped whenever a connection starts or ends, so late completions of an old one are ignored.
  std::uint64_t generation_ = 0;
  std::deque<Read> reads_;
  std::deque<Write> writes_;
  bool reading_ = false;
  bool writing_ = false;
  bool disconnectAfterWrites_ = false;
  std::shared_ptr<Timer> connectTimer_;
  std::shared_ptr<Timer> readTimer_;
  std::shared_ptr<Timer> writeTimer_;
  // RunLoop::awaitReal() while connecting or connected.
  std::shared_ptr<void> awaited_;
  asio::ip::tcp::endpoint peer_;
};

}  // namespace platform
