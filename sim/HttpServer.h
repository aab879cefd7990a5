#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/ConnectionRoster.h"
#include "sim/HttpForm.h"
#include "sim/RequestLog.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace sim {

// One request as the server received it.
struct HttpRequestView {
  std::string method;
  std::string path;  // percent-decoded, without the query
  HttpPairs headers;
  HttpPairs query;
  // The fields of a URL-encoded body, or the plain fields of a multipart body, in order.
  HttpPairs form;
  // The file parts of a multipart body, in order.
  std::vector<UploadedFile> files;
  // The body as it came, except for a multipart body, which is kept as fields and files.
  std::string body;
  // The Host header when it is a plain host (see isPlainHost), else the server's own address:
  // replies put it into pages and scripts.
  std::string host;

  // First header of that name, compared without case; empty when absent.
  std::string header(std::string_view name) const;
  std::optional<std::string> queryParam(std::string_view name) const;
  std::optional<std::string> formParam(std::string_view name) const;
  // A form field, else a query parameter.
  std::optional<std::string> param(std::string_view name) const;
};

// Letters, digits and ". - : [ ]" only, 1 to 255 of them: a name or address with a port.
bool isPlainHost(std::string_view host);

struct HttpReply {
  int status = 200;
  // Sent as the Content-Type header; empty sends none.
  std::string contentType = "text/plain; charset=utf-8";
  HttpPairs headers{};
  std::string body{};
  // A handler that misbehaves on purpose (a scripted reply): the server waits this long before
  // answering, and with `dropConnection` closes the connection instead of answering.
  double delaySeconds = 0;
  bool dropConnection = false;

  static HttpReply json(const nlohmann::json& value, int status = 200);
  static HttpReply text(std::string body, int status = 200);
  // 503 with a short Retry-After: what failed passes (out of descriptors, ...).
  static HttpReply unavailable();
};

// How the server misbehaves on one path, for tests of the client's failure paths. A client
// whose kept-alive connection is dropped may send the request again on a new one (libcurl
// does), so a drop can be logged twice.
struct HttpHook {
  double delaySeconds = 0;         // wait this long before answering (or dropping)
  bool dropConnection = false;     // close the connection without answering
  std::optional<HttpReply> reply;  // answer this instead of the route
  int times = -1;                  // how many requests it applies to; -1 until cleared
};

// An HTTP server on 127.0.0.1 with its own threads, for the simulated maker services. Routes
// map a method and an exact path to a handler; the request log and the hooks are for tests.
// Routes, hooks and the log may be used from any thread, also while requests run.
//
// A handler sees only whole requests within the bounds below. A request past them, or one the
// server cannot read, is answered with its status (413 for a body or form too large, 431 for
// the head, 408 for a head or body not whole by its deadline, 503 for a body past what the
// process takes in at once, 400 for a malformed one) and the connection closes; one whose body
// ends before its length (the client gave up or closed its side) gets no reply at all.
//
// Each connection has a thread of its own while it lasts; a thread left without one ends after
// a short while, so that a burst of clients leaves no threads behind.
class HttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequestView&)>;
  static constexpr const char* kAnyMethod = "*";
  static constexpr const char* kAnyPath = "*";
  // The name of the threads that serve connections (as /proc/self/task/N/comm shows it).
  static constexpr const char* kThreadName = "sim-http";
  // Refused before any of it is read when its length says so.
  static constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
  // The request line and headers, in bytes and in header lines.
  static constexpr std::size_t kMaxHeadBytes = 64 * 1024;
  static constexpr std::size_t kMaxHeaderLines = 100;
  // Bodies being read or handled, of every server in the process together, at most: a request
  // whose body would pass it gets 503 at once. Bodies up to kUncountedBodyBytes do not count
  // (the bound on connections bounds them), so that big ones never crowd out small ones.
  static constexpr std::size_t kMaxBodyBytesInFlight = 32 * 1024 * 1024;
  static constexpr std::size_t kUncountedBodyBytes = 64 * 1024;
  // Connections held, at most (fewer when the process may open few descriptors, see
  // AcceptPolicy); at the bound the one waiting longest on its client makes room for a new one.
  static constexpr std::size_t kMaxConnections = 1024;
  // How long a thread left without a connection waits for the next before it ends.
  static constexpr std::chrono::milliseconds kThreadIdleTime{2000};

  // How long a client may take, in seconds of real time, before its connection is closed.
  struct Deadlines {
    double idleSeconds = 1;     // for the first byte of a request, the first one included
    double headSeconds = 5;     // for the whole request line and headers, from their first byte
    double bodySeconds = 30;    // for the whole body, from the end of the head
    double silenceSeconds = 5;  // between two bytes of a request begun, within the above
  };

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds 127.0.0.1:`port` (0 lets the system choose) and starts serving. False, with
  // `error`, when the port cannot be bound or the server already runs.
  bool start(std::uint16_t port, std::string* error = nullptr);
  // Applies to the connections of the next start.
  void setDeadlines(Deadlines deadlines) { deadlines_ = deadlines; }
  void stop();
  bool isRunning() const;
  std::uint16_t port() const { return port_; }
  // "127.0.0.1:<port>": the address the server was started on, whatever clients call it.
  std::string authority() const;
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;

  // `method` is "GET", "POST", ... or kAnyMethod. A `path` ending in "*" takes every path that
  // begins with the rest; an exact path comes first, then the longest such prefix. A later
  // route for the same method and path replaces the earlier one.
  void route(std::string method, std::string path, Handler handler);
  // Answers what no route takes; without it such requests get 404.
  void setFallback(Handler handler);

  // `path` may be kAnyPath: it then applies to every path without a hook of its own.
  void setHook(std::string path, HttpHook hook);
  void delayReplies(std::string path, double seconds);
  void dropConnections(std::string path);
  void answer(std::string path, HttpReply reply);
  void clearHook(const std::string& path);
  void clearHooks();

  // The latest requests, oldest first, as the request log bounds them.
  std::vector<HttpRequestView> requests() const;
  std::vector<HttpRequestView> requestsTo(std::string_view path) const;
  std::size_t requestCount() const;
  void clearRequests();

  // The bytes of bodies counted against kMaxBodyBytesInFlight now.
  static std::size_t bodyBytesInFlight();

 private:
  struct Exchange;
  void handle(Exchange& exchange);
  std::optional<HttpHook> takeHook(const std::string& path);
  // The handler for a request; the caller holds the mutex.
  Handler findHandler(const std::string& method, const std::string& path) const;
  // Waits `delaySeconds`, then drops the connection when asked. False when the request gets
  // no reply.
  bool misbehave(Exchange& exchange, double delaySeconds, bool dropConnection);
  // Waits `seconds` of real time, or less when the server stops. False when it stopped.
  bool sleep(double seconds);

  Deadlines deadlines_;
  ConnectionRoster roster_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  Handler fallback_;
  std::map<std::string, HttpHook> hooks_;
  RequestLog<HttpRequestView> log_;
};

}  // namespace sim
