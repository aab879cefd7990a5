#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "sim/HttpServer.h"
#include "sim/Service.h"
#include "sim/StaticHost.h"
#include "sim/Tickets.h"

namespace sim {

class ServiceInterface;

// The service host: the service interface (GET and POST of its one URL), the pictures it stored
// ("/uploads/..."), the payment app's reports of paid orders (OrderBook::kNotifyPath), the PC
// client's pages over its state (PcClientPage, "/pc/..."), the SMS the
// service sent (what the players' phones received, for the device console), and every other GET
// answered from the static files, on one HTTP server of its own. Scripted replies per command
// are the interface's; per path, the server's hooks.
//
//   sim::ServiceHost host({.loginTickets = &tickets});  // or without: host.service().tickets()
//   if (!host.start(0, sim::ServiceData::defaultDataDir(), &error)) ...
class ServiceHost final : public Service {
 public:
  struct Options {
    // When set, sessions are checked against the tickets the login host issued, with the
    // accounts of the data folder; it must outlive the host.
    const Tickets* loginTickets = nullptr;
    // When set, the IM lookup address handed out with the user information.
    std::string imLookupHost{};
  };

  // GET with `mobile` in the query: {"mobile": ..., "messages": [{"time", "text", "code"}]},
  // oldest first.
  static constexpr const char* kSmsOutboxPath = "/sim/sms";

  ServiceHost();
  explicit ServiceHost(Options options);
  ~ServiceHost() override;

  // Reads the data set of `dataDir` (service/, static/ and, with loginTickets, accounts.json)
  // afresh, then listens. False, with `error`, when something cannot be read or bound.
  bool start(std::uint16_t port, const std::filesystem::path& dataDir,
             std::string* error = nullptr) override;
  // Ends scripted delays and holds at once and stops answering; the destructor does it too.
  void stop() override;
  std::uint16_t port() const override { return server_.port(); }
  // "http://127.0.0.1:<port>", without a trailing slash.
  std::string baseUrl() const { return server_.baseUrl(); }

  // The interface of the last start: scripts per command, its log, its state.
  ServiceInterface& service() { return *service_; }
  // Hooks per path (scripted replies of the static files) and the log of every request.
  HttpServer& server() { return server_; }

 private:
  HttpReply answerService(const HttpRequestView& request);
  HttpReply answerUpload(const HttpRequestView& request) const;
  HttpReply answerSmsOutbox(const HttpRequestView& request) const;
  HttpReply answerPaymentNotify(const HttpRequestView& request);

  Options options_;
  std::unique_ptr<ServiceInterface> service_;
  StaticHost files_;
  HttpServer server_;
};

}  // namespace sim
