#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/HttpServer.h"
#include "sim/ReplyGate.h"

namespace sim {
class ServiceHost;
class ServiceInterface;
class StaticHost;
}  // namespace sim

namespace testsupport {

// Routes `method` and `path` of `server` through a gate: the next `count` requests (every one
// with a count below 1) wait until the hold is released, then `serve` answers them and every
// later one. The route stays after the hold goes.
sim::ReplyHold holdRoute(sim::HttpServer& server, const std::string& method,
                         const std::string& path, sim::HttpServer::Handler serve, int count = 1);

// The simulated service host of one test: the service interface and the static host on a
// free loopback port, with the app's service and advert-host settings pointed at it. Make it
// after SandboxTest::SetUp, which resets the settings. The one place that starts the sim for
// the service client's tests.
class ServiceSim {
 public:
  ServiceSim();
  ~ServiceSim();
  ServiceSim(const ServiceSim&) = delete;
  ServiceSim& operator=(const ServiceSim&) = delete;

  sim::ServiceHost& host() { return *host_; }
  sim::ServiceInterface& service();
  // Hooks per path and the log of every request, static files included.
  sim::HttpServer& server();
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;
  // The interface URL the commands go to.
  std::string interfaceUrl() const;
  // Holds the replies to the next `count` GETs of a static file (a page, a picture) until the
  // hold is released; the commands' replies are held by service().hold(command).
  sim::ReplyHold holdPath(const std::string& path, int count = 1);

 private:
  std::unique_ptr<sim::ServiceHost> host_;
  std::shared_ptr<sim::StaticHost> files_;
  // Opened before the host stops, so that no request is left waiting at one.
  std::vector<std::shared_ptr<sim::ReplyGate>> gates_;
};

}  // namespace testsupport
