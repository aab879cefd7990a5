#include "sim/HttpServer.h"

#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <httplib.h>
#include <zlib.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Text.h"
#include "platform/net/HttpFormat.h"

namespace sim {

namespace {

constexpr const char* kHost = "127.0.0.1";
// Connections served at once; more wait for a thread. A connection goes back to the end of the
// queue after this many requests, so that beyond the bound no client waits for good.
constexpr std::size_t kMaxThreads = 512;
constexpr std::size_t kKeepAliveRequests = 1000;
// A reply shorter than about one TCP segment gains nothing from compression, as front-end
// servers know; longer text replies go gzip to a client that takes it.
constexpr std::size_t kGzipMinimumBytes = 1024;
// deflate's largest window, with a gzip wrapper.
constexpr int kGzipWindowBits = 15 + 16;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> find(const HttpPairs& pairs, std::string_view name) {
  for (const auto& [key, value] : pairs)
    if (key == name) return value;
  return std::nullopt;
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Calls `visit(fd, local port, peer port)` for each of this process's connected sockets until it
// returns true. The listening socket has no peer and is not visited.
template <typename Visit>
void forEachConnectedSocket(Visit visit) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_storage local{}, peer{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    if (visit(fd, portOf(local), portOf(peer))) return;
  }
}

// cpp-httplib has no way to abandon a request, so the connection is found among the process's
// sockets by its two ports and shut down: the client sees the link close without a reply.
void shutdownConnection(const httplib::Request& request) {
  forEachConnectedSocket([&](int fd, int localPort, int peerPort) {
    if (localPort != request.local_port || peerPort != request.remote_port) return false;
    ::shutdown(fd, SHUT_RDWR);
    return true;
  });
}

std::string lowercase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether an Accept-Encoding value takes gzip: named, or "*", without "q=0".
bool acceptsGzip(std::string_view accepted) {
  for (std::string_view item : platform::split(accepted, ",")) {
    auto parts = platform::split(item, ";");
    if (parts.empty()) continue;
    std::string coding = lowercase(platform::trim(parts[0]));
    if (coding != "gzip" && coding != "x-gzip" && coding != "*") continue;
    bool refused = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      std::string parameter = lowercase(platform::trim(parts[i]));
      if (parameter.starts_with("q=")) {
        double q = std::strtod(parameter.c_str() + 2, nullptr);
        refused = q <= 0;
      }
    }
    if (!refused) return true;
  }
  return false;
}

bool compressible(std::string_view contentType) {
  auto type = platform::parseContentType(contentType).mediaType;
  return type.starts_with("text/") || type == "application/json" ||
         type == "application/javascript" || type == "application/x-javascript" ||
         type == "application/xml" || type == "image/svg+xml";
}

std::string gzip(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return data;
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END ? out : data;
}

bool shouldGzip(const HttpRequestView& request, const HttpReply& reply, const std::string& body) {
  if (body.size() < kGzipMinimumBytes || !compressible(reply.contentType)) return false;
  for (const auto& header : reply.headers)
    if (sameName(header.first, "Content-Encoding")) return false;
  return acceptsGzip(request.header("Accept-Encoding"));
}

// What the log keeps of a request: its fields, parts and body share one body prefix, in that
// order (a form's fields also came as its body).
HttpRequestView forLog(const HttpRequestView& request) {
  std::size_t budget = kRequestLogBodyPrefix;
  auto take = [&budget](const std::string& bytes) {
    auto kept = loggedPrefix(bytes, budget);
    budget -= kept.size();
    return kept;
  };
  auto cut = [&take, &budget](const HttpPairs& pairs) {
    HttpPairs out;
    for (const auto& [name, value] : pairs) {
      if (budget == 0) break;
      auto keptName = take(name);
      out.emplace_back(std::move(keptName), take(value));
    }
    return out;
  };
  HttpRequestView kept;
  kept.method = request.method;
  kept.path = request.path;
  kept.headers = request.headers;
  kept.host = request.host;
  kept.query = cut(request.query);
  kept.form = cut(request.form);
  for (const auto& file : request.files) {
    if (budget == 0) break;
    auto fieldName = take(file.fieldName);
    auto fileName = take(file.fileName);
    kept.files.push_back(
        {std::move(fieldName), std::move(fileName), file.contentType, take(file.bytes)});
  }
  kept.body = take(request.body);
  return kept;
}

// What a logged request holds beyond its own size.
std::size_t loggedBytes(const HttpRequestView& request) {
  auto pairs = [](const HttpPairs& all) {
    std::size_t bytes = 0;
    for (const auto& [name, value] : all) bytes += name.size() + value.size();
    return bytes;
  };
  std::size_t bytes = request.method.size() + request.path.size() + request.body.size() +
                      request.host.size() + pairs(request.headers) + pairs(request.query) +
                      pairs(request.form);
  for (const auto& file : request.files)
    bytes +=
        file.fieldName.size() + file.fileName.size() + file.contentType.size() + file.bytes.size();
  return bytes;
}

// cpp-httplib serves each connection on one thread for as long as the client keeps it alive,
// so a fixed pool lets new clients queue behind kept-alive ones for as long as those last. This
// queue adds a thread whenever every thread is busy, up to a bound.
class GrowingThreadPool final : public httplib::TaskQueue {
 public:
  explicit GrowingThreadPool(std::size_t maxThreads) : maxThreads_(maxThreads) {}
  ~GrowingThreadPool() override { shutdown(); }

  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && threads_.size() < maxThreads_)
      threads_.emplace_back([this] {
        pthread_setname_np(pthread_self(), HttpServer::kThreadName);
        work();
      });
    else
      ready_.notify_one();
  }

  // Runs what is queued, then ends every thread. Called by the accept loop once it has ended,
  // so nothing is queued any more.
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_)
      if (thread.joinable()) thread.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  const std::size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// Shuts down this process's accepted connections on `port` (the server's own ends), so that the
