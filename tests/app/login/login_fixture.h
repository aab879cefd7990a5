#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/login/LoginSettings.h"
#include "app/login/SessionRecords.h"
#include "app/login/WQUserDataManager.h"
#include "app/service/AFNetWorkTool.h"
#include "app/service/ServiceSettings.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "shared/Config.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/login/LoginHost.h"
#include "sim/service/ServiceHost.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ScriptedReplies.h"

namespace logintest {

using platform::Json;

// The login host and the service host on free loopback ports, the service accepting exactly
// the tickets the login host issued, and the app's settings pointed at both, as maker-sim
// runs them.
class LoginTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // The client's window record lasts for the process: an earlier test's toast is not this one's.
    varsk::AFNetWorkTool::clearWindowEvents();
    loginHost_ = sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir(), tickets_);
    ASSERT_TRUE(loginHost_);
    std::string error;
    ASSERT_TRUE(serviceHost_.start(0, sim::SimAccounts::defaultDataDir(), &error)) << error;
    auto& config = varsk::Config::shared();
    config.set(varsk::kLoginHost, "127.0.0.1");
    config.set(varsk::kLoginPort, std::to_string(loginHost_->port()));
    config.set(varsk::kServiceBaseUrl, serviceHost_.baseUrl());
    config.set(varsk::kAdvertHostBaseUrl, serviceHost_.baseUrl());
  }

  void TearDown() override {
    // Nothing of this test may answer into the next one's loop.
    waitFor([] { return platform::HttpClient::shared().inFlight() == 0; });
    serviceHost_.stop();
    loginHost_.reset();
    SandboxTest::TearDown();
  }

  sim::ServiceInterface& service() { return serviceHost_.service(); }
  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  // The password kept for a credentials record, straight from the keychain.
  static std::optional<std::string> keptPassword(const char* key) {
    auto stored = varsk::WQUserDataManager::load(std::string("com.drav.app.") + key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
  }

  // Everything the user defaults hold on storage, as bytes.
  static std::string defaultsFile() {
    return platform::readFile(defaults().file()).value_or(std::string());
  }

  // Turns the run loop on real I/O until `done`, without moving the manual clock.
  static bool waitFor(const std::function<bool()>& done, double seconds = 10) {
    return platform::RunLoop::main().runUntil(done, seconds);
  }

  std::uint64_t userIdOf(const std::string& account) const {
    const auto* found = loginHost_->accounts().findByAccount(account);
    return found ? found->userId : 0;
  }

  sim::Tickets tickets_;
  std::unique_ptr<sim::LoginHost> loginHost_;
  sim::ServiceHost serviceHost_{{.loginTickets = &tickets_}};
};

}  // namespace logintest
