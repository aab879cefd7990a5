// maker-sim under the load of many phones at once: each client keeps one connection alive (as
// libcurl and the app do) and sends the news-list command again as soon as the last reply
// came, for the whole run. Counters: replies; the 50th and 99th percentile and the longest
// time in milliseconds of every request, a failed one (the client's 15 s time-out) counted at
// the time it took; the requests that failed; and the fewest replies any one client got (a
// starved client gets none). Goal: with 200 clients for 60 s, p99 within 1000 ms and nothing
// failed.
//
// BM_LoginUnderIdleClients: 500 clients connect to the login host and send nothing; then the
// demo player logs in with the app's login client and its budget. Counters: whether the login
// succeeded (1) and how long it took in milliseconds, and how many of the idle connections the
// host had closed 10 s later. Goal: it succeeds within a second, whatever they do.
//
//   build/bench/sim_load_bench                       # both
//   build/bench/sim_load_bench --benchmark_filter=SimUnderLoad        # 200 clients, 60 s
//   build/bench/sim_load_bench --benchmark_filter=LoginUnderIdle      # 500 idle clients
//   VARSK_MAKER_SIM_BIN=/other/maker-sim build/bench/sim_load_bench
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "app/login/LoginSettings.h"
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

void BM_LoginUnderIdleClients(benchmark::State& state) {
  const auto idle = static_cast<int>(state.range(0));
  bench::MakerSimChild sim;
  if (!sim.ready()) {
    state.SkipWithError("maker-sim did not start");
    return;
  }
  const std::uint16_t port = sim.port("login");
  int code = -1, closedLater = 0;
  double millis = 0;
  for (auto _ : state) {
    std::vector<int> fds;
    for (int i = 0; i < idle; ++i)
      if (const int fd = bench::connectLoopback(port); fd >= 0) fds.push_back(fd);
    // The host has taken them in.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    varsk::CSsoClient* client = nullptr;
    varsk::SsoClientCreate(&client);
    const std::string digest = varsk::passwordDigest("demo1234");
    const auto t0 = Clock::now();
    code = varsk::SsoClientRun(&client, "127.0.0.1", port, "demo", digest.c_str(),
                               varsk::kLoginBudgetMs, varsk::kLoginTypeAccount,
                               varsk::kLoginPlatform, varsk::kAppServiceId);
    millis = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    varsk::SsoClientDestroy(&client);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    for (int fd : fds) {
      char byte;
      const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
      closedLater += got == 0 || (got < 0 && errno != EAGAIN);
      close(fd);
    }
  }
  std::printf("login with %d idle clients: code %d after %.0f ms; %d of them closed 10 s later\n",
              idle, code, millis, closedLater);
  state.counters["login_ok"] = code == 0 ? 1 : 0;
  state.counters["login_ms"] = millis;
  state.counters["idle_closed_after_10s"] = closedLater;
}

BENCHMARK(BM_LoginUnderIdleClients)
    ->Arg(500)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
