// maker-sim under the load of many phones at once: each client keeps one connection alive (as
// libcurl and the app do) and sends the news-list command again as soon as the last reply
// came, for the whole run. Counters: replies; the 50th and 99th percentile and the longest
// time in milliseconds of every request, a failed one (the client's 15 s time-out) counted at
// the time it took; the requests that failed; and the fewest replies any one client got (a
// starved client gets none). Goal: with 200 clients for 60 s, p99 within 1000 ms and nothing
// failed.
//
//   build/bench/sim_load_bench                       # 200 clients, 60 s
//   VARSK_MAKER_SIM_BIN=/other/maker-sim build/bench/sim_load_bench
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "bench/MakerSimChild.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kClientTimeoutMs = 15000;
const std::string kForm = "command=GetNewsListByPage&CategoryIds=1&PageIndex=1&PageSize=10";

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

struct ClientResult {
  std::vector<double> millis;  // every request, answered or failed
  long failed = 0;
};

// One phone: requests back to back on its own kept-alive connection until `end`.
ClientResult runClient(const std::string& url, const std::atomic<bool>& go, Clock::time_point end) {
  ClientResult result;
  CURL* easy = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "OS: iOS");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kForm.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kClientTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  while (!go.load()) std::this_thread::yield();
  while (Clock::now() < end) {
    auto t0 = Clock::now();
    CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (code != CURLE_OK || status != 200) ++result.failed;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return result;
}

void BM_SimUnderLoad(benchmark::State& state) {
  const auto clients = static_cast<int>(state.range(0));
  const auto seconds = static_cast<int>(state.range(1));
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::MakerSimChild sim;
  if (!sim.ready()) {
    state.SkipWithError("maker-sim did not start");
    return;
  }
  std::vector<double> millis;
  long failed = 0;
  std::size_t fewest = 0;
  for (auto _ : state) {
    std::atomic<bool> go{false};
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<ClientResult> results(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
      threads.emplace_back([&, i] {
        results[static_cast<std::size_t>(i)] = runClient(sim.interfaceUrl(), go, end);
      });
    go = true;
    for (auto& thread : threads) thread.join();
    fewest = results.front().millis.size();
    for (const auto& result : results) {
      millis.insert(millis.end(), result.millis.begin(), result.millis.end());
      failed += result.failed;
      fewest = std::min(fewest, result.millis.size() - static_cast<std::size_t>(result.failed));
    }
  }
  std::sort(millis.begin(), millis.end());
  auto at = [&](double quantile) {
    if (millis.empty()) return 0.0;
    auto index = static_cast<std::size_t>(quantile * static_cast<double>(millis.size() - 1));
    return millis[index];
  };
  state.counters["replies"] = static_cast<double>(millis.size() - static_cast<std::size_t>(failed));
  state.counters["per_s"] = state.counters["replies"] / seconds;
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = millis.empty() ? 0 : millis.back();
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["fewest_client_replies"] = static_cast<double>(fewest);
  state.counters["sim_rss_mib"] = sim.residentMiB().value_or(0);
  curl_global_cleanup();
}

BENCHMARK(BM_SimUnderLoad)->Args({200, 60})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
