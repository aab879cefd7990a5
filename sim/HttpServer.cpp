#include "sim/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>

#include <httplib.h>
#include <zlib.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Text.h"
#include "platform/net/HttpFormat.h"
#include "sim/AcceptPolicy.h"

namespace sim {

namespace {

constexpr const char* kHost = "127.0.0.1";
// Requests on one kept-alive connection, at most; the last one's reply closes it.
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

// Shuts down this process's accepted connections on `port` (the server's own ends), so that the
// threads waiting on kept-alive ones see them end now rather than at their time-out.
void shutdownConnectionsTo(int port) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    // The listening socket has no peer; the clients' own ends have another local port.
    sockaddr_storage local{}, peer{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    if (portOf(local) == port) ::shutdown(fd, SHUT_RDWR);
  }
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
  kept.headers = loggedHeaders(request.headers);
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

using SteadyClock = std::chrono::steady_clock;

std::atomic<std::size_t> bodyBytesCounted{0};

// A body's part of HttpServer::kMaxBodyBytesInFlight, given back when it goes.
class BodyShare {
 public:
  BodyShare() = default;
  ~BodyShare() { bodyBytesCounted -= taken_; }
  BodyShare(const BodyShare&) = delete;
  BodyShare& operator=(const BodyShare&) = delete;

  // Whether the body may grow to `bytes`; past HttpServer::kUncountedBodyBytes it counts whole.
  bool growTo(std::size_t bytes) {
    if (bytes <= HttpServer::kUncountedBodyBytes || bytes <= taken_) return true;
    const std::size_t more = bytes - taken_;
    std::size_t counted = bodyBytesCounted.load();
    do {
      if (more >
          HttpServer::kMaxBodyBytesInFlight - std::min(counted, HttpServer::kMaxBodyBytesInFlight))
        return false;
    } while (!bodyBytesCounted.compare_exchange_weak(counted, counted + more));
    taken_ = bytes;
    return true;
  }

 private:
  std::size_t taken_ = 0;
};

// One client connection as cpp-httplib reads and writes it, through which the server also
// reads request bodies itself. cpp-httplib takes a request line and headers of any length and
// number, and as long as each byte comes within its read time-out; this stream counts them and
// fails past HttpServer::kMaxHeadBytes or kMaxHeaderLines, or past the head's deadline. What it
// reads ahead stays for the next request on the connection.
class HttpConnection final : public httplib::Stream {
 public:
  enum class Body { Complete, TooLarge, Incomplete, Malformed, TimedOut, Busy };

  HttpConnection(int fd, std::chrono::milliseconds readTimeout,
                 std::chrono::milliseconds writeTimeout, const HttpServer::Deadlines& deadlines,
                 ConnectionRoster::Place place)
      : fd_(fd),
        readTimeout_(readTimeout),
        writeTimeout_(writeTimeout),
        deadlines_(deadlines),
        place_(std::move(place)) {}

  bool is_readable() const override { return start_ < end_ || waitFor(POLLIN, readTimeout_); }
  bool is_writable() const override { return !abandoned_ && waitFor(POLLOUT, writeTimeout_); }

  ssize_t read(char* ptr, size_t size) override {
    if (headTooLarge_ || timedOut_ || abandoned_) return -1;
    if (start_ == end_)
      if (const ssize_t got = fill(); got <= 0) return got;
    std::size_t n = std::min(size, end_ - start_);
    if (inHead_) n = countHead(n);
    if (headTooLarge_) return -1;
    std::memcpy(ptr, buffer_.data() + start_, n);
    start_ += n;
    return static_cast<ssize_t>(n);
  }

