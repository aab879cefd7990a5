// maker-sim's memory under floods of big requests, in MiB of its resident memory.
//
// BM_SimMemoryUnderBigPosts: 14,000 POSTs of 300 KB to the service interface from 8 clients at
// once. VmRSS is sampled before the first request and after every 1,000; counters give the
// start, the sample after 2,000 (the logs full), the end and the highest sample. Goal: the end
// no higher than the 2,000 sample plus a little (flat), everything within some tens of MiB of
// the start.
//
// BM_SimMemoryUnderHeldBigBodies: 128 connections at once, each announcing a 16 MiB body to
// the service interface and sending all of it but the last byte, which they hold back for 3 s
// before they close; twice, as the allocator keeps more once it has seen big blocks go.
// Counters: the start, the peak (VmHWM), what the sim keeps 5 s after the second flood closed,
// and how many connections of the second sent their body whole but the last byte, got 503, or
// were closed otherwise. Goal: the peak under 300 MB, what it keeps near the start.
//
//   build/bench/sim_memory_bench
//   build/bench/sim_memory_bench --benchmark_filter=HeldBigBodies
//   VARSK_MAKER_SIM_BIN=/other/maker-sim build/bench/sim_memory_bench
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

constexpr int kHeldConnections = 128;
constexpr std::size_t kHeldBodyBytes = 16 * 1024 * 1024;

// One connection sending its body but the last byte, without blocking.
struct BodySender {
  int fd = -1;
  std::size_t left = kHeldBodyBytes - 1;  // of the body, still to send
  int status = 0;                         // of a reply that came, else 0
  bool closed = false;                    // by the sim, without a reply
  bool done() const { return left == 0 || status != 0 || closed; }
};

void BM_SimMemoryUnderHeldBigBodies(benchmark::State& state) {
  bench::MakerSimChild sim;
  if (!sim.ready()) {
    state.SkipWithError("maker-sim did not start");
    return;
  }
  const std::string head =
      "POST /APPMobileZRInterface/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/octet-stream\r\nContent-Length: " +
      std::to_string(kHeldBodyBytes) + "\r\n\r\n";
  const std::string chunk(1024 * 1024, 'a');
  const double start = sim.residentMiB().value_or(0);
  double peak = 0, kept = 0;
  int whole = 0, refused = 0, closed = 0;
  for (auto _ : state) {
    whole = refused = closed = 0;
    std::vector<BodySender> senders(kHeldConnections);
    for (auto& sender : senders) {
      sender.fd = bench::connectLoopback(sim.port("service"));
      if (sender.fd < 0 || send(sender.fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) {
        sender.closed = true;
        continue;
      }
      fcntl(sender.fd, F_SETFL, fcntl(sender.fd, F_GETFL) | O_NONBLOCK);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until &&
           !std::all_of(senders.begin(), senders.end(), [](auto& s) { return s.done(); })) {
      std::vector<pollfd> watched;
      std::vector<BodySender*> owners;
      for (auto& sender : senders)
        if (!sender.done()) {
          watched.push_back({sender.fd, POLLIN | POLLOUT, 0});
          owners.push_back(&sender);
        }
      poll(watched.data(), watched.size(), 1000);
      for (std::size_t i = 0; i < watched.size(); ++i) {
        BodySender& sender = *owners[i];
        if (watched[i].revents & POLLIN) {
          char reply[512];
          const ssize_t got = recv(sender.fd, reply, sizeof reply, 0);
          if (got > 12 && std::string_view(reply, 9) == "HTTP/1.1 ")
            sender.status = std::atoi(reply + 9);
          else
            sender.closed = true;
        } else if (watched[i].revents & (POLLERR | POLLHUP)) {
          sender.closed = true;
        } else if (watched[i].revents & POLLOUT) {
          const ssize_t sent =
              send(sender.fd, chunk.data(), std::min(sender.left, chunk.size()), MSG_NOSIGNAL);
          if (sent > 0)
            sender.left -= static_cast<std::size_t>(sent);
          else if (errno != EAGAIN)
            sender.closed = true;
        }
      }
    }
    // They hold the last byte back a while.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    peak = sim.residentMiB("VmHWM").value_or(0);
    for (auto& sender : senders) {
      whole += sender.left == 0 && sender.status == 0 && !sender.closed;
      refused += sender.status == 503;
      closed += sender.closed || (sender.status != 0 && sender.status != 503);
      if (sender.fd >= 0) close(sender.fd);
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    kept = sim.residentMiB().value_or(0);
  }
  std::printf("sim RSS (MiB): start %.0f, peak %.0f, 5 s after the clients closed %.0f\n", start,
              peak, kept);
  state.counters["rss_start_mib"] = start;
  state.counters["rss_peak_mib"] = peak;
  state.counters["rss_after_mib"] = kept;
  state.counters["bodies_whole_but_one_byte"] = whole;
  state.counters["refused_503"] = refused;
  state.counters["closed_otherwise"] = closed;
}

BENCHMARK(BM_SimMemoryUnderHeldBigBodies)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
