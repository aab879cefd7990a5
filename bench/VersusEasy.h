#pragma once

// What the HTTP benchmarks share: plain libcurl set up as our client sets up its own handles
// (the same options, request headers, kept body and headers), and the measurement of one round
// trip through our client beside the same request on one reused easy handle, turn about, with
// the client's time over the easy calls' reported as "ratio" (real time) and "cpu_ratio" (the
// calling thread's processor time).
//
// Like our client, which takes a new request each time, the plain side hands libcurl the
// request's address (and a POST's form) on every request, so that libcurl reads a new address
// on both sides; it does not build them, so our side's encoding of the form counts against it.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

namespace bench {

// What a reply leaves on the plain side: the body and the header fields, kept as our client
// keeps them.
struct PlainReply {
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;

  void clear() {
    body.clear();
    headers.clear();
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    static_cast<PlainReply*>(user)->body.append(data, size * count);
    return size * count;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<PlainReply*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
      reply->headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      auto value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      reply->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
  }
};

// The options our client sets on every handle, and the request's time-out of 6 s.
inline void setClientOptions(CURL* easy, PlainReply& reply) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 6000L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, PlainReply::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, PlainReply::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &reply);
}

// A plain libcurl request on one reused easy handle.
class EasyRequest {
 public:
  // `headers` are the lines our client puts on the wire; `postFields`, when given, the body of
  // a POST (it must outlive the request).
  EasyRequest(const std::string& url, const std::vector<std::string>& headers,
              const std::string* postFields)
      : url_(url), postFields_(postFields) {
    easy_ = curl_easy_init();
    for (const auto& header : headers) headers_ = curl_slist_append(headers_, header.c_str());
    if (postFields) headers_ = curl_slist_append(headers_, "Expect:");
    setClientOptions(easy_, reply_);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  }
  ~EasyRequest() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  EasyRequest(const EasyRequest&) = delete;
  EasyRequest& operator=(const EasyRequest&) = delete;

  // True when a reply with status 200 came.
  bool perform() {
    reply_.clear();
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    if (postFields_) {
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(postFields_->size()));
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, postFields_->c_str());
    }
    if (curl_easy_perform(easy_) != CURLE_OK) return false;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
  }
  const PlainReply& reply() const { return reply_; }

 private:
  std::string url_;
  const std::string* postFields_;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  PlainReply reply_;
};

inline double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `ours` and `plain` turn about, each first on every other turn so that neither always
// finds the caches the other left, and reports their mean real and processor times per
// `perTurn` requests ("client_us", `plainName` + "_us", and "_cpu_us" of each) and their
// ratios. `every1000` lets the caller trim server logs on long runs.
inline void measureTurnAbout(benchmark::State& state, const std::function<bool()>& ours,
                             const std::function<bool()>& plain, const std::string& plainName,
                             double perTurn = 1, const std::function<void()>& every1000 = {}) {
  using Clock = std::chrono::steady_clock;
  // Both sides open their connections before the clock starts.
  if (!ours() || !plain()) {
    state.SkipWithError("warm-up request failed");
    return;
  }
  struct Spent {
    Clock::duration real{};
    double cpuSeconds = 0;
  };
  Spent oursSpent, plainSpent;
  std::int64_t turns = 0;
  auto timed = [](const std::function<bool()>& side, Spent& spent) {
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    const bool ok = side();
    spent.cpuSeconds += threadCpuSeconds() - cpuStart;
    spent.real += Clock::now() - start;
    return ok;
  };
  for (auto _ : state) {
    const bool oursFirst = turns % 2 == 0;
    bool ok = timed(oursFirst ? ours : plain, oursFirst ? oursSpent : plainSpent);
    ok = timed(oursFirst ? plain : ours, oursFirst ? plainSpent : oursSpent) && ok;
    if (!ok) {
      state.SkipWithError("a request failed");
      break;
    }
    if (++turns % 1000 == 0 && every1000) every1000();
  }
  if (turns == 0) return;
  using Micro = std::chrono::duration<double, std::micro>;
  const double requests = static_cast<double>(turns) * perTurn;
  state.counters["client_us"] = Micro(oursSpent.real).count() / requests;
  state.counters[plainName + "_us"] = Micro(plainSpent.real).count() / requests;
  state.counters["ratio"] = Micro(oursSpent.real).count() / Micro(plainSpent.real).count();
  // The calling thread's processor time alone, which other programs on a shared machine
  // disturb less than the real time.
  state.counters["client_cpu_us"] = oursSpent.cpuSeconds * 1e6 / requests;
  state.counters[plainName + "_cpu_us"] = plainSpent.cpuSeconds * 1e6 / requests;
  state.counters["cpu_ratio"] = oursSpent.cpuSeconds / plainSpent.cpuSeconds;
}

// One round trip through our client beside the same request on a reused easy handle;
// `clientRoundTrip` sends it and turns the loop until it is answered.
inline void measureVersusEasy(benchmark::State& state, const std::function<bool()>& clientRoundTrip,
                              EasyRequest& easy, const std::function<void()>& every1000 = {}) {
  measureTurnAbout(
      state, clientRoundTrip, [&] { return easy.perform(); }, "easy", 1, every1000);
}

}  // namespace bench