  // Nothing goes out once the exchange is abandoned, shed or its head refused: cpp-httplib would
  // still answer the request it could not read.
  ssize_t write(const char* ptr, size_t size) override {
    if (headTooLarge_ || headTimedOut() || abandoned_ || place_.shed() ||
        !waitFor(POLLOUT, writeTimeout_))
      return -1;
    ssize_t sent;
    do {
      sent = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      describe(address, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      describe(address, ip, port);
  }
  socket_t socket() const override { return fd_; }

  // Whether the next request begins within the idle deadline. Till it does, the connection
  // waits on its client: since it was accepted, or since its last reply.
  bool awaitRequest() {
    if (!firstRequest_) place_.waiting();
    firstRequest_ = false;
    return start_ < end_ || waitFor(POLLIN, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                realSeconds(deadlines_.idleSeconds)));
  }
  // Counts what follows as the next request's head, which must be whole by its deadline.
  void beginRequest() {
    inHead_ = true;
    headBytes_ = headLines_ = lineBytes_ = 0;
    deadline_ = SteadyClock::now() + realSeconds(deadlines_.headSeconds);
  }
  bool headTooLarge() const { return headTooLarge_; }
  // The head did not come whole by its deadline.
  bool headTimedOut() const { return timedOut_ && inHead_; }
  // What follows the head is its body, which must be whole by its deadline.
  void beginBody() { deadline_ = SteadyClock::now() + realSeconds(deadlines_.bodySeconds); }
  // The request is in whole and being answered: no deadline, and not shed.
  void working() {
    deadline_.reset();
    place_.busy();
  }

  // Appends the next `length` bytes of the body to `out`.
  Body readBody(std::size_t length, std::string& out) {
    while (length > 0) {
      if (start_ == end_ && fill() <= 0) return timedOut_ ? Body::TimedOut : Body::Incomplete;
      const std::size_t n = std::min(length, end_ - start_);
      out.append(buffer_.data() + start_, n);
      start_ += n;
      length -= n;
    }
    return Body::Complete;
  }

  // A body in chunks ("Transfer-Encoding: chunked"), its trailer lines skipped; `share` counts
  // it as it grows.
  Body readChunkedBody(std::size_t limit, BodyShare& share, std::string& out) {
    std::string line;
    for (;;) {
      if (const Body got = readLine(kMaxChunkLine, line); got != Body::Complete) return got;
      std::size_t size = 0;
      const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
      if (ec == std::errc::result_out_of_range || (ec == std::errc() && size > limit))
        return Body::TooLarge;
      if (ec != std::errc()) return Body::Malformed;
      if (size == 0) break;
      if (size > limit - out.size()) return Body::TooLarge;
      if (!share.growTo(out.size() + size)) return Body::Busy;
      if (const Body got = readBody(size, out); got != Body::Complete) return got;
      if (const Body got = readLine(kMaxChunkLine, line); got != Body::Complete) return got;
      if (line != "\r\n") return Body::Malformed;
    }
    for (std::size_t lines = 0; lines <= HttpServer::kMaxHeaderLines; ++lines) {
      if (const Body got = readLine(HttpServer::kMaxHeadBytes, line); got != Body::Complete)
        return got;
      if (line == "\r\n") return Body::Complete;
    }
    return Body::Malformed;
  }

  // Ends the exchange without a reply: the client sees the connection close.
  void abandon() {
    abandoned_ = true;
    ::shutdown(fd_, SHUT_RDWR);
  }
  bool abandoned() const { return abandoned_; }
  // The connection closes once the reply is out: what follows the request cannot be read as
  // the next one (a body left unread, a framing not understood).
  void closeAfterReply() { closeAfterReply_ = true; }
  bool closesAfterReply() const { return closeAfterReply_; }

  // A head past the bounds or its deadline is answered here, as cpp-httplib never got to read
  // it.
  void refuseHead() {
    const std::string reply =
        std::string("HTTP/1.1 ") +
        (headTimedOut() ? "408 Request Timeout" : "431 Request Header Fields Too Large") +
        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (!place_.shed() && waitFor(POLLOUT, writeTimeout_)) {
      [[maybe_unused]] const auto sent = ::send(fd_, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    closeAfterReply_ = true;
  }

  void close() {
    if (closeAfterReply_ && !abandoned_ && !place_.shed()) {
      // A client still sending what the server refused would see a reset wipe out the reply
      // before reading it: the sending side closes first, and a bounded rest is read away.
      ::shutdown(fd_, SHUT_WR);
      std::size_t drained = 0;
      const auto until = std::chrono::steady_clock::now() + kLingerTime;
      while (drained < kLingerBytes && std::chrono::steady_clock::now() < until &&
             waitFor(POLLIN, kLingerTime)) {
        const ssize_t got = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
        if (got <= 0) break;
        drained += static_cast<std::size_t>(got);
      }
    }
    ::shutdown(fd_, SHUT_RDWR);
    place_.leave();
    ::close(fd_);
  }

 private:
  static constexpr std::size_t kMaxChunkLine = 1024;
  static constexpr std::size_t kLingerBytes = 1024 * 1024;
  static constexpr auto kLingerTime = std::chrono::milliseconds(500);

  static void describe(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                sizeof text);
    else if (address.ss_family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                sizeof text);
    ip = text;
    port = portOf(address);
  }

  bool waitFor(short events, std::chrono::milliseconds timeout) const {
    pollfd watched{fd_, events, 0};
    int ready;
    do {
      ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

  // Reads into the empty buffer: > 0 bytes, 0 at the end of the stream, < 0 on an error, when
  // the client stayed silent for the read time-out, or past the deadline of what is being read.
  ssize_t fill() {
    start_ = end_ = 0;
    auto wait = readTimeout_;
    if (deadline_) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - SteadyClock::now());
      if (left.count() <= 0) {
        timedOut_ = true;
        return -1;
      }
      wait = std::min(wait, left);
    }
    if (!waitFor(POLLIN, wait)) {
      timedOut_ = deadline_ && SteadyClock::now() >= *deadline_;
      return -1;
    }
    ssize_t got;
    do {
      got = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got > 0) end_ = static_cast<std::size_t>(got);
    return got;
  }

  // How many of the next `n` buffered bytes belong to the head; marks it too large past the
  // bounds.
  std::size_t countHead(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buffer_[start_ + i];
      if (++headBytes_ > HttpServer::kMaxHeadBytes) {
        headTooLarge_ = true;
        return 0;
      }
      if (c == '\r') continue;
      if (c != '\n') {
        ++lineBytes_;
        continue;
      }
      const bool blank = lineBytes_ == 0;
      lineBytes_ = 0;
      // The request line, the headers and the blank line that ends them.
      if (++headLines_ > HttpServer::kMaxHeaderLines + 2) {
        headTooLarge_ = true;
        return 0;
      }
      if (blank && headLines_ > 1) {
        inHead_ = false;
        return i + 1;
      }
    }
    return n;
  }

  // The next line with its line end, at most `limit` bytes.
  Body readLine(std::size_t limit, std::string& line) {
    line.clear();
    for (;;) {
      if (start_ == end_ && fill() <= 0) return Body::Incomplete;
      const char c = buffer_[start_++];
      line.push_back(c);
      if (c == '\n') return Body::Complete;
      if (line.size() >= limit) return Body::Malformed;
    }
  }

  const int fd_;
  const std::chrono::milliseconds readTimeout_;
  const std::chrono::milliseconds writeTimeout_;
  const HttpServer::Deadlines deadlines_;
  ConnectionRoster::Place place_;
  std::optional<SteadyClock::time_point> deadline_;
  bool timedOut_ = false;
  bool firstRequest_ = true;
  std::array<char, 16 * 1024> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool inHead_ = false;
  std::size_t headBytes_ = 0;
  std::size_t headLines_ = 0;
  std::size_t lineBytes_ = 0;
  bool headTooLarge_ = false;
  bool abandoned_ = false;
  bool closeAfterReply_ = false;
};

// cpp-httplib hands a handler the parsed request but not its stream; the handler runs on the
// thread that serves the connection, which finds it here.
thread_local HttpConnection* servedConnection = nullptr;
// Set while cpp-httplib's job for an accepted socket runs to close it at once: the service
// holds as many connections as it may.
thread_local bool refusingConnection = false;
// When the connection the thread is about to serve was accepted: threads may start out of order.
thread_local SteadyClock::time_point connectionAccepted;

// Whether the request's Content-Length is past HttpServer::kMaxBodyBytes.
bool announcesTooMuch(const httplib::Request& request) {
  const std::string text = request.get_header_value("Content-Length");
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  return ec == std::errc::result_out_of_range ||
         (ec == std::errc() && length > HttpServer::kMaxBodyBytes);
}

// Answers `status` with the reason and closes the connection after it: the request is not
// handled, and what follows it is not read as the next one.
void refuse(httplib::Response& response, HttpConnection& connection, int status,
            const char* reason) {
  response.status = status;
  response.set_content(reason, "text/plain; charset=utf-8");
  connection.closeAfterReply();
}

// Whether a body of the request's Content-Length would find room beside the bodies in flight
// now (a request without one would).
bool findsRoom(const httplib::Request& request) {
  const std::string text = request.get_header_value("Content-Length");
  std::size_t length = 0;
  std::from_chars(text.data(), text.data() + text.size(), length);
  return length <= HttpServer::kUncountedBodyBytes ||
         bodyBytesCounted.load() + length <= HttpServer::kMaxBodyBytesInFlight;
}

constexpr const char* kNoRoomReason = "too many request bodies are on their way in; try again";

// Reads the request's body into `view`, counted by `share`, and decodes its form. False when the
// request is not to be handled: refused, with `response` set, or dropped when its body never
// came whole (what came may be any part of what the client meant).
bool takeBody(const httplib::Request& request, HttpConnection& connection,
              httplib::Response& response, BodyShare& share, HttpRequestView& view) {
  using Body = HttpConnection::Body;
  const std::string coding = request.get_header_value("Content-Encoding");
  if (!coding.empty() && !sameName(coding, "identity")) {
    refuse(response, connection, 415, "request bodies are taken without a content coding");
    return false;
  }
  connection.beginBody();
  Body got = Body::Complete;
  if (request.has_header("Transfer-Encoding")) {
    // A length beside the chunks would frame the body two ways.
    if (!sameName(request.get_header_value("Transfer-Encoding"), "chunked") ||
        request.has_header("Content-Length")) {
      refuse(response, connection, 501, "the one transfer coding taken is chunked, alone");
      return false;
    }
    got = connection.readChunkedBody(HttpServer::kMaxBodyBytes, share, view.body);
  } else if (request.has_header("Content-Length")) {
    if (announcesTooMuch(request)) {
      refuse(response, connection, 413, "the body is too large");
      return false;
    }
    const std::string text = request.get_header_value("Content-Length");
    std::size_t length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec != std::errc() || end != text.data() + text.size() ||
        request.get_header_value_count("Content-Length") != 1) {
      refuse(response, connection, 400, "the Content-Length is not one number");
      return false;
    }
    if (!share.growTo(length)) {
      refuse(response, connection, 503, kNoRoomReason);
      return false;
    }
    // Pages a client announces but never sends stay untouched, so reserving costs no memory.
    view.body.reserve(length);
    got = connection.readBody(length, view.body);
  }
  switch (got) {
    case Body::Complete:
      break;
    case Body::TooLarge:
      refuse(response, connection, 413, "the body is too large");
      return false;
    case Body::Malformed:
      refuse(response, connection, 400, "the chunks are malformed");
      return false;
    case Body::TimedOut:
      refuse(response, connection, 408, "the body did not come whole in time");
      return false;
    case Body::Busy:
      refuse(response, connection, 503, kNoRoomReason);
      return false;
    case Body::Incomplete:
      connection.abandon();
      return false;
  }
  const std::string contentType = view.header("Content-Type");
  const std::string mediaType = platform::parseContentType(contentType).mediaType;
  if (mediaType == "multipart/form-data") {
    const auto boundary = HttpForm::multipartBoundary(contentType);
    auto form = boundary ? HttpForm::decodeMultipart(view.body, *boundary) : std::nullopt;
    if (!form) {
      refuse(response, connection, 400, "the multipart body is cut short or malformed");
      return false;
    }
    view.form = std::move(form->fields);
    view.files = std::move(form->files);
    view.body = std::string();
  } else if (mediaType == "application/x-www-form-urlencoded") {
    auto fields = HttpForm::decodeUrlEncoded(view.body);
    if (!fields) {
      refuse(response, connection, 413, "the form has too many fields");
      return false;
    }
    view.form = std::move(*fields);
  }
  return true;
}

// cpp-httplib's server, its connections read through HttpConnection and kept on the roster.
class BoundedHttpServer final : public httplib::Server {
 public:
  BoundedHttpServer(const HttpServer::Deadlines& deadlines, ConnectionRoster& roster)
      : deadlines_(deadlines), roster_(roster) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    if (refusingConnection) {
      ::close(sock);
      return false;
    }
    HttpConnection connection(sock,
                              std::chrono::duration_cast<std::chrono::milliseconds>(
                                  realSeconds(deadlines_.silenceSeconds)),
                              std::chrono::seconds(write_timeout_sec_), deadlines_,
                              roster_.enter(sock, connectionAccepted));
    servedConnection = &connection;
    bool ok = true;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
      if (svr_sock_ == INVALID_SOCKET || !connection.awaitRequest()) break;
      connection.beginRequest();
      bool closed = false;
      ok = process_request(connection, left == 1, closed, nullptr);
      if (connection.headTooLarge() || connection.headTimedOut()) {
        connection.refuseHead();
        break;
      }
      if (!ok || closed || connection.abandoned() || connection.closesAfterReply()) break;
    }
    servedConnection = nullptr;
    connection.close();
    return ok;
  }