// threads waiting on kept-alive ones see them end now rather than at their time-out.
void shutdownConnectionsTo(int port) {
  // The clients' own ends have another local port.
  forEachConnectedSocket([&](int fd, int localPort, int) {
    if (localPort == port) ::shutdown(fd, SHUT_RDWR);
    return false;
  });
}

}  // namespace

bool isPlainHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
}

std::string HttpRequestView::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return "";
}

std::optional<std::string> HttpRequestView::queryParam(std::string_view name) const {
  return find(query, name);
}

std::optional<std::string> HttpRequestView::formParam(std::string_view name) const {
  return find(form, name);
}

std::optional<std::string> HttpRequestView::param(std::string_view name) const {
  if (auto value = formParam(name)) return value;
  return queryParam(name);
}

HttpReply HttpReply::json(const nlohmann::json& value, int status) {
  return {.status = status, .contentType = "application/json; charset=utf-8", .body = value.dump()};
}

HttpReply HttpReply::text(std::string body, int status) {
  return {.status = status, .contentType = "text/plain; charset=utf-8", .body = std::move(body)};
}

struct HttpServer::Exchange {
  const httplib::Request& request;
  httplib::Response& response;
  const httplib::ContentReader* reader;
};

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() { stop(); }

bool HttpServer::start(std::uint16_t port, std::string* error) {
  if (thread_.joinable()) {
    if (error) *error = "the server already runs";
    return false;
  }
  server_ = std::make_unique<httplib::Server>();
  // cpp-httplib takes ownership of the queue it is given.
  server_->new_task_queue = [] { return new GrowingThreadPool(kMaxThreads); };
  server_->set_keep_alive_max_count(kKeepAliveRequests);
  // How long an idle kept-alive connection keeps its thread; clients reconnect when it closes.
  server_->set_keep_alive_timeout(1);
  // A reply goes out in several writes; without this, Nagle holds the last one for the
  // client's delayed acknowledgement.
  server_->set_tcp_nodelay(true);
  // cpp-httplib shares ports (SO_REUSEPORT) by default; a second simulator on a taken port
  // must fail rather than split the traffic.
  socket_t listening = INVALID_SOCKET;
  server_->set_socket_options([&listening](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = socket;
  });
  auto plain = [this](const httplib::Request& request, httplib::Response& response) {
    Exchange exchange{request, response, nullptr};
    handle(exchange);
  };
  auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader) {
    Exchange exchange{request, response, &reader};
    handle(exchange);
  };
  const std::string all = ".*";
  server_->Get(all, plain);
  server_->Options(all, plain);
  server_->Post(all, httplib::Server::HandlerWithContentReader(withBody));
  server_->Put(all, httplib::Server::HandlerWithContentReader(withBody));
  server_->Patch(all, httplib::Server::HandlerWithContentReader(withBody));
  server_->Delete(all, httplib::Server::HandlerWithContentReader(withBody));

  int bound = -1;
  if (port == 0)
    bound = server_->bind_to_any_port(kHost);
  else if (server_->bind_to_port(kHost, port))
    bound = port;
  if (bound <= 0) {
    if (error) *error = "cannot bind " + std::string(kHost) + ":" + std::to_string(port);
    server_.reset();
    return false;
  }
  port_ = static_cast<std::uint16_t>(bound);
  // cpp-httplib listens with a backlog of 5: many clients connecting at once would see their
  // connections dropped and retried a second or more later. Listening again takes a longer one.
  if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
  {
    std::lock_guard lock(mutex_);
    stopped_ = false;
  }
  listenEnded_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listenEnded_ = true;
  });
  return true;
}

