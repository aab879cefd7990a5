// Chat messages per second between two players, each on an IM client of its own, through the
// simulated IM server on loopback: each message is built, compressed, checksummed, stored,
// relayed, received, stored on the other side and acknowledged by a receipt that marks it
// delivered. An iteration sends a batch and waits for every message and every receipt. The
// batches take turns: one as the app is, one with SQLite's syncs made no-ops (the floor the
// store's disk writes are measured against), on the same store and connection. The store syncs
// only when it checkpoints its write-ahead log, so the checkpoints are where the syncs' cost
// lies: the run is long enough for many, they fall in either kind of batch alike, and they are
// counted. "ratio" is the batches' time with syncs over without (goal: at most 2).
#include <chrono>
#include <cstdint>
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

void BM_ChatMessagesSyncsVersusNone(benchmark::State& state) {
  // Before anything opens the store, so that its connection goes through the counting layer.
  bench::SyncsOff syncs;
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

  Clock::duration withSyncs{}, without{};
  std::int64_t count = 0;
  const auto checkpointsBefore = bench::SyncsOff::databaseSyncs();
  const auto logSyncsBefore = bench::SyncsOff::logSyncs();
  for (auto _ : state) {
    const bool syncing = count % 2 == 0;
    bench::SyncsOff::skip(!syncing);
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
    (syncing ? withSyncs : without) += t1 - t0;
    ++count;
  }
  bench::SyncsOff::skip(false);
  state.SetItemsProcessed(state.iterations() * kBatch);
  if (count >= 2) {
    using Milli = std::chrono::duration<double, std::milli>;
    const double half = static_cast<double>(count / 2);
    const double messages = static_cast<double>(count * kBatch);
    state.counters["syncs_ms"] = Milli(withSyncs).count() / half;
    state.counters["nosyncs_ms"] = Milli(without).count() / half;
    state.counters["ratio"] = Milli(withSyncs).count() / Milli(without).count();
    // Each checkpoint ends with a sync of the database file.
    state.counters["checkpoints_per_1k_msgs"] =
        static_cast<double>(bench::SyncsOff::databaseSyncs() - checkpointsBefore) / messages * 1000;
    state.counters["log_syncs_per_1k_msgs"] =
        static_cast<double>(bench::SyncsOff::logSyncs() - logSyncsBefore) / messages * 1000;
  }

  for (auto* client : {&demo, alice.get()}) {
    client->setStatusIMDelegate({});
    client->loginOutAction();
  }
  loop.runUntil([&] { return !imServer.isOnline(10001) && !imServer.isOnline(10011); }, 10);
  demo.tcpClient().cutOffSocket();
  alice->tcpClient().cutOffSocket();
  loop.runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, 30);
}

// An even number of batches, enough for dozens of checkpoints.
BENCHMARK(BM_ChatMessagesSyncsVersusNone)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