  const HttpServer::Deadlines deadlines_;
  ConnectionRoster& roster_;
};

// cpp-httplib serves each connection on one thread for as long as the client keeps it alive.
// This queue gives every connection it admits a thread at once, an idle one or a new one, and a
// thread left without a connection for HttpServer::kThreadIdleTime ends. Past the policy's cap
// the connection waiting longest on its client makes room, else the new one is closed at once.
class ConnectionThreads final : public httplib::TaskQueue {
 public:
  ConnectionThreads(AcceptPolicy policy, ConnectionRoster& roster)
      : policy_(std::move(policy)), roster_(roster) {}
  ~ConnectionThreads() override { shutdown(); }

  void enqueue(std::function<void()> job) override {
    {
      std::lock_guard lock(mutex_);
      if (policy_.admits(open_, roster_, AcceptPolicy::kShedPatience)) {
        ++open_;
        jobs_.push_back([job = std::move(job), accepted = SteadyClock::now()] {
          connectionAccepted = accepted;
          job();
        });
        if (jobs_.size() > idle_) {
          auto self = threads_.emplace(threads_.end());
          // The new thread takes the lock first thing, so `self` is set before it looks.
          *self = std::thread([this, self] {
            pthread_setname_np(pthread_self(), HttpServer::kThreadName);
            work(self);
          });
        } else {
          ready_.notify_one();
        }
        return;
      }
    }
    refusingConnection = true;
    job();
    refusingConnection = false;
  }

