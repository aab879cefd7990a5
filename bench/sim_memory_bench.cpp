// maker-sim's memory under a flood of big requests: 14,000 POSTs of 300 KB to the service
// interface from 8 clients at once. The sim's resident memory (VmRSS) is sampled before the
// first request and after every 1,000; counters give the start, the sample after 2,000 (the
// logs full), the end and the highest sample, in MiB. Goal: the end no higher than the
// 2,000 sample plus a little (flat), everything within some tens of MiB of the start.
//
//   build/bench/sim_memory_bench
//   VARSK_MAKER_SIM_BIN=/other/maker-sim build/bench/sim_memory_bench
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "bench/MakerSimChild.h"

namespace {

constexpr int kPosts = 14000;
constexpr int kClients = 8;
constexpr std::size_t kBodyBytes = 300 * 1000;
constexpr int kSampleEvery = 1000;

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_SimMemoryUnderBigPosts(benchmark::State& state) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::MakerSimChild sim;
  if (!sim.ready()) {
    state.SkipWithError("maker-sim did not start");
    return;
  }
  // A command the interface answers, with a field that makes the body 300 KB.
  const std::string prefix = "command=AwardType&pad=";
  const std::string body = prefix + std::string(kBodyBytes - prefix.size(), 'a');
  std::vector<double> samples;
  long failed = 0;
  for (auto _ : state) {
    samples.push_back(sim.residentMiB().value_or(0));
    std::atomic<int> next{0};
    std::atomic<long> errors{0};
    std::mutex sampling;
    auto client = [&] {
      CURL* easy = curl_easy_init();
      curl_easy_setopt(easy, CURLOPT_URL, sim.interfaceUrl().c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 30000L);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
      for (int n = next++; n < kPosts; n = next++) {
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200))
          ++errors;
        if ((n + 1) % kSampleEvery == 0) {
          std::lock_guard lock(sampling);
          samples.push_back(sim.residentMiB().value_or(0));
        }
      }
      curl_easy_cleanup(easy);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client);
    for (auto& thread : threads) thread.join();
    failed += errors;
  }
  std::string series;
  for (double mib : samples) series += std::to_string(static_cast<long>(mib)) + " ";
  std::printf("sim RSS (MiB) at 0, 1000, ..., %d posts: %s\n", kPosts, series.c_str());
  state.counters["rss_start_mib"] = samples.front();
  state.counters["rss_2k_mib"] = samples.size() > 2 ? samples[2] : 0;
  state.counters["rss_end_mib"] = samples.back();
  state.counters["rss_peak_mib"] = *std::max_element(samples.begin(), samples.end());
  state.counters["failed"] = static_cast<double>(failed);
  curl_global_cleanup();
}

BENCHMARK(BM_SimMemoryUnderBigPosts)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
