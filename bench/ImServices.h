#pragma once

// The maker's services both IM benchmarks run against: the login host and the IM server on one
// ticket registry, the IM lookup pointing at the server and the service interface, on loopback
// ports, in a sandbox of their own, with the app's settings pointing at them.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/login/sso/SsoClient.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/Base64.h"
#include "shared/Config.h"
#include "shared/PasswordDigest.h"
#include "sim/Tickets.h"
#include "sim/im/ImLookup.h"
#include "sim/im/ImServer.h"
#include "sim/login/LoginHost.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"

namespace bench {

// What an IM login through the login host gives the IM client.
struct ImAccount {
  std::string id, st, userName;
};

class ImServices {
 public:
  explicit ImServices(const std::filesystem::path& dataDir) {
    platform::Sandbox::setHome(home_.path());
    loginHost_ = sim::LoginHost::start(0, dataDir, tickets_);
    imServer_ = sim::ImServer::start(0, dataDir, tickets_);
    if (imServer_) lookup_ = sim::ImLookup::start(0, imServer_->port());
    if (!started()) return;
    service_ = std::make_unique<testsupport::ServiceSim>();
    varsk::Config::shared().set(varsk::kImLookupPort, std::to_string(lookup_->port()));
    platform::UserDefaults::standard().set("imIP", "127.0.0.1");
  }

  bool started() const { return loginHost_ && imServer_ && lookup_; }
  sim::ImServer& imServer() { return *imServer_; }

  // Nothing when the login host refuses.
  std::optional<ImAccount> ssoLogin(const char* account, const char* password) {
    varsk::CSsoClient* sso = nullptr;
    varsk::SsoClientCreate(&sso);
    int code = varsk::SsoClientRun(&sso, "127.0.0.1", loginHost_->port(), account,
                                   varsk::passwordDigest(password).c_str(), 60000, 1, 2,
                                   sim::ImServer::kServiceId);
    std::optional<ImAccount> out;
    if (code == 0) {
      const auto& r = *varsk::SsoClientResult(&sso);
      out = ImAccount{std::to_string(r.userId),
                      varsk::Base64::encode(std::string_view(
                          reinterpret_cast<const char*>(r.ticket), sizeof r.ticket)),
                      r.userName};
    }
    varsk::SsoClientDestroy(&sso);
    return out;
  }

 private:
  testsupport::TempDir home_;
  sim::Tickets tickets_;
  std::unique_ptr<sim::LoginHost> loginHost_;
  std::unique_ptr<sim::ImServer> imServer_;
  std::unique_ptr<sim::ImLookup> lookup_;
  std::unique_ptr<testsupport::ServiceSim> service_;
};

}  // namespace bench