  // Runs what is queued, then ends every thread. Called by the accept loop once it has ended,
  // so nothing is queued any more.
  void shutdown() override {
    std::list<std::thread> all;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      all.splice(all.end(), threads_);
      all.splice(all.end(), ended_);
    }
    ready_.notify_all();
    for (auto& thread : all)
      if (thread.joinable()) thread.join();
  }

 private:
  void work(std::list<std::thread>::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      ready_.wait_for(lock, HttpServer::kThreadIdleTime,
                      [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) break;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      --open_;
    }
    if (stopping_) return;
    // Each thread that ends joins the one that ended before it, so that at most one is left
    // unjoined, holding its stack, until the next ends or the server stops.
    std::list<std::thread> previous;
    previous.swap(ended_);
    ended_.splice(ended_.end(), threads_, self);
    lock.unlock();
    for (auto& thread : previous) thread.join();
  }

  AcceptPolicy policy_;
  ConnectionRoster& roster_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> threads_;
  std::list<std::thread> ended_;
  std::size_t idle_ = 0;
  std::size_t open_ = 0;
  bool stopping_ = false;
};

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

HttpReply HttpReply::unavailable() {
  auto reply = text("the server is short of resources for a moment; try again", 503);
  reply.headers.emplace_back("Retry-After", "1");
  return reply;
}

