#pragma once

// The measurement both HTTP benchmarks share: one round trip through our client, then the
// same request on one reused libcurl easy handle, turn about, with the client's time over the
// easy calls' reported as "ratio".
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

namespace bench {

// A plain libcurl request on one reused easy handle.
class EasyRequest {
 public:
  EasyRequest(const std::string& url, const std::vector<std::string>& headers,
              const std::string* postFields) {
    easy_ = curl_easy_init();
    for (const auto& header : headers) headers_ = curl_slist_append(headers_, header.c_str());
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, 6000L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, discard);
    // Offers what our client offers, to get the same bytes back.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (postFields) curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, postFields->c_str());
  }
  ~EasyRequest() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  EasyRequest(const EasyRequest&) = delete;
  EasyRequest& operator=(const EasyRequest&) = delete;

  bool perform() { return curl_easy_perform(easy_) == CURLE_OK; }

 private:
  static size_t discard(char*, size_t size, size_t count, void*) { return size * count; }
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// `clientRoundTrip` sends one request through our client and turns the loop until it is
// answered; `every1000` lets the caller trim server logs on long runs.
inline void measureVersusEasy(benchmark::State& state, const std::function<bool()>& clientRoundTrip,
                              EasyRequest& easy, const std::function<void()>& every1000 = {}) {
  using Clock = std::chrono::steady_clock;
  // Both sides open their connection before the clock starts.
  if (!clientRoundTrip() || !easy.perform()) {
    state.SkipWithError("warm-up request failed");
    return;
  }
  Clock::duration clientTime{}, easyTime{};
  std::int64_t count = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bool ok = clientRoundTrip();
    auto t1 = Clock::now();
    ok = easy.perform() && ok;
    auto t2 = Clock::now();
    if (!ok) {
      state.SkipWithError("a request failed");
      break;
    }
    clientTime += t1 - t0;
    easyTime += t2 - t1;
    if (++count % 1000 == 0 && every1000) every1000();
  }
  if (count == 0) return;
  using Micro = std::chrono::duration<double, std::micro>;
  state.counters["client_us"] = Micro(clientTime).count() / static_cast<double>(count);
  state.counters["easy_us"] = Micro(easyTime).count() / static_cast<double>(count);
  state.counters["ratio"] = Micro(clientTime).count() / Micro(easyTime).count();
}

}  // namespace bench