void HttpServer::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  // cpp-httplib's stop() does nothing until its accept loop has begun.
  while (!server_->is_running() && !listenEnded_)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
  // No connection is accepted from here on; kept-alive or half-read ones would hold their
  // threads, and with them the join, until their time-out. One accepted just before the stop
  // may reach its thread a moment later, hence the repeat until the accept loop has ended.
  while (!listenEnded_) {
    shutdownConnectionsTo(port_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  thread_.join();
  server_.reset();
}

bool HttpServer::isRunning() const { return thread_.joinable() && !listenEnded_; }

std::string HttpServer::authority() const {
  return std::string(kHost) + ":" + std::to_string(port_);
}

std::string HttpServer::baseUrl() const { return "http://" + authority(); }

void HttpServer::route(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void HttpServer::setFallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

void HttpServer::setHook(std::string path, HttpHook hook) {
  std::lock_guard lock(mutex_);
  hooks_[std::move(path)] = std::move(hook);
}

void HttpServer::delayReplies(std::string path, double seconds) {
  HttpHook hook;
  hook.delaySeconds = seconds;
  setHook(std::move(path), std::move(hook));
}

void HttpServer::dropConnections(std::string path) {
  HttpHook hook;
  hook.dropConnection = true;
  setHook(std::move(path), std::move(hook));
}

void HttpServer::answer(std::string path, HttpReply reply) {
  HttpHook hook;
  hook.reply = std::move(reply);
  setHook(std::move(path), std::move(hook));
}

void HttpServer::clearHook(const std::string& path) {
  std::lock_guard lock(mutex_);
  hooks_.erase(path);
}

void HttpServer::clearHooks() {
  std::lock_guard lock(mutex_);
  hooks_.clear();
}

std::vector<HttpRequestView> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_.entries();
}

std::vector<HttpRequestView> HttpServer::requestsTo(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<HttpRequestView> out;
  for (const auto& request : log_)
    if (request.path == path) out.push_back(request);
  return out;
}

std::size_t HttpServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

void HttpServer::clearRequests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::optional<HttpHook> HttpServer::takeHook(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = hooks_.find(path);
  if (it == hooks_.end()) it = hooks_.find(kAnyPath);
  if (it == hooks_.end()) return std::nullopt;
  HttpHook hook = it->second;
  if (it->second.times > 0 && --it->second.times == 0) hooks_.erase(it);
  return hook;
}

HttpServer::Handler HttpServer::findHandler(const std::string& method,
                                            const std::string& path) const {
  std::vector<std::string> methods{method};
  if (method == "HEAD") methods.push_back("GET");
  methods.push_back(kAnyMethod);
  for (const auto& m : methods)
    if (auto it = routes_.find({m, path}); it != routes_.end()) return it->second;
  const Handler* best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& m : methods) {
    for (const auto& [key, handler] : routes_) {
      std::string_view pattern = key.second;
      if (key.first != m || !pattern.ends_with('*')) continue;
      pattern.remove_suffix(1);
      if (path.starts_with(pattern) && (!best || pattern.size() > bestLength)) {
        best = &handler;
        bestLength = pattern.size();
      }
    }
  }
  return best ? *best : fallback_;
}

