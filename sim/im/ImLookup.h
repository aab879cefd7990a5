#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "sim/LogThrottle.h"
#include "sim/im/ImJournal.h"

namespace sim {

// The simulated IM lookup: a UDP service on 127.0.0.1, on a thread of its own, that answers
// every lookup request with the address and port of the IM server.
//
//   auto imLookup = sim::ImLookup::start(sim::ImLookup::kPort, imServer->port());
class ImLookup {
 public:
  // Where the client looks the server up.
  static constexpr std::uint16_t kPort = 6605;

  // Listens on `port` (0: any free port); answers with `serverHost` (an IPv4 address) and
  // `serverPort`. Nothing when the address is not IPv4 or the port cannot be bound; the reason
  // goes to the log.
  static std::unique_ptr<ImLookup> start(std::uint16_t port, std::uint16_t serverPort,
                                         const std::string& serverHost = "127.0.0.1");

  ImLookup(std::uint32_t serverAddress, std::uint16_t serverPort);
  ~ImLookup();
  ImLookup(const ImLookup&) = delete;
  ImLookup& operator=(const ImLookup&) = delete;

  std::uint16_t port() const { return port_; }
  void stop();
  const ImJournal& journal() const { return journal_; }

  // Test hooks: receive and log requests without answering; answer from another port than
  // the one the request went to.
  void setSilent(bool silent) { silent_ = silent; }
  void setReplyFromOtherPort(bool other) { replyFromOtherPort_ = other; }

 private:
  bool listen(std::uint16_t port);
  void receive();

  std::uint32_t serverAddress_;
  std::uint16_t serverPort_;
  ImJournal journal_;
  std::atomic<bool> silent_{false};
  std::atomic<bool> replyFromOtherPort_{false};
  std::atomic<bool> stopped_{false};
  // Anyone may send anything: a flood of junk is said once per interval.
  LogThrottle junk_{"ImLookup: a datagram that is no lookup request ignored"};

  asio::io_context io_;
  asio::ip::udp::socket socket_;
  asio::ip::udp::socket otherSocket_;
  asio::ip::udp::endpoint sender_;
  std::array<std::uint8_t, 2048> buffer_{};
  std::thread thread_;
  std::uint16_t port_ = 0;
};

}  // namespace sim
