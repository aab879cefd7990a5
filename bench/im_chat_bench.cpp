// Chat messages per second between two players, each on an IM client of its own, through the
// simulated IM server on loopback: each message is built, compressed, checksummed, stored,
// relayed, received, stored on the other side and acknowledged by a receipt that marks it
// delivered. An iteration sends a batch and waits for every message and every receipt.
// "syncs:1" is the app as it is; "syncs:0" the same with SQLite's syncs made no-ops, the floor
// the store's disk writes are measured against (goal: syncs:1 at most 2x syncs:0).
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ImServices.h"
#include "bench/SyncsOff.h"
#include "im/IMDravTool.h"
#include "im/SocketGCDTCPClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "sim/SimAccounts.h"
#include "sim/im/ImServer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace imstatus = varsk::imstatus;

constexpr int kBatch = 50;

class Counter : public varsk::IMStatusDelegate {
 public:
  void statusForIM(int code, const std::optional<varsk::Bytes>&,
                   const std::optional<std::string>&) override {
    ++counts[code];
  }
  std::map<int, int> counts;
};

void BM_ChatMessagesBetweenTwoClients(benchmark::State& state) {
  std::optional<bench::SyncsOff> syncsOff;
  if (state.range(0) == 0) syncsOff.emplace();
  bench::ImServices services(sim::SimAccounts::defaultDataDir());
  if (!services.started()) {
    state.SkipWithError("the simulated services did not start");
    return;
  }
  auto& loop = platform::RunLoop::main();
  auto& imServer = services.imServer();
  auto demoAccount = services.ssoLogin("demo", "demo1234");
  auto aliceAccount = services.ssoLogin("alice", "alice2024");
  if (!demoAccount || !aliceAccount) {
    state.SkipWithError("the IM logins through the login host failed");
    return;
  }

  auto& demo = varsk::IMDravTool::sharedInstance();
  auto alice = varsk::IMDravTool::make();
  auto demoHeard = std::make_shared<Counter>();
  auto aliceHeard = std::make_shared<Counter>();
  demo.setStatusIMDelegate(demoHeard);
  alice->setStatusIMDelegate(aliceHeard);
  demo.createAccountWithST(demoAccount->st, demoAccount->id, demoAccount->userName);
  loop.runUntil([&] { return demoHeard->counts[imstatus::kFriendListStored] > 0; }, 10);
  alice->createAccountWithST(aliceAccount->st, aliceAccount->id, aliceAccount->userName);
  // Demo hears alice come online, so its messages go the online way.
  if (!loop.runUntil([&] { return demoHeard->counts[imstatus::kFriendOnlineChanged] > 0; }, 10)) {
    state.SkipWithError("the two players did not come online");
    return;
  }

  for (auto _ : state) {
    const int received = aliceHeard->counts[imstatus::kChatReceived] + kBatch;
    const int receipts = demoHeard->counts[imstatus::kChatReceipt] + kBatch;
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      demo.queryInfoWithMsgStr("今晚八点，老地方集合。", aliceAccount->id);
    bool done = loop.runUntil(
        [&] {
          return aliceHeard->counts[imstatus::kChatReceived] >= received &&
                 demoHeard->counts[imstatus::kChatReceipt] >= receipts;
        },
        30);
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (!done) {
      state.SkipWithError("not every message or receipt arrived");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);

  for (auto* client : {&demo, alice.get()}) {
    client->setStatusIMDelegate({});
    client->loginOutAction();
  }
  loop.runUntil([&] { return !imServer.isOnline(10001) && !imServer.isOnline(10011); }, 10);
  demo.tcpClient().cutOffSocket();
  alice->tcpClient().cutOffSocket();
  loop.runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, 30);
}

BENCHMARK(BM_ChatMessagesBetweenTwoClients)
    ->ArgName("syncs")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
