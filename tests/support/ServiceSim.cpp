#include "tests/support/ServiceSim.h"

#include <stdexcept>

#include "app/Config.h"
#include "app/service/ServiceSettings.h"
#include "sim/HttpServer.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceHost.h"
#include "sim/service/ServiceInterface.h"

namespace testsupport {

ServiceSim::ServiceSim() : host_(std::make_unique<sim::ServiceHost>()) {
  std::string error;
  if (!host_->start(0, sim::ServiceData::defaultDataDir(), &error))
    throw std::runtime_error("service sim: " + error);
  auto& config = varsk::Config::shared();
  config.set(varsk::kServiceBaseUrl, host_->baseUrl());
  config.set(varsk::kAdvertHostBaseUrl, host_->baseUrl());
}

ServiceSim::~ServiceSim() = default;

sim::ServiceInterface& ServiceSim::service() { return host_->service(); }

sim::HttpServer& ServiceSim::server() { return host_->server(); }

std::string ServiceSim::baseUrl() const { return host_->baseUrl(); }

std::string ServiceSim::interfaceUrl() const {
  return host_->baseUrl() + sim::ServiceInterface::kPath;
}

}  // namespace testsupport
