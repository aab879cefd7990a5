// The IM session from createAccountWithST to a stored friend list of 500 friends (25 pages),
// against the simulated lookup and IM server on loopback: the lookup, the connect and login,
// the friend-list request, the pages, and the 500 rows written to the IM store. Each
// iteration logs out and waits until the server has let the player go, outside the timing.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ImServices.h"
#include "im/IMDravTool.h"
#include "im/IMFMDBTool.h"
#include "im/SocketGCDTCPClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "sim/SimAccounts.h"
#include "sim/im/ImServer.h"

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
  bench::ImServices services(sim::SimAccounts::defaultDataDir() / "im" / "friends500");
  if (!services.started()) {
    state.SkipWithError("the simulated services did not start");
    return;
  }
  auto& loop = platform::RunLoop::main();
  auto& imServer = services.imServer();
  const auto hub = services.ssoLogin("hub500", "hub500pass");
  if (!hub) {
    state.SkipWithError("the IM login through the login host failed");
    return;
  }

  auto& im = varsk::IMDravTool::sharedInstance();
  auto stored = std::make_shared<Stored>();
  im.setStatusIMDelegate(stored);
  auto settle = [&] {
    im.loginOutAction();
    loop.runUntil([&] { return !imServer.isOnline(kHub); }, 10);
    im.tcpClient().cutOffSocket();
    loop.runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, 30);
  };

  for (auto _ : state) {
    const int before = stored->lists;
    auto t0 = Clock::now();
    im.createAccountWithST(hub->st, hub->id, hub->userName);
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
