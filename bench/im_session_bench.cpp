// The IM session from createAccountWithST to a stored friend list of 500 friends (25 pages),
// against the simulated lookup and IM server on loopback: the lookup, the connect and login,
// the friend-list request, the pages, and the 500 rows written to the IM store. Each
// iteration logs out and waits until the server has let the player go, outside the timing.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/Config.h"
#include "app/login/PasswordDigest.h"
#include "app/login/sso/SsoClient.h"
#include "app/toolbox/Base64.h"
#include "im/IMDravTool.h"
#include "im/IMFMDBTool.h"
#include "im/SocketGCDTCPClient.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/im/ImLookup.h"
#include "sim/im/ImServer.h"
#include "sim/login/LoginHost.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kHub = 30000000;

class Stored : public varsk::IMStatusDelegate {
 public:
  void statusForIM(int code, const std::optional<varsk::Bytes>&,
                   const std::optional<std::string>&) override {
    if (code == varsk::imstatus::kFriendListStored) ++lists;
    if (code == varsk::imstatus::kLoginRefused) refused = true;
  }
  int lists = 0;
  bool refused = false;
};

void BM_LoginToStoredFriendList500(benchmark::State& state) {
  testsupport::TempDir home;
  platform::Sandbox::setHome(home.path());
  auto& loop = platform::RunLoop::main();
  const auto dataDir = sim::SimAccounts::defaultDataDir() / "im" / "friends500";

  sim::Tickets tickets;
  auto loginHost = sim::LoginHost::start(0, dataDir, tickets);
  auto imServer = sim::ImServer::start(0, dataDir, tickets);
  auto lookup = imServer ? sim::ImLookup::start(0, imServer->port()) : nullptr;
  if (!loginHost || !imServer || !lookup) {
    state.SkipWithError("the simulated services did not start");
    return;
  }
  testsupport::ServiceSim service;
  varsk::Config::shared().set(varsk::kImLookupPort, std::to_string(lookup->port()));
  platform::UserDefaults::standard().set("imIP", "127.0.0.1");

  varsk::CSsoClient* sso = nullptr;
  varsk::SsoClientCreate(&sso);
  int code = varsk::SsoClientRun(&sso, "127.0.0.1", loginHost->port(), "hub500",
                                 varsk::passwordDigest("hub500pass").c_str(), 60000, 1, 2,
                                 sim::ImServer::kServiceId);
  std::string st, userName;
  if (code == 0) {
    const auto& r = *varsk::SsoClientResult(&sso);
    st = varsk::Base64::encode(
        std::string_view(reinterpret_cast<const char*>(r.ticket), sizeof r.ticket));
    userName = r.userName;
  }
  varsk::SsoClientDestroy(&sso);
  if (code != 0) {
    state.SkipWithError("the IM login through the login host failed");
    return;
  }

  auto& im = varsk::IMDravTool::sharedInstance();
  auto stored = std::make_shared<Stored>();
  im.setStatusIMDelegate(stored);
  auto settle = [&] {
    im.loginOutAction();
    loop.runUntil([&] { return !imServer->isOnline(kHub); }, 10);
    im.tcpClient().cutOffSocket();
    loop.runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, 30);
  };

  for (auto _ : state) {
    const int before = stored->lists;
    auto t0 = Clock::now();
    im.createAccountWithST(st, std::to_string(kHub), userName);
    bool done = loop.runUntil([&] { return stored->lists > before || stored->refused; }, 30);
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (!done || stored->refused ||
        varsk::IMFMDBTool::instance().queryFriendAllDataWithMyId(std::to_string(kHub)).size() !=
            500) {
      state.SkipWithError("the friend list of 500 was not stored");
      break;
    }
    settle();
  }
  im.setStatusIMDelegate({});
  settle();
}

BENCHMARK(BM_LoginToStoredFriendList500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
