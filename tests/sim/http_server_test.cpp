#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/Text.h"
#include "sim/HttpServer.h"
#include "tests/sim/raw_peer.h"

using sim::HttpReply;
using sim::HttpRequestView;
using sim::HttpServer;

namespace {

using rawpeer::connectRaw;
using rawpeer::keptReply;
using rawpeer::replyWithin;
using rawpeer::sendAllRaw;
using rawpeer::Timed;
using rawpeer::timedExchange;
using Pairs = std::vector<std::pair<std::string, std::string>>;

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.start(0, &error)) << error;
    ASSERT_NE(server_.port(), 0);
    client_ = std::make_unique<httplib::Client>(server_.baseUrl());
    client_->set_read_timeout(5);
  }

  HttpServer server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(HttpServerTest, RoutesByMethodAndExactPathOrPrefixThenFallsBack) {
  server_.route("GET", "/a", [](const HttpRequestView&) { return HttpReply::text("get a"); });
  server_.route("POST", "/a", [](const HttpRequestView&) { return HttpReply::text("post a"); });
  server_.route(HttpServer::kAnyMethod, "/any",
                [](const HttpRequestView& r) { return HttpReply::text(r.method); });
  server_.route("GET", "/boom", [](const HttpRequestView&) -> HttpReply {
    throw std::runtime_error("broken handler");
  });

  struct Case {
    std::string method, path;
    int status;
    std::string body;
  };
  auto check = [&](const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.method + " " + c.path);
      httplib::Result result = c.method == "GET"      ? client_->Get(c.path.c_str())
                               : c.method == "POST"   ? client_->Post(c.path.c_str())
                               : c.method == "PUT"    ? client_->Put(c.path.c_str())
                               : c.method == "DELETE" ? client_->Delete(c.path.c_str())
                                                      : client_->Head(c.path.c_str());
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, c.status);
      if (!c.body.empty()) {
        EXPECT_EQ(result->body, c.body);
      }
    }
  };
  check({
      {"GET", "/a", 200, "get a"},
      {"POST", "/a", 200, "post a"},
      {"PUT", "/a", 404, ""},
      {"GET", "/a/", 404, ""},
      {"HEAD", "/a", 200, ""},
      {"DELETE", "/any", 200, "DELETE"},
      {"GET", "/any?x=1", 200, "GET"},
      {"GET", "/boom", 500, ""},
  });
  server_.route("GET", "/p/*", [](const HttpRequestView&) { return HttpReply::text("p"); });
  server_.route("GET", "/p/q/*", [](const HttpRequestView&) { return HttpReply::text("pq"); });
  server_.route(HttpServer::kAnyMethod, "/p/q/*",
                [](const HttpRequestView&) { return HttpReply::text("any pq"); });
  server_.route("GET", "/p/exact", [](const HttpRequestView&) { return HttpReply::text("exact"); });
  check({
      {"GET", "/p/x", 200, "p"},
      {"GET", "/p/q/y/z", 200, "pq"},
      {"POST", "/p/q/y", 200, "any pq"},
      {"GET", "/p/exact", 200, "exact"},
      {"HEAD", "/p/x", 200, ""},
      {"GET", "/p", 404, ""},
      {"POST", "/p/x", 404, ""},
  });
  server_.setFallback(
      [](const HttpRequestView& r) { return HttpReply::text("fallback " + r.path); });
  server_.route("GET", "/a", [](const HttpRequestView&) { return HttpReply::text("get a again"); });
  check({{"GET", "/missing", 200, "fallback /missing"}, {"GET", "/a", 200, "get a again"}});
}

