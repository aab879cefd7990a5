// Reopening a chat: the chat screen pushed over a stored conversation of 10 and of 100,000
// messages until its newest page is on screen as the console prints it, then popped outside the
// timing. The store is open and warm, as in a running app; the clock is the manual one, so
// transitions cost no real time. Goal: 100,000 messages within 1.2x of 10.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ChatScreenBench.h"
#include "platform/testing/DescribeScreen.h"

namespace {

void BM_ReopenChat(benchmark::State& state) {
  const int messages = static_cast<int>(state.range(0));
  bench::ChatScreenBench bench(messages);
  const std::size_t shown = std::min(messages, varsk::ChatMsgVC::kPageSize);
  for (auto _ : state) {
    auto chat = bench.push();
    std::string screen = platform::describeScreen();
    benchmark::DoNotOptimize(screen);

    state.PauseTiming();
    if (chat->dataAry().size() != shown) {
      state.SkipWithError("the newest page is not on screen");
      break;
    }
    bench.pop();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ReopenChat)->ArgName("messages")->Arg(10)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