struct HttpServer::Exchange {
  const httplib::Request& request;
  httplib::Response& response;
  HttpConnection& connection;
  bool hasBody;  // a method that may carry one
};

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() { stop(); }

bool HttpServer::start(std::uint16_t port, std::string* error) {
  if (thread_.joinable()) {
    if (error) *error = "the server already runs";
    return false;
  }
  server_ = std::make_unique<BoundedHttpServer>(deadlines_, roster_);
  // cpp-httplib takes ownership of the queue it is given.
  server_->new_task_queue = [this] {
    return new ConnectionThreads(AcceptPolicy(kMaxConnections, "HttpServer"), roster_);
  };
  server_->set_keep_alive_max_count(kKeepAliveRequests);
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
  // The server reads bodies itself (HttpConnection): a handler that takes a content reader
  // keeps cpp-httplib from reading them first.
  auto plain = [this](const httplib::Request& request, httplib::Response& response) {
    Exchange exchange{request, response, *servedConnection, false};
    handle(exchange);
  };
  auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader&) {
    Exchange exchange{request, response, *servedConnection, true};
    handle(exchange);
  };
  // A client that waits for "100 Continue" before sending a body too large learns at once.
  server_->set_expect_100_continue_handler(
      [](const httplib::Request& request, httplib::Response& response) {
        if (announcesTooMuch(request)) {
          refuse(response, *servedConnection, 413, "the body is too large");
          return 413;
        }
        if (!findsRoom(request)) {
          refuse(response, *servedConnection, 503, kNoRoomReason);
          return 503;
        }
        return 100;
      });
  // cpp-httplib offers to keep the connection alive unless told the request closes it.
  server_->set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
    if (!servedConnection || !servedConnection->closesAfterReply()) return;
    response.headers.erase("Keep-Alive");
    if (!response.has_header("Connection")) response.set_header("Connection", "close");
  });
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

