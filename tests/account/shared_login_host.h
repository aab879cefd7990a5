#pragma once

#include <memory>
#include <string>

#include "app/login/LoginSettings.h"
#include "shared/Config.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/login/LoginHost.h"
#include "sim/service/ServiceInterface.h"

namespace accounttest {

// A login host that shares the accounts with the service interface, as maker-sim runs them, and
// that the app logs in to. Destroy it before the service: it asks the service about accounts.
class SharedLoginHost {
 public:
  explicit SharedLoginHost(sim::ServiceInterface& service)
      : host_(sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir(), tickets_)) {
    if (!host_) return;
    sim::LoginAccounts::serve(host_->loginAccounts(), service);
    auto& config = varsk::Config::shared();
    config.set(varsk::kLoginHost, "127.0.0.1");
    config.set(varsk::kLoginPort, std::to_string(host_->port()));
  }

  bool started() const { return host_ != nullptr; }

 private:
  sim::Tickets tickets_;
  std::unique_ptr<sim::LoginHost> host_;
};

}  // namespace accounttest
