#include "tests/support/ServiceSim.h"

#include <stdexcept>

#include "app/service/ServiceSettings.h"
#include "shared/Config.h"
#include "sim/HttpServer.h"
#include "sim/StaticHost.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceHost.h"
#include "sim/service/ServiceInterface.h"

namespace testsupport {

namespace {

std::shared_ptr<sim::ReplyGate> gateRoute(sim::HttpServer& server, const std::string& method,
                                          const std::string& path, sim::HttpServer::Handler serve,
                                          int count) {
  auto gate = std::make_shared<sim::ReplyGate>(count);
  server.route(method, path, [gate, serve = std::move(serve)](const sim::HttpRequestView& request) {
    gate->pass();
    return serve(request);
  });
  return gate;
}

}  // namespace

sim::ReplyHold holdRoute(sim::HttpServer& server, const std::string& method,
                         const std::string& path, sim::HttpServer::Handler serve, int count) {
  return sim::ReplyHold(gateRoute(server, method, path, std::move(serve), count));
}

ServiceSim::ServiceSim() : host_(std::make_unique<sim::ServiceHost>()) {
  std::string error;
  if (!host_->start(0, sim::ServiceData::defaultDataDir(), &error))
    throw std::runtime_error("service sim: " + error);
  auto& config = varsk::Config::shared();
  config.set(varsk::kServiceBaseUrl, host_->baseUrl());
  config.set(varsk::kAdvertHostBaseUrl, host_->baseUrl());
}

ServiceSim::~ServiceSim() {
  for (auto& gate : gates_) gate->open();
}

sim::ServiceInterface& ServiceSim::service() { return host_->service(); }

sim::HttpServer& ServiceSim::server() { return host_->server(); }

std::string ServiceSim::baseUrl() const { return host_->baseUrl(); }

std::string ServiceSim::interfaceUrl() const {
  return host_->baseUrl() + sim::ServiceInterface::kPath;
}

sim::ReplyHold ServiceSim::holdPath(const std::string& path, int count) {
  if (!files_) {
    files_ = std::make_shared<sim::StaticHost>();
    std::string error;
    if (!files_->open(sim::ServiceData::defaultDataDir(), &error))
      throw std::runtime_error("service sim: " + error);
  }
  auto gate = gateRoute(
      server(), "GET", path,
      [files = files_](const sim::HttpRequestView& request) { return files->serve(request); },
      count);
  gates_.push_back(gate);
  return sim::ReplyHold(gate);
}

}  // namespace testsupport