std::size_t HttpServer::bodyBytesInFlight() { return bodyBytesCounted.load(); }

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

bool HttpServer::misbehave(Exchange& exchange, double delaySeconds, bool dropConnection) {
  if ((delaySeconds > 0 && !sleep(delaySeconds)) || dropConnection) {
    exchange.connection.abandon();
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
  auto& response = exchange.response;
  // Given back once the request's bytes are gone, after the view below.
  BodyShare share;
  HttpRequestView view;
  view.method = request.method;
  view.path = request.path;
  for (const auto& [name, value] : request.headers) view.headers.emplace_back(name, value);
  view.host = view.header("Host");
  if (!isPlainHost(view.host)) view.host = authority();
  if (auto mark = request.target.find('?'); mark != std::string::npos) {
    auto query = HttpForm::decodeUrlEncoded(std::string_view(request.target).substr(mark + 1));
    if (!query) return refuse(response, exchange.connection, 400, "the query has too many fields");
    view.query = std::move(*query);
  }
  if (exchange.hasBody && !takeBody(request, exchange.connection, response, share, view)) return;
  exchange.connection.working();
  {
    auto logged = forLog(view);
    const std::size_t bytes = loggedBytes(logged);
    std::lock_guard lock(mutex_);
    log_.add(std::move(logged), bytes);
  }

  std::optional<HttpReply> reply;
  if (auto hook = takeHook(view.path)) {
    if (!misbehave(exchange, hook->delaySeconds, hook->dropConnection)) return;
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
  if (!misbehave(exchange, reply->delaySeconds, reply->dropConnection)) return;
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