TEST_F(HttpServerTest, TheRequestViewKeepsQueryFormAndFilesApart) {
  httplib::Headers headers{{"X-Token", "t"}};
  ASSERT_TRUE(client_->Post("/v?x=1&y=%E4%B8%AD", headers, "a=1&b=%E4%B8%AD+%2B&a=2",
                            "application/x-www-form-urlencoded"));
  httplib::MultipartFormDataItems items{
      {"command", "Upload", "", ""},
      {"uploadFile", std::string("\0\xff", 2), "a.png", "image/png"},
      {"nick", "玩家", "", ""},
      {"uploadFile", "x", "2026-03-10 10:00:00", "application/octet-stream"},
  };
  ASSERT_TRUE(client_->Post("/m", items));

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/v");
  EXPECT_EQ(seen[0].query, (Pairs{{"x", "1"}, {"y", "中"}}));
  EXPECT_EQ(seen[0].form, (Pairs{{"a", "1"}, {"b", "中 +"}, {"a", "2"}}));
  EXPECT_EQ(seen[0].body, "a=1&b=%E4%B8%AD+%2B&a=2");
  EXPECT_EQ(seen[0].header("x-token"), "t");
  EXPECT_EQ(seen[0].param("a"), "1");
  EXPECT_EQ(seen[0].param("x"), "1");
  EXPECT_EQ(seen[0].param("z"), std::nullopt);

  EXPECT_EQ(seen[1].form, (Pairs{{"command", "Upload"}, {"nick", "玩家"}}));
  ASSERT_EQ(seen[1].files.size(), 2u);
  EXPECT_EQ(seen[1].files[0].fieldName, "uploadFile");
  EXPECT_EQ(seen[1].files[0].fileName, "a.png");
  EXPECT_EQ(seen[1].files[0].contentType, "image/png");
  EXPECT_EQ(seen[1].files[0].bytes, std::string("\0\xff", 2));
  EXPECT_EQ(seen[1].files[1].fileName, "2026-03-10 10:00:00");
  EXPECT_EQ(seen[1].files[1].bytes, "x");

  EXPECT_EQ(server_.requestsTo("/m").size(), 1u);
  server_.clearRequests();
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(HttpServerTest, BigBodiesReachTheHandlerWholeAndTheLogAsAPrefix) {
  std::vector<std::size_t> handed;
  server_.route("POST", "/big", [&](const HttpRequestView& request) {
    handed.push_back(request.body.size());
    return HttpReply::text("ok");
  });
  const std::string big(3 * sim::kRequestLogBodyPrefix, 'x');
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client_->Post("/big", big, "application/octet-stream"));
    ASSERT_TRUE(client_->Post("/big", "f=" + big, "application/x-www-form-urlencoded"));
  }
  const std::size_t whole = big.size();
  EXPECT_EQ(handed,
            (std::vector<std::size_t>{whole, whole + 2, whole, whole + 2, whole, whole + 2}))
      << "handlers see every byte";

  auto logged = server_.requests();
  ASSERT_EQ(logged.size(), 6u);
  for (const auto& request : logged) {
    std::size_t kept = request.body.size();
    for (const auto& [name, value] : request.form) kept += name.size() + value.size();
    EXPECT_LE(kept, sim::kRequestLogBodyPrefix);
  }
  EXPECT_EQ(logged[0].body, big.substr(0, sim::kRequestLogBodyPrefix));
  EXPECT_EQ(logged[1].form.at(0).second.size(), sim::kRequestLogBodyPrefix - 1);
}

// What a client sending raw bytes gets back.
struct RawOutcome {
  int status = 0;       // of the reply; 0 when the connection closed without one, -1 when it
                        // stayed open and silent
  bool sentAll = true;  // the server read all the client sent
};

// Sends `request`, then `floodBytes` more of header lines (and the blank line if the server
// took them all), then closes the sending side when asked, and reads the reply.
RawOutcome exchangeRaw(std::uint16_t port, const std::string& request, std::size_t floodBytes,
                       bool halfClose) {
  RawOutcome outcome;
  const int fd = connectRaw(port);
  if (fd < 0) return outcome;
  outcome.sentAll = sendAllRaw(fd, request);
  if (floodBytes > 0) {
    std::string lines;
    while (lines.size() < 64 * 1024)
      lines += "X-Flood: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    for (std::size_t sent = 0; outcome.sentAll && sent < floodBytes; sent += lines.size())
      outcome.sentAll = sendAllRaw(fd, lines);
    if (outcome.sentAll) outcome.sentAll = sendAllRaw(fd, "\r\n");
  }
  if (halfClose) ::shutdown(fd, SHUT_WR);
  std::string reply;
  char buffer[4096];
  ssize_t got;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
    reply.append(buffer, static_cast<std::size_t>(got));
  const bool silent = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  ::close(fd);
  if (reply.rfind("HTTP/1.1 ", 0) == 0)
    outcome.status = std::atoi(reply.c_str() + 9);
  else if (silent)
    outcome.status = -1;
  return outcome;
}

