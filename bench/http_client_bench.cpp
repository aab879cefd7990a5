// HttpClient against plain libcurl on the same simulated server on loopback, run turn about,
// "ratio" the client's real time over libcurl's in one run and "cpu_ratio" the calling thread's
// processor time. The libcurl side sets the options, sends the headers and keeps the body and
// header fields as the client does, and hands libcurl each request's address (and a POST's
// form) as the client does; it builds neither, so the client's encoding of the form counts
// against it alone:
// - one request at a time, against libcurl easy calls on one reused handle (goal: at most 1.1
//   for GET and POST): what building the request, the loop's socket watching, the time-out
//   timer and the reply handed over as an HttpResult cost;
// - 8, 64 and 256 requests in flight, against the same requests on plain libcurl multi with
//   curl_multi_perform and curl_multi_poll and the same per-host connection cap (goal: at most
//   1.1).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "bench/VersusEasy.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpFormat.h"
#include "sim/HttpServer.h"

namespace {

constexpr const char* kPath = "/APPMobileZRInterface/";
// The client's caps, which the plain side copies.
constexpr long kMaxConnectionsPerHost = 6;
constexpr long kMaxKeptConnections = 32;
constexpr int kPollMs = 1;

bool startServer(sim::HttpServer& server) {
  server.route(sim::HttpServer::kAnyMethod, kPath, [](const sim::HttpRequestView&) {
    return sim::HttpReply::json({{"code", 0}, {"msg", ""}, {"content", "pong"}});
  });
  return server.start(0);
}

platform::HttpRequest newsRequest(const sim::HttpServer& server, bool post, int page) {
  platform::HttpRequest request;
  request.method = post ? platform::HttpRequest::Method::Post : platform::HttpRequest::Method::Get;
  request.url = server.baseUrl() + kPath;
  request.params = {
      {"command", "GetNews"}, {"pageIndex", std::to_string(page)}, {"pageSize", "20"}};
  request.headers = {{"OS", "iOS"}, {"Ver", "2.3.0"}};
  request.timeoutSeconds = 6;
  return request;
}

// What the client puts on the wire besides the request's own headers, so that both sides send
// the same bytes.
std::vector<std::string> sameHeaders() {
  return {"OS: iOS", "Ver: 2.3.0", "User-Agent: VarskBox/" + platform::Device::appShortVersion()};
}

void BM_HttpClientVersusEasy(benchmark::State& state) {
  const bool post = state.range(0) == 1;
  sim::HttpServer server;
  if (!startServer(server)) {
    state.SkipWithError("the server did not start");
    return;
  }
  const platform::HttpRequest request = newsRequest(server, post, 1);
  const std::string form = platform::formEncode(request.params);
  auto headers = sameHeaders();
  if (post) headers.push_back("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  bench::EasyRequest easy(post ? request.url : request.url + "?" + form, headers,
                          post ? &form : nullptr);

  platform::HttpClient client;
  auto& loop = platform::RunLoop::main();
  auto clientRoundTrip = [&] {
    bool done = false, ok = false;
    client.send(request, [&](const platform::HttpResult& result) {
      done = true;
      ok = result.ok() && result.response->status == 200;
    });
    loop.runUntil([&] { return done; }, 10);
    return ok;
  };
  bench::measureVersusEasy(state, clientRoundTrip, easy, [&] { server.clearRequests(); });
}

BENCHMARK(BM_HttpClientVersusEasy)
    ->ArgName("post")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same GET requests on plain libcurl multi, set up as the client sets up its handles: one
// easy handle each, reused from batch to batch and given its address as it is added, driven by
// curl_multi_perform and curl_multi_poll.
class PlainMulti {
 public:
  explicit PlainMulti(const std::vector<std::string>& urls)
      : multi_(curl_multi_init()), urls_(urls), replies_(urls.size()) {
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxKeptConnections);
    for (const auto& header : sameHeaders()) headers_ = curl_slist_append(headers_, header.c_str());
    for (std::size_t i = 0; i < urls.size(); ++i) {
      CURL* easy = curl_easy_init();
      bench::setClientOptions(easy, replies_[i]);
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
      easies_.push_back(easy);
    }
  }
  ~PlainMulti() {
    for (CURL* easy : easies_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
  }
  PlainMulti(const PlainMulti&) = delete;
  PlainMulti& operator=(const PlainMulti&) = delete;

  // Out of line, so that a profile tells it apart from the client's side.
  [[gnu::noinline]] bool runBatch() {
    for (std::size_t i = 0; i < easies_.size(); ++i) {
      replies_[i].clear();
      curl_easy_setopt(easies_[i], CURLOPT_URL, urls_[i].c_str());
      curl_multi_add_handle(multi_, easies_[i]);
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < easies_.size()) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) return false;
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        long status = 0;
        curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        ok = ok && message->data.result == CURLE_OK && status == 200;
        curl_multi_remove_handle(multi_, message->easy_handle);
        ++done;
      }
      // With transfers queued for a free connection, libcurl 7.88's poll now and then sleeps
      // its whole time-out (seen: 1 s stalls at 1000 ms); a short one keeps that from counting
      // against this side.
      if (done < easies_.size() &&
          curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr) != CURLM_OK)
        return false;
    }
    return ok;
  }

 private:
  CURLM* multi_;
  std::vector<std::string> urls_;
  curl_slist* headers_ = nullptr;
  std::vector<CURL*> easies_;
  std::vector<bench::PlainReply> replies_;
};

void BM_HttpClientVersusMulti(benchmark::State& state) {
  const int inFlight = static_cast<int>(state.range(0));
  sim::HttpServer server;
  if (!startServer(server)) {
    state.SkipWithError("the server did not start");
    return;
  }
  std::vector<platform::HttpRequest> requests;
  std::vector<std::string> urls;
  for (int i = 0; i < inFlight; ++i) {
    requests.push_back(newsRequest(server, false, i));
    urls.push_back(requests.back().url + "?" + platform::formEncode(requests.back().params));
  }
  PlainMulti multi(urls);
  platform::HttpClient client;
  auto& loop = platform::RunLoop::main();
  auto clientBatch = [&] {
    int answered = 0;
    bool ok = true;
    for (const auto& request : requests) {
      client.send(request, [&](const platform::HttpResult& result) {
        ++answered;
        ok = ok && result.ok() && result.response->status == 200;
      });
    }
    loop.runUntil([&] { return answered == inFlight; }, 30);
    return ok && answered == inFlight;
  };
  bench::measureTurnAbout(
      state, clientBatch, [&] { return multi.runBatch(); }, "multi", inFlight,
      [&] { server.clearRequests(); });
}

BENCHMARK(BM_HttpClientVersusMulti)
    ->ArgName("in_flight")
    ->Arg(8)
    ->Arg(64)
    ->Arg(256)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
