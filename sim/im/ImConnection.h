#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "shared/im/IMWire.h"
#include "sim/ConnectionRoster.h"
#include "sim/im/ImStreamCutter.h"

namespace sim {

// One client connection of the simulated IM server: reads the stream and hands over whole
// frames, writes queued bytes in order, and closes when the client keeps it waiting past a
// deadline. Lives on the server's thread; every operation is called there.
class ImConnection : public std::enable_shared_from_this<ImConnection> {
 public:
  // How long the client may take, in seconds of real time.
  struct Deadlines {
    // Between frames while no player is logged in on the connection, or it is on its way out.
    double beforeLoginSeconds = 10;
    // Between frames of a logged-in player, who sends a keep-alive every minute: two missed.
    double loggedInSeconds = 150;
    // For a whole frame, from its first byte.
    double frameSeconds = 10;
  };

  // What the server knows of the player on this connection.
  struct Session {
    std::uint32_t userId = 0;
    std::uint32_t checkNum = 0;
    bool loggedIn = false;
  };

  using FrameHandler = std::function<void(const std::shared_ptr<ImConnection>&, varsk::Bytes)>;
  using CloseHandler = std::function<void(const std::shared_ptr<ImConnection>&)>;

  // `place` is the connection's on the server's roster: waiting until a player logs in.
  ImConnection(asio::ip::tcp::socket socket, ConnectionRoster::Place place, Deadlines deadlines,
               std::size_t maxFrame, FrameHandler onFrame, CloseHandler onClose);
  ImConnection(const ImConnection&) = delete;
  ImConnection& operator=(const ImConnection&) = delete;

  void start();
  // Queues the bytes; with cuts (ascending offsets) they go out in pieces, one write each,
  // with a pause before every piece after the first so that they arrive in separate reads.
  void write(varsk::Bytes bytes, const std::vector<std::size_t>& cuts = {});
  // Closes at once, dropping what is still queued. The close handler runs once.
  void close();
  // Sends what is queued, then closes the sending side and closes once the peer has closed
  // its own; frames that arrive meanwhile are still handed over.
  void closeAfterWrites();
  bool isOpen() const { return !closed_; }
  bool isClosing() const { return closing_ && !closed_; }
  // Closed because the client kept it waiting past a deadline.
  bool timedOut() const { return timedOut_; }

  // The peer's IPv4 address in the frames' form (lowest byte = first number).
  std::uint32_t peerAddress() const { return peerAddress_; }
  Session& session() { return session_; }

 private:
  struct Piece {
    varsk::Bytes bytes;
    bool pauseBefore = false;
  };

  void read();
  void writeNext();
  void finishSending();
  // Sets the deadline by what the connection waits for now: the rest of a frame, or the next.
  void armDeadline();

  asio::ip::tcp::socket socket_;
  // Left before the socket closes (declared after it, destroyed before it).
  ConnectionRoster::Place place_;
  Deadlines deadlines_;
  asio::steady_timer deadline_;
  std::optional<std::chrono::steady_clock::time_point> partialSince_;
  asio::steady_timer pause_;
  ImStreamCutter cutter_;
  FrameHandler onFrame_;
  CloseHandler onClose_;
  std::array<std::uint8_t, 4096> readBuffer_{};
  std::deque<Piece> pieces_;
  std::uint32_t peerAddress_ = 0;
  Session session_;
  bool writing_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool timedOut_ = false;
};

}  // namespace sim