TEST_F(HttpServerTest, IncompleteAndOversizedRequestsNeverReachTheHandler) {
  std::atomic<int> handled{0};
  server_.route(HttpServer::kAnyMethod, "/cmd", [&](const HttpRequestView&) {
    ++handled;
    return HttpReply::text("ran");
  });
  auto post = [](const std::string& type, std::size_t length, const std::string& extra = "") {
    return "POST /cmd HTTP/1.1\r\nHost: x\r\nContent-Type: " + type + "\r\n" + extra +
           "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  };
  const std::string form = "application/x-www-form-urlencoded";
  const std::string multipart = "multipart/form-data; boundary=b0undary";
  const std::string cutParts =
      "--b0undary\r\nContent-Disposition: form-data; name=\"command\"\r\n\r\nBindMobile\r\n"
      "--b0undary\r\nContent-Disposition: form-data; name=\"mobile\"\r\n\r\n1390013";
  std::string manyFields;
  for (std::size_t i = 0; i <= sim::HttpForm::kMaxFields; ++i) manyFields += "a=1&";

  // The statuses a case may end with: 0 when the connection closes without a reply.
  struct Case {
    std::string name, request;
    std::vector<int> statuses;
    bool halfClose = false;
    std::size_t floodBytes = 0;
  };
  const std::string tooLong = post(form, std::size_t{1} << 30);
  const std::string bigChunk =
      "POST /cmd HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2000000\r\n";
  const std::vector<Case> cases{
      {"a body shorter than its length, the client's side closed",
       post(form, 100) + "command=BindMobile&mobile=139",
       {0},
       true},
      {"a multipart body cut in a part, the client's side closed",
       post(multipart, cutParts.size() + 200) + cutParts,
       {0},
       true},
      {"a multipart body cut in a part, its length as sent",
       post(multipart, cutParts.size()) + cutParts,
       {400}},
      {"a length over the limit, answered before the body comes", tooLong + "command=", {413}},
      {"a length over the limit, the client waiting to be asked for the body",
       post(form, std::size_t{1} << 30, "Expect: 100-continue\r\n"),
       {413}},
      {"a chunk over the limit", bigChunk + "command=", {413}},
      {"a form of too many fields", post(form, manyFields.size()) + manyFields, {413}},
      // The server closes while the client still sends, which may wipe out the reply.
      {"a flood of header lines", "GET /cmd HTTP/1.1\r\nHost: x\r\n", {431, 0}, false, 32 << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawOutcome outcome = exchangeRaw(server_.port(), c.request, c.floodBytes, c.halfClose);
    EXPECT_THAT(c.statuses, testing::Contains(outcome.status));
    if (c.floodBytes > 0) {
      EXPECT_FALSE(outcome.sentAll) << "the server read the whole flood";
    }
    EXPECT_EQ(handled, 0);
  }
  EXPECT_EQ(server_.requestCount(), 0u);

  auto whole = client_->Post("/cmd", "command=BindMobile", form.c_str());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body, "ran");
}

// A request head of `lines` header lines (Host first) and `bytes` bytes in all, blank line
// included; shorter than `bytes` cannot be, so 0 takes it as short as it comes. Padding is
// spread over the lines, each under cpp-httplib's own bound of 8 KiB a line.
std::string headOf(std::size_t lines, std::size_t bytes, const std::string& firstLine,
                   const std::string& fields = "") {
  std::vector<std::string> headers{"Host: x"};
  for (const auto& field : platform::split(fields, "\r\n"))
    if (!field.empty()) headers.push_back(field);
  while (headers.size() < lines) headers.push_back("X-" + std::to_string(headers.size()) + ": v");
  std::size_t size = firstLine.size() + 2 + 2;
  for (const auto& header : headers) size += header.size() + 2;
  for (std::size_t i = headers.size() - 1; size < bytes; i = i == 1 ? headers.size() - 1 : i - 1) {
    const std::size_t pad = std::min<std::size_t>(bytes - size, 7000 - headers[i].size());
    headers[i] += std::string(pad, 'p');
    size += pad;
  }
  std::string head = firstLine + "\r\n";
  for (const auto& header : headers) head += header + "\r\n";
  return head + "\r\n";
}

// Each bound of a request at the bound and one past it, in each form the input takes: header
// lines and header bytes, each content coding, each framing of a body, a body by its length and
// in chunks. At the bound the handler answers; past it the refusal's status, unhandled.
TEST_F(HttpServerTest, EachBoundOfARequestHoldsAtItsEdgeInEveryForm) {
  std::atomic<int> handled{0};
  server_.route(HttpServer::kAnyMethod, "/cmd", [&](const HttpRequestView&) {
    ++handled;
    return HttpReply::text("ran");
  });
  const std::string get = "GET /cmd HTTP/1.1";
  const std::string post = "POST /cmd HTTP/1.1";
  const std::size_t cap = HttpServer::kMaxBodyBytes;
  auto withLength = [&](std::size_t length, const std::string& fields = "") {
    return headOf(0, 0, post,
                  "Content-Type: application/octet-stream\r\n" + fields +
                      "Content-Length: " + std::to_string(length));
  };
  auto chunked = [&](std::size_t size, const std::string& fields = "") {
    std::string head = headOf(0, 0, post, "Transfer-Encoding: chunked\r\n" + fields);
    char line[32];
    std::snprintf(line, sizeof line, "%zx\r\n", size);
    return head + line;
  };
  auto chunkEnd = std::string("\r\n0\r\n\r\n");
  auto nextChunk = [](std::size_t size) {
    char line[32];
    std::snprintf(line, sizeof line, "\r\n%zx\r\n", size);
    return std::string(line);
  };
  const std::string half(cap / 2, 'b');
  struct Case {
    std::string name;
    std::string request;
    int status;
  };
  const std::vector<Case> cases{
      {"100 header lines", headOf(HttpServer::kMaxHeaderLines, 0, get), 200},
      {"101 header lines, each short", headOf(HttpServer::kMaxHeaderLines + 1, 0, get), 431},
      {"a head of 64 KiB", headOf(12, HttpServer::kMaxHeadBytes, get), 200},
      {"a head of 64 KiB and a byte", headOf(12, HttpServer::kMaxHeadBytes + 1, get), 431},
      {"a body of identity coding", withLength(2, "Content-Encoding: identity\r\n") + "ab", 200},
      {"a gzip body", withLength(2, "Content-Encoding: gzip\r\n") + "ab", 415},
      {"a deflate body", withLength(2, "Content-Encoding: deflate\r\n") + "ab", 415},
      {"a br body", withLength(2, "Content-Encoding: br\r\n") + "ab", 415},
      {"a compress body", withLength(2, "Content-Encoding: compress\r\n") + "ab", 415},
      {"chunks alone", chunked(2) + "ab" + chunkEnd, 200},
      {"chunks beside a Content-Length", chunked(2, "Content-Length: 7\r\n") + "ab" + chunkEnd,
       501},
      {"a transfer coding other than chunked",
       headOf(0, 0, post, "Transfer-Encoding: gzip\r\n") + "ab", 501},
      {"a body of 16 MiB", withLength(cap) + std::string(cap, 'b'), 200},
      {"a body of 16 MiB and a byte, announced", withLength(cap + 1), 413},
      {"a chunk of 16 MiB", chunked(cap) + std::string(cap, 'b') + chunkEnd, 200},
      {"a chunk of 16 MiB and a byte, announced", chunked(cap + 1), 413},
      {"two chunks of 8 MiB", chunked(cap / 2) + half + nextChunk(cap / 2) + half + chunkEnd, 200},
      {"chunks of 8 MiB and 8 MiB and a byte, announced",
       chunked(cap / 2) + half + nextChunk(cap / 2 + 1), 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = handled;
    EXPECT_EQ(exchangeRaw(server_.port(), c.request, 0, true).status, c.status);
    EXPECT_EQ(handled - before, c.status == 200 ? 1 : 0);
  }
}

// Bodies past the uncounted size count against one total for the whole process: a body that
// fits beside those in flight is read, one past the total is refused with 503 before any of it
// is read, whatever its framing; a small one never counts.
TEST_F(HttpServerTest, BodiesInFlightStopAtTheirTotalWith503) {
  server_.route("POST", "/cmd", [](const HttpRequestView&) { return HttpReply::text("ran"); });
  const std::size_t biggest = HttpServer::kMaxBodyBytes;
  static_assert(2 * HttpServer::kMaxBodyBytes == HttpServer::kMaxBodyBytesInFlight);
  auto announce = [&](std::size_t length, const std::string& fields = "") {
    const int fd = connectRaw(server_.port());
    EXPECT_TRUE(sendAllRaw(fd, "POST /cmd HTTP/1.1\r\nHost: x\r\n" + fields +
                                   "Content-Length: " + std::to_string(length) + "\r\n\r\n"));
    return fd;
  };
  auto counted = [](std::size_t bytes) {
    for (int i = 0; i < rawpeer::kHangGuardMs / 10 && HttpServer::bodyBytesInFlight() != bytes; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return HttpServer::bodyBytesInFlight();
  };
  // Two of the biggest bodies, their bytes still to come, take the whole total.
  const int first = announce(biggest);
  ASSERT_EQ(counted(biggest), biggest);
  const int second = announce(biggest);
  ASSERT_EQ(counted(2 * biggest), HttpServer::kMaxBodyBytesInFlight);

  struct Case {
    std::string name;
    std::size_t length;
    std::string fields;
    int status;
  };
  const std::vector<Case> cases{
      {"one byte past the uncounted size", HttpServer::kUncountedBodyBytes + 1, "", 503},
      {"asking to go on first", 1 << 20, "Expect: 100-continue\r\n", 503},
      {"the uncounted size", HttpServer::kUncountedBodyBytes, "", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = announce(c.length, c.fields);
    // A refusal comes without the body; a body taken is answered once its bytes came, and a
    // refusal before them would be read in its stead.
    if (c.status != 503) {
      EXPECT_TRUE(sendAllRaw(fd, std::string(c.length, 'b')));
    }
    EXPECT_EQ(replyWithin(fd, rawpeer::kHangGuardMs), c.status);
    ::close(fd);
  }
  const int chunks = connectRaw(server_.port());
  ASSERT_TRUE(sendAllRaw(chunks,
                         "POST /cmd HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked"
                         "\r\n\r\n10001\r\n"));
  EXPECT_EQ(replyWithin(chunks, rawpeer::kHangGuardMs), 503) << "a chunk that passes the total";
  ::close(chunks);

  // One gone: the next of the biggest size fits exactly.
  ::close(first);
  ASSERT_EQ(counted(biggest), biggest);
  const int third = announce(biggest);
  ASSERT_EQ(counted(2 * biggest), HttpServer::kMaxBodyBytesInFlight);
  ASSERT_TRUE(sendAllRaw(third, std::string(biggest, 'b')));
  EXPECT_EQ(replyWithin(third, rawpeer::kHangGuardMs), 200);
  ::close(third);
  ::close(second);
  EXPECT_EQ(counted(0), 0u);
}

// A client has its deadlines, whatever its pace: for the first byte of a request, for the whole
// head and for the whole body. Past one the connection closes (unanswered when nothing came, 408
// for a request begun), never before it, while the client still sends; within them the request
// is answered. Those within have a second to spare on a server of their own, so that a busy
// machine running the client late does not take them past one; the server's own lateness only
// moves its deadlines on.
TEST(HttpServerDeadlines, EachPartOfARequestHasItsDeadline) {
  // Only a deadline ends a connection here.
  HttpServer tight, roomy;
  tight.setDeadlines(
      {.idleSeconds = 0.4, .headSeconds = 0.6, .bodySeconds = 0.8, .silenceSeconds = 60});
  roomy.setDeadlines(
      {.idleSeconds = 1.5, .headSeconds = 2.2, .bodySeconds = 1, .silenceSeconds = 60});
  for (HttpServer* server : {&tight, &roomy}) {
    ASSERT_TRUE(server->start(0));
    server->route(HttpServer::kAnyMethod, "/cmd",
                  [](const HttpRequestView&) { return HttpReply::text("ran"); });
  }
  using rawpeer::then;
  using rawpeer::trickle;
  const std::string get = "GET /cmd HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string post = "POST /cmd HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n";
  struct Case {
    std::string name;
    const HttpServer& server;
    rawpeer::Pieces pieces;
    int status;
    double deadline;  // when the refusal comes at the earliest, in seconds; 0 for an answer
  };
  const std::vector<Case> cases{
      {"no byte by the idle deadline", tight, {}, 0, 0.4},
      {"the head still coming at its deadline", tight,
       then({{0, "GET /cmd HTTP/1.1\r\nX-Slow: "}}, trickle(150)), 408, 0.6},
      {"the body still coming at its deadline", tight,
       then({{0, post + "Content-Length: 100\r\n\r\n"}}, trickle(150)), 408, 0.8},
      {"the first byte within the idle deadline", roomy, {{250, get}}, 200, 0},
      {"the head whole within its deadline",
       roomy,
       {{0, "GET /cmd HTTP/1.1\r\n"}, {350, "Host: x\r\n\r\n"}},
       200,
       0},
      // Whole 1.2 s after the request began, 0.2 s after its head: the body's deadline runs
      // from the end of the head.
      {"the body whole within its deadline",
       roomy,
       {{0, post}, {1000, "Content-Length: 4\r\n\r\nab"}, {1200, "cd"}},
       200,
       0},
  };
  // Side by side, each on a connection of its own.
  std::vector<std::future<Timed>> timings;
  for (const auto& c : cases)
    timings.push_back(
        std::async(std::launch::async, [&] { return timedExchange(c.server.port(), c.pieces); }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Timed timed = timings[i].get();
    EXPECT_EQ(timed.status, c.status) << "-1: neither answered nor closed";
    if (c.deadline > 0) {
      EXPECT_GE(timed.seconds, c.deadline - 0.05);
    }
  }
}

// On a connection kept alive, each request is counted and timed afresh: its head from its own
// first byte, against the bounds of one head, and its body from the end of its own head, by the
// body's deadline, which is longer than the head's. Heads at the bound one after another are
// each taken, and a body slower than a head may be is read.
TEST(HttpServerDeadlines, EachRequestOnAKeptConnectionIsBoundedOnItsOwn) {
  HttpServer server;
  // Generous where the client keeps to them, as a busy machine may read it late.
  server.setDeadlines({.idleSeconds = 10, .headSeconds = 1, .bodySeconds = 30});
  ASSERT_TRUE(server.start(0));
  std::atomic<int> handled{0};
  server.route(HttpServer::kAnyMethod, "/cmd", [&](const HttpRequestView&) {
    ++handled;
    return HttpReply::text("ran");
  });
  const std::string get = "GET /cmd HTTP/1.1";
  struct Step {
    std::string name;
    std::vector<std::string> pieces;  // sent with a pause between them
    double pause;
  };
  const std::vector<Step> steps{
      {"a body slower than a head may be",
       {"POST /cmd HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nab",
        "cd"},
       2.5},
      {"a head of 64 KiB", {headOf(12, HttpServer::kMaxHeadBytes, get)}, 0},
      {"another head of 64 KiB", {headOf(12, HttpServer::kMaxHeadBytes, get)}, 0},
      {"a head of 100 header lines", {headOf(HttpServer::kMaxHeaderLines, 0, get)}, 0},
      {"another head of 100 header lines", {headOf(HttpServer::kMaxHeaderLines, 0, get)}, 0},
  };
  const int fd = connectRaw(server.port());
  ASSERT_GE(fd, 0);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    for (std::size_t i = 0; i < step.pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::duration<double>(step.pause));
      ASSERT_TRUE(sendAllRaw(fd, step.pieces[i]));
    }
    ASSERT_EQ(keptReply(fd), 200);
  }
  ::close(fd);
  EXPECT_EQ(handled, int(steps.size()));
}

TEST_F(HttpServerTest, TheLogKeepsAPrefixOfTheHeaders) {
  std::size_t handedHeaders = 0;
  server_.route("GET", "/h", [&](const HttpRequestView& request) {
    handedHeaders = request.headers.size();
    return HttpReply::text("ok");
  });
  httplib::Headers headers;
  for (int i = 0; i < 80; ++i) headers.emplace("X-Big-" + std::to_string(i), std::string(500, 'v'));
  ASSERT_TRUE(client_->Get("/h", headers));
  EXPECT_GT(handedHeaders, 80u);
  auto logged = server_.requests();
  ASSERT_EQ(logged.size(), 1u);
  std::size_t kept = 0;
  for (const auto& [name, value] : logged[0].headers) kept += name.size() + value.size();
  EXPECT_LE(kept, sim::kRequestLogHeaderBytes);
  EXPECT_EQ(logged[0].header("X-Big-0"), std::string(500, 'v'));
}

TEST(RequestLogTest, KeepsTheNewestEntriesAndFindsThemByNumber) {
  sim::RequestLog<int> log(3);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(log.add(i), static_cast<std::size_t>(i));
  EXPECT_EQ(log.entries(), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(log.find(6), nullptr);
  ASSERT_NE(log.find(8), nullptr);
  EXPECT_EQ(*log.find(8), 8);
  EXPECT_EQ(log.find(10), nullptr);
  log.clear();
  EXPECT_EQ(log.find(9), nullptr);
  EXPECT_EQ(log.add(10), 10u);
  EXPECT_EQ(*log.find(10), 10);
  EXPECT_EQ(sim::RequestLog<int>().capacity(), sim::kRequestLogEntries);
}

TEST(RequestLogTest, KeepsOnlyTheNewestEntriesThatFitItsBytes) {
  sim::RequestLog<std::string> log(100, 10 * 1024);
  const std::string kib(1024, 'k');
  for (int i = 0; i < 30; ++i) log.add(std::to_string(i) + kib, 1024);
  EXPECT_LE(log.bytes(), 10u * 1024);
  EXPECT_GE(log.size(), 8u);
  EXPECT_EQ(log.back(), "29" + kib);
  EXPECT_EQ(log.entries().front(), std::to_string(30 - log.size()) + kib);
  // One entry bigger than the whole budget is kept alone, until the next one comes.
  log.add("big", 20 * 1024);
  EXPECT_EQ(log.entries(), std::vector<std::string>{"big"});
  log.add("small", 10);
  EXPECT_EQ(log.entries(), std::vector<std::string>{"small"});
  log.clear();
  EXPECT_EQ(log.bytes(), 0u);
}

TEST_F(HttpServerTest, AFloodOfBigRequestsLeavesTheLogWithinItsBytes) {
  server_.route("POST", "/big", [](const HttpRequestView&) { return HttpReply::text("ok"); });
  const std::string big(300 * 1000, 'x');
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(client_->Post("/big", "f=" + big, "application/x-www-form-urlencoded"));
  std::size_t kept = 0;
  for (const auto& request : server_.requests()) {
    kept += request.body.size();
    for (const auto& [name, value] : request.form) kept += name.size() + value.size();
  }
  EXPECT_LE(kept, sim::kRequestLogBytes);
  EXPECT_GE(server_.requestCount(), sim::kRequestLogBytes / (2 * sim::kRequestLogBodyPrefix) - 1);
}

TEST_F(HttpServerTest, HooksAnswerDelayOrDropAsAskedAndAreLogged) {
  server_.route("GET", "/r", [](const HttpRequestView&) { return HttpReply::text("route"); });

  sim::HttpHook twice;
  twice.reply = HttpReply{503, "application/json", {{"Retry-After", "1"}}, "{\"code\":1}"};
  twice.times = 2;
  server_.setHook("/r", twice);
  for (int i = 0; i < 2; ++i) {
    auto result = client_->Get("/r");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 503);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(result->get_header_value("Retry-After"), "1");
    EXPECT_EQ(result->body, "{\"code\":1}");
  }
  EXPECT_EQ(client_->Get("/r")->body, "route");

  server_.dropConnections("/r");
  EXPECT_FALSE(client_->Get("/r"));

  server_.delayReplies(HttpServer::kAnyPath, 0.2);
  auto start = std::chrono::steady_clock::now();
  auto late = client_->Get("/elsewhere");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 404);
  EXPECT_FALSE(client_->Get("/r"));

  server_.clearHooks();
  EXPECT_EQ(client_->Get("/r")->body, "route");
  EXPECT_EQ(server_.requestsTo("/r").size(), 6u);
}

TEST_F(HttpServerTest, ARouteCanDelayOrDropItsOwnReply) {
  server_.route("GET", "/late", [](const HttpRequestView&) {
    auto reply = HttpReply::text("late");
    reply.delaySeconds = 0.2;
    return reply;
  });
  server_.route("GET", "/gone", [](const HttpRequestView&) {
    auto reply = HttpReply::text("never seen");
    reply.dropConnection = true;
    return reply;
  });
  auto start = std::chrono::steady_clock::now();
  auto late = client_->Get("/late");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->body, "late");
  EXPECT_FALSE(client_->Get("/gone"));
}

TEST_F(HttpServerTest, LongTextGoesGzipWhenTheClientTakesItAndNothingIsEverBrotli) {
  const std::string text = "{\"content\":\"" + std::string(3000, 'x') + "\"}";
  server_.route("GET", "/json", [&](const HttpRequestView&) {
    return HttpReply{200, "application/json; charset=utf-8", {}, text};
  });
  server_.route("GET", "/short", [](const HttpRequestView&) { return HttpReply::text("short"); });
  server_.route("GET", "/png", [&](const HttpRequestView&) {
    return HttpReply{200, "image/png", {}, text};
  });
  server_.route("GET", "/coded", [&](const HttpRequestView&) {
    return HttpReply{200, "text/plain", {{"Content-Encoding", "identity"}}, text};
  });

  struct Case {
    std::string path, accepted, encoding;
  };
  const std::vector<Case> cases{
      {"/json", "gzip, deflate", "gzip"},
      {"/json", "br, gzip, deflate", "gzip"},
      {"/json", "deflate, GZIP;q=0.5", "gzip"},
      {"/json", "*", "gzip"},
      {"/json", "br", ""},
      {"/json", "gzip;q=0, deflate", ""},
      {"/json", "", ""},
      {"/short", "gzip, deflate", ""},
      {"/png", "gzip, deflate", ""},
      {"/coded", "gzip, deflate", "identity"},
  };
  // Sees the bytes as sent; cpp-httplib offers Brotli unless told what to offer.
  client_->set_decompress(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.accepted);
    httplib::Headers headers;
    if (!c.accepted.empty()) headers.emplace("Accept-Encoding", c.accepted);
    auto result = client_->Get(c.path.c_str(), headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Content-Encoding"), c.encoding);
    if (c.encoding == "gzip") {
      EXPECT_LT(result->body.size(), text.size() / 10);
      EXPECT_EQ(result->body.substr(0, 2), "\x1f\x8b");
      EXPECT_EQ(result->get_header_value("Vary"), "Accept-Encoding");
    } else {
      EXPECT_EQ(result->body, c.path == "/short" ? "short" : text);
    }
  }

  // An empty body is sized too, or a kept-alive client would wait for the connection to close.
  server_.route("GET", "/moved", [](const HttpRequestView&) {
    return HttpReply{302, "text/plain", {{"Location", "/json"}}, ""};
  });
  auto moved = client_->Get("/moved", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->get_header_value("Content-Length"), "0");

  client_->set_decompress(true);
  auto decoded = client_->Get("/json", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(decoded->body, text);
  EXPECT_EQ(decoded->get_header_value("Content-Type"), "application/json; charset=utf-8");
}

TEST_F(HttpServerTest, StoppingAbandonsADelayedReply) {
  server_.delayReplies("/slow", 60);
  auto pending = std::async(std::launch::async, [this] { return bool(client_->Get("/slow")); });
  while (server_.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  server_.stop();
  EXPECT_FALSE(server_.isRunning());
  EXPECT_FALSE(pending.get());
}

TEST(HttpServerStop, ClosesIdleAndHalfReadConnectionsAtOnce) {
  HttpServer server;
  // Clients waited on for a minute: only the stop ends these connections before the hang guard.
  server.setDeadlines(
      {.idleSeconds = 60, .headSeconds = 60, .bodySeconds = 60, .silenceSeconds = 60});
  ASSERT_TRUE(server.start(0));
  server.route("GET", "/a", [](const HttpRequestView&) { return HttpReply::text("a"); });
  httplib::Client kept(server.baseUrl());
  kept.set_keep_alive(true);
  ASSERT_TRUE(kept.Get("/a"));
  // A client that stopped halfway through its second request, its first answered: the server
  // serves it, and waits on it for the rest.
  const int half = connectRaw(server.port());
  ASSERT_GE(half, 0);
  const std::string request = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_TRUE(sendAllRaw(half, request));
  ASSERT_EQ(keptReply(half), 200);
  ASSERT_TRUE(sendAllRaw(half, request.substr(0, 25)));

  const auto started = std::chrono::steady_clock::now();
  server.stop();
  const auto took = std::chrono::steady_clock::now() - started;
  // Not after a minute's wait on the clients.
  EXPECT_LT(took, std::chrono::milliseconds(rawpeer::kHangGuardMs));
  char reply[512];
  ssize_t got;
  while ((got = ::recv(half, reply, sizeof reply, MSG_DONTWAIT)) > 0) {
  }
  EXPECT_TRUE(got == 0 || errno != EAGAIN) << "the half-read connection is closed";
  ::close(half);
}

// The threads that serve connections now, by their name.
std::size_t serverThreads() {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    count += name == HttpServer::kThreadName;
  }
  return count;
}

// Each connection has a thread as it comes, however many come at once: a burst of clients is
// served side by side, every one of them in its handler at the same time. A thread left without
// a connection ends a while later, so that the burst leaves no threads behind.
TEST_F(HttpServerTest, ABurstOfClientsGetsThreadsAtOnceThatEndOnceTheyLeave) {
  constexpr int kBurst = 40;
  std::mutex mutex;
  std::condition_variable changed;
  int inHandler = 0;
  bool released = false;
  server_.route("GET", "/held", [&](const HttpRequestView&) {
    std::unique_lock lock(mutex);
    ++inHandler;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
    return HttpReply::text("done");
  });
  std::vector<std::future<int>> replies;
  for (int i = 0; i < kBurst; ++i)
    replies.push_back(std::async(std::launch::async, [this] {
      httplib::Client client(server_.baseUrl());
      client.set_read_timeout(rawpeer::kHangGuardMs / 1000);
      auto reply = client.Get("/held");
      return reply ? reply->status : 0;
    }));
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(rawpeer::kHangGuardMs),
                                 [&] { return inHandler == kBurst; }))
        << inHandler << " of " << kBurst << " served side by side";
    released = true;
  }
  changed.notify_all();
  for (auto& reply : replies) EXPECT_EQ(reply.get(), 200);
  const auto gone = std::chrono::steady_clock::now() + HttpServer::kThreadIdleTime +
                    std::chrono::milliseconds(rawpeer::kHangGuardMs);
  while (serverThreads() > 0 && std::chrono::steady_clock::now() < gone)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(serverThreads(), 0u);
  // And new ones come for the next client.
  auto again = client_->Get("/held");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "done");
}

TEST_F(HttpServerTest, ATakenPortIsReported) {
  HttpServer second;
  std::string error;
  EXPECT_FALSE(second.start(server_.port(), &error));
  EXPECT_NE(error.find(std::to_string(server_.port())), std::string::npos) << error;
  EXPECT_FALSE(server_.start(0, &error));
}

}  // namespace