bool HttpServer::misbehave(const httplib::Request& request, double delaySeconds,
                           bool dropConnection) {
  if ((delaySeconds > 0 && !sleep(delaySeconds)) || dropConnection) {
    shutdownConnection(request);
    return false;
  }
  return true;
}

bool HttpServer::sleep(double seconds) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [this] { return stopped_; });
}

void HttpServer::handle(Exchange& exchange) {
  const auto& request = exchange.request;
  HttpRequestView view;
  view.method = request.method;
  view.path = request.path;
  for (const auto& [name, value] : request.headers) view.headers.emplace_back(name, value);
  view.host = view.header("Host");
  if (!isPlainHost(view.host)) view.host = authority();
  if (auto mark = request.target.find('?'); mark != std::string::npos)
    view.query = platform::formDecode(std::string_view(request.target).substr(mark + 1));
  if (exchange.reader) {
    if (request.is_multipart_form_data()) {
      std::vector<UploadedFile> parts;
      (*exchange.reader)(
          [&](const httplib::MultipartFormData& part) {
            parts.push_back({part.name, part.filename, part.content_type, ""});
            return true;
          },
          [&](const char* data, std::size_t length) {
            parts.back().bytes.append(data, length);
            return true;
          });
      for (auto& part : parts) {
        if (part.fileName.empty() && part.contentType.empty())
          view.form.emplace_back(std::move(part.fieldName), std::move(part.bytes));
        else
          view.files.push_back(std::move(part));
      }
    } else {
      (*exchange.reader)([&](const char* data, std::size_t length) {
        view.body.append(data, length);
        return true;
      });
      auto type = platform::parseContentType(view.header("Content-Type"));
      if (type.mediaType == "application/x-www-form-urlencoded")
        view.form = platform::formDecode(view.body);
    }
  }
  {
    auto logged = forLog(view);
    const std::size_t bytes = loggedBytes(logged);
    std::lock_guard lock(mutex_);
    log_.add(std::move(logged), bytes);
  }

  std::optional<HttpReply> reply;
  if (auto hook = takeHook(view.path)) {
    if (!misbehave(request, hook->delaySeconds, hook->dropConnection)) return;
    reply = hook->reply;
  }
  if (!reply) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      handler = findHandler(view.method, view.path);
    }
    if (!handler) {
      reply = HttpReply::text("Not Found", 404);
    } else {
      try {
        reply = handler(view);
      } catch (const std::exception& e) {
        reply = HttpReply::text(std::string("handler failed: ") + e.what(), 500);
      }
    }
  }
  if (!misbehave(request, reply->delaySeconds, reply->dropConnection)) return;
  auto& response = exchange.response;
  response.status = reply->status;
  for (const auto& [name, value] : reply->headers) response.set_header(name, value);
  if (reply->contentType.empty() || reply->body.empty()) {
    // Nothing httplib would compress; an empty body still gets its Content-Length of 0.
    if (reply->contentType.empty())
      response.body = std::move(reply->body);
    else
      response.set_content(std::string(), reply->contentType);
    return;
  }
  auto body = std::make_shared<std::string>(std::move(reply->body));
  if (shouldGzip(view, *reply, *body)) {
    *body = gzip(*body);
    response.set_header("Content-Encoding", "gzip");
    response.set_header("Vary", "Accept-Encoding");
  }
  // cpp-httplib would compress a plain body itself, Brotli first; a body it reads through a
  // provider goes out as given.
  response.set_content_provider(
      body->size(), reply->contentType,
      [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, length);
      });
}

}  // namespace sim
