// Reopening a chat: the chat screen pushed over a stored conversation of 10 and over one of
// 100,000 messages, both with friends of the same store, until its newest page is on screen as
// the console prints it, then popped outside the timing; the two turn about, which one first
// changing every iteration. The store is open and warm, as in a running app; the clock is the
// manual one, so transitions cost no real time. "ratio" is the long conversation's time over
// the short one's; goal: at most 1.2.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ChatScreenBench.h"
#include "platform/testing/DescribeScreen.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_ReopenChat10Versus100k(benchmark::State& state) {
  bench::ChatScreenBench bench(10, 100000);
  // The time to the newest page on screen; nothing when it is not there.
  auto reopen = [&](const varsk::Person& person, int messages) -> std::optional<Clock::duration> {
    const auto t0 = Clock::now();
    auto chat = bench.push(person);
    std::string screen = platform::describeScreen();
    benchmark::DoNotOptimize(screen);
    const auto took = Clock::now() - t0;
    const bool shown =
        chat->dataAry().size() == std::min<std::size_t>(messages, varsk::ChatMsgVC::kPageSize);
    bench.pop();
    if (!shown) return std::nullopt;
    return took;
  };
  const auto shortOne = bench::ChatScreenBench::partner();
  const auto longOne = bench::ChatScreenBench::otherPartner();
  reopen(shortOne, 10);
  reopen(longOne, 100000);

  Clock::duration shortTime{}, longTime{};
  std::int64_t count = 0;
  for (auto _ : state) {
    const bool shortFirst = count % 2 == 0;
    auto first = shortFirst ? reopen(shortOne, 10) : reopen(longOne, 100000);
    auto second = shortFirst ? reopen(longOne, 100000) : reopen(shortOne, 10);
    if (!first || !second) {
      state.SkipWithError("the newest page is not on screen");
      break;
    }
    shortTime += shortFirst ? *first : *second;
    longTime += shortFirst ? *second : *first;
    state.SetIterationTime(std::chrono::duration<double>(*first + *second).count());
    ++count;
  }
  if (count == 0) return;
  using Milli = std::chrono::duration<double, std::milli>;
  state.counters["short_ms"] = Milli(shortTime).count() / static_cast<double>(count);
  state.counters["long_ms"] = Milli(longTime).count() / static_cast<double>(count);
  state.counters["ratio"] = Milli(longTime).count() / Milli(shortTime).count();
}

BENCHMARK(BM_ReopenChat10Versus100k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
