/*
 * Tests the form and content-type helpers and the asynchronous HttpClient against an in-process
 * sim::HttpServer, a LargeReplyServer and a raw-socket HangUpServer. Each client test builds a
 * request with the fixture's request(), sends it, and drives RunLoop::main() through sendAndWait,
 * runUntil or advance until the callback has run. It then compares what the server recorded with
 * what the callback received. Several tests also check the loop's own bookkeeping: pending timers,
 * whether it awaits real time, and that each request is answered exactly once on a later turn,
 * never inside send() or cancel().
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpFormat.h"
#include "platform/net/Network.h"
#include "sim/HttpServer.h"
#include "tests/support/LargeReplyServer.h"
#include "tests/support/NetHelpers.h"
#include "tests/support/SandboxTest.h"

using platform::HttpClient;
using platform::HttpPurpose;
using platform::HttpRequest;
using platform::HttpResult;
using platform::RunLoop;
using testsupport::sendAndWait;

namespace {

TEST(HttpFormatTest, FormsEncodeEveryByteOutsideTheUnreservedSetAndReadBack) {
  const platform::HttpParams params{{"command", "GetNews"},
                                    {"a b", "x+y=z&w"},
                                    {"~-._", "张三"},
                                    {"", ""},
                                    {"bin", "\x01\x7f/?#%"}};
  const std::string encoded = platform::formEncode(params);
  // Unreserved ~-._ pass as they are, a space becomes %20 rather than '+', and '+' itself becomes
  // %2B. Each UTF-8 byte is encoded on its own in upper-case hex, and the empty pair still gives
  // '=' between separators. formDecode must then return the same list in the same order.
  EXPECT_EQ(encoded,
            "command=GetNews&a%20b=x%2By%3Dz%26w&~-._=%E5%BC%A0%E4%B8%89&=&bin=%01%7F%2F%3F%23%25");
  EXPECT_EQ(platform::formDecode(encoded), params);
}

TEST(HttpFormatTest, ContentTypesSplitIntoMediaTypeAndCharset) {
  // Type and charset come back lower-cased, trimmed and unquoted. Other parameters are skipped and
  // a leading ';' leaves the type empty. Neither a name that only starts with "charset" nor a bare
  // "charset" with no '=' gives a charset.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"", "", ""},
      {"text/html", "text/html", ""},
      {"Text/HTML; Charset=\"GBK\"", "text/html", "gbk"},
      {" application/json ;  charset = UTF-8 ", "application/json", "utf-8"},
      {"text/plain; format=flowed; charset=utf-8;", "text/plain", "utf-8"},
      {";charset=utf-8", "", "utf-8"},
      {"text/plain; charsets=x; charset", "text/plain", ""},
  };
  for (const auto& [value, type, charset] : cases) {
    SCOPED_TRACE(value);
    auto parsed = platform::parseContentType(value);
    EXPECT_EQ(parsed.mediaType, type);
    EXPECT_EQ(parsed.charset, charset);
  }
}

class HttpClientTest : public testsupport::SandboxTest {
 protected:
  // Every test has /ok answering "fine" to any method. request() reads baseUrl() on each call, so
  // it is only usable once start has succeeded.
  void SetUp() override {
    SandboxTest::SetUp();
    server_.route(sim::HttpServer::kAnyMethod, "/ok",
                  [](const sim::HttpRequestView&) { return sim::HttpReply::text("fine"); });
    std::string error;
    ASSERT_TRUE(server_.start(0, &error)) << error;
  }

  // Ten seconds bounds a request that never ends; the time-out tests overwrite it.
  HttpRequest request(HttpRequest::Method method, const std::string& path) {
    HttpRequest r;
    r.method = method;
    r.url = server_.baseUrl() + path;
    r.timeoutSeconds = 10;
    return r;
  }

  sim::HttpServer server_;
  HttpClient client_;
};

// Each value holds a space, '&', '+', '=', '?', '#', non-ASCII text or nothing at all, and would
// corrupt a query or form that is not encoded byte by byte.
const std::vector<std::pair<std::string, std::string>> kAwkwardParams{
    {"command", "GetNews"},
    {"name", "张三 & 李四"},
    {"sum", "a+b=c?d#e"},
    {"empty", ""},
};

TEST_F(HttpClientTest, GetSendsParamsInTheQueryAndPostInAUtf8FormBody) {
  for (auto method : {HttpRequest::Method::Get, HttpRequest::Method::Post}) {
    SCOPED_TRACE(method == HttpRequest::Method::Get ? "GET" : "POST");
    // Cleared on each pass, so seen[0] is this method's request alone.
    server_.clearRequests();
    auto r = request(method, "/ok");
    r.params = kAwkwardParams;
    r.headers = {{"OS", "iOS"}, {"Ver", "2.3.0"}};
    auto result = sendAndWait(client_, r);
    ASSERT_TRUE(result && result->ok()) << (result ? result->error : "no callback");

    auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("OS"), "iOS");
    EXPECT_EQ(seen[0].header("Ver"), "2.3.0");
    // GET carries the params in the query with an empty body; POST carries them in a form body
    // with an empty query.
    if (method == HttpRequest::Method::Get) {
      EXPECT_EQ(seen[0].method, "GET");
      EXPECT_EQ(seen[0].query, kAwkwardParams);
      EXPECT_TRUE(seen[0].body.empty());
    } else {
      EXPECT_EQ(seen[0].method, "POST");
      EXPECT_TRUE(seen[0].query.empty());
      EXPECT_EQ(seen[0].form, kAwkwardParams);
      EXPECT_EQ(platform::parseContentType(seen[0].header("Content-Type")).mediaType,
                "application/x-www-form-urlencoded");
      EXPECT_EQ(platform::parseContentType(seen[0].header("Content-Type")).charset, "utf-8");
    }
  }
}

TEST_F(HttpClientTest, EveryStatusIsAReplyWithItsParsedContentType) {
  struct Case {
    int status;
    std::string sent;
    std::string type;
    std::string charset;
  };
  const std::vector<Case> cases{
      {200, "application/json", "application/json", ""},
      {201, "Text/HTML; Charset=\"GBK\"", "text/html", "gbk"},
      {404, "text/plain; charset=utf-8", "text/plain", "utf-8"},
      {500, "application/x-javascript;charset=UTF-8", "application/x-javascript", "utf-8"},
      {204, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // 204 is given no body since that status carries none. X-Trace is read back below as
    // "x-trace", so header lookup ignores case.
    sim::HttpReply reply{c.status, c.sent, {{"X-Trace", "t1"}}, c.status == 204 ? "" : "body"};
    server_.answer("/reply", reply);
    auto result = sendAndWait(client_, request(HttpRequest::Method::Get, "/reply"));
    ASSERT_TRUE(result && result->ok()) << (result ? result->error : "no callback");
    EXPECT_EQ(result->response->status, c.status);
    EXPECT_EQ(result->response->contentType, c.type);
    EXPECT_EQ(result->response->charset, c.charset);
    EXPECT_EQ(result->response->body, reply.body);
    EXPECT_EQ(result->response->header("x-trace"), "t1");
  }
}

TEST_F(HttpClientTest, FollowsRedirectsAndReportsTheFinalReply) {
  server_.route("GET", "/old", [](const sim::HttpRequestView&) {
    return sim::HttpReply{302, "text/plain", {{"Location", "/ok"}, {"X-Old", "1"}}, "moved"};
  });
  auto result = sendAndWait(client_, request(HttpRequest::Method::Get, "/old"));
  ASSERT_TRUE(result && result->ok());
  EXPECT_EQ(result->response->status, 200);
  EXPECT_EQ(result->response->body, "fine");
  EXPECT_EQ(result->response->url, server_.baseUrl() + "/ok");
  // The final response's url is the redirect target, and headers of the 302 do not reach it.
  EXPECT_EQ(result->response->header("X-Old"), "");
}

// Finished handles serve later requests: nothing of one request (method, body, headers,
// time-out) may reach the next.
TEST_F(HttpClientTest, ARequestCarriesNothingOfTheOneBefore) {
  server_.route("GET", "/slow",
                [](const sim::HttpRequestView&) { return sim::HttpReply::text("fine"); });
  // This 0.5 s delay outlasts the 0.2 s time-outs of the steps before it. The last step still
  // succeeds with a time-out of 0, so no earlier time-out stayed on the handle.
  server_.delayReplies("/slow", 0.5);
  struct Step {
    HttpRequest::Method method;
    const char* path;
    std::vector<std::pair<std::string, std::string>> headers;
    double timeoutSeconds;
    const char* seenMethod;
  };
  const std::vector<Step> steps{
      {HttpRequest::Method::Multipart, "/ok", {{"X-Once", "1"}}, 10, "POST"},
      {HttpRequest::Method::Get, "/ok", {}, 10, "GET"},
      {HttpRequest::Method::Post, "/ok", {{"X-Once", "2"}}, 0.2, "POST"},
      // The same headers again: the handle sends the list it holds.
      {HttpRequest::Method::Post, "/ok", {{"X-Once", "2"}}, 0.2, "POST"},
      {HttpRequest::Method::Get, "/slow", {}, 0, "GET"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.seenMethod + std::string(" ") + step.path);
    server_.clearRequests();
    auto r = request(step.method, step.path);
    r.headers = step.headers;
    r.timeoutSeconds = step.timeoutSeconds;
    // Non-GET steps always send one param, so a leftover body would show on the next GET.
    if (step.method != HttpRequest::Method::Get) r.params = {{"command", "Sent"}};
    if (step.method == HttpRequest::Method::Multipart)
      r.files = {{"uploadFile", "a.png", "image/png", "png"}};
    auto result = sendAndWait(client_, r);
    ASSERT_TRUE(result && result->ok()) << (result ? result->error : "no callback");
    EXPECT_EQ(result->response->body, "fine");
    auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, step.seenMethod);
    // X-Once is expected only where the step sets it, so the GET after the Multipart step shows
    // that its header was dropped.
    EXPECT_EQ(seen[0].header("X-Once"), step.headers.empty() ? "" : step.headers[0].second);
    if (step.method == HttpRequest::Method::Get) {
      EXPECT_TRUE(seen[0].body.empty());
      EXPECT_TRUE(seen[0].form.empty());
      EXPECT_TRUE(seen[0].files.empty());
      // A GET following a multipart POST must send no Content-Type.
      EXPECT_EQ(seen[0].header("Content-Type"), "");
    } else if (step.method == HttpRequest::Method::Post) {
      EXPECT_TRUE(seen[0].files.empty());
      EXPECT_EQ(seen[0].body, "command=Sent");
      EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    }
  }
}

TEST_F(HttpClientTest, MultipartSendsFieldsAndFilePartsAsTheServerReceivesThem) {
  // The explicit length keeps the bytes after the embedded NUL, which the C-string constructor
  // would stop at. The bytes also hold a line that looks like a multipart boundary.
  const std::string binary("\x89PNG\r\n\x1a\n\0\xff--boundary--\r\n", 23);
  auto r = request(HttpRequest::Method::Multipart, "/ok");
  r.params = {{"command", "UploadHead"}, {"nick", "玩家 一号"}};
  r.files = {{"uploadFile", "head.png", "image/png", binary},
             {"uploadFile", "2026-03-10 10:00:00", "application/octet-stream", binary},
             {"note", "说明.txt", "", "plain"}};
  auto result = sendAndWait(client_, r);
  ASSERT_TRUE(result && result->ok()) << (result ? result->error : "no callback");

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(platform::parseContentType(seen[0].header("Content-Type")).mediaType,
            "multipart/form-data");
  std::vector<std::pair<std::string, std::string>> fields{{"command", "UploadHead"},
                                                          {"nick", "玩家 一号"}};
  EXPECT_EQ(seen[0].form, fields);
  ASSERT_EQ(seen[0].files.size(), 3u);
  // A file part given an empty content type arrives as application/octet-stream. Parts keep their
  // order, two of them share the field name uploadFile, and file names may hold spaces, colons and
  // non-ASCII text.
  const std::vector<sim::UploadedFile> expected{
      {"uploadFile", "head.png", "image/png", binary},
      {"uploadFile", "2026-03-10 10:00:00", "application/octet-stream", binary},
      {"note", "说明.txt", "application/octet-stream", "plain"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[0].files[i].fieldName, expected[i].fieldName);
    EXPECT_EQ(seen[0].files[i].fileName, expected[i].fileName);
    EXPECT_EQ(seen[0].files[i].contentType, expected[i].contentType);
    EXPECT_EQ(seen[0].files[i].bytes, expected[i].bytes);
  }
}

TEST_F(HttpClientTest, OffersWhatAPhoneOffersAndHandsAGzipReplyOverDecoded) {
  std::string json = "{\"list\":[";
  for (int i = 0; i < 200; ++i) json += (i ? "," : "") + std::to_string(i * 7919);
  json += "]}";
  server_.answer("/long", {200, "application/json; charset=utf-8", {}, json});
  auto result = sendAndWait(client_, request(HttpRequest::Method::Get, "/long"));
  ASSERT_TRUE(result && result->ok()) << (result ? result->error : "no callback");
  // The reply is marked gzip, yet body equals the plain JSON, so the client hands over the decoded
  // bytes; contentType drops the charset parameter.
  EXPECT_EQ(result->response->header("Content-Encoding"), "gzip");
  EXPECT_EQ(result->response->body, json);
  EXPECT_EQ(result->response->contentType, "application/json");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(server_.requests()[0].header("User-Agent"),
            "VarskBox/" + platform::Device::appShortVersion());

  // A request that names its own agent sends that one only.
  server_.clearRequests();
  auto own = request(HttpRequest::Method::Get, "/ok");
  own.headers = {{"user-agent", "Probe/1"}};
  ASSERT_TRUE(sendAndWait(client_, own));
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  std::vector<std::string> agents;
  // Both spellings are gathered so that a default agent added beside the request's own, under a
  // different case, would show as a second entry.
  for (const auto& [name, value] : seen[0].headers)
    if (name == "User-Agent" || name == "user-agent") agents.push_back(value);
  EXPECT_EQ(agents, std::vector<std::string>{"Probe/1"});
}

// The limit holds for the body as decoded, whatever its purpose allows, and a transfer past
// it ends as a failure of its own, once, and leaves the client serving the next request.
TEST_F(HttpClientTest, ABodyPastTheLimitOfItsPurposeFailsAndOneAtItComesWhole) {
  using Reply = testsupport::LargeReplyServer::Reply;
  constexpr std::size_t kPageLimit = 256 * 1024;
  client_.setBodyLimit(HttpPurpose::Page, kPageLimit);
  std::string atLimit(kPageLimit, 'x');
  for (std::size_t i = 0; i < atLimit.size(); ++i) atLimit[i] = static_cast<char>('a' + i * 7 % 26);
  // One byte past the page limit; served raw and gzipped, it fails as a Page but succeeds as a
  // ServiceReply.
  const std::string overLimit = atLimit + "!";

  testsupport::LargeReplyServer large;
  large.serve("/at", {"text/html", atLimit});
  large.serve("/over", {"text/html", overLimit});
  large.serve("/gzip-at", {"text/html", testsupport::LargeReplyServer::gzip(atLimit), true});
  large.serve("/gzip-over", {"text/html", testsupport::LargeReplyServer::gzip(overLimit), true});
  // 200 MiB of zeros is small once gzipped, so only a limit on the decoded body can stop it.
  large.serve("/bomb", {"image/png",
                        testsupport::LargeReplyServer::gzippedZeros(std::size_t{200} << 20), true});
  Reply endless{"application/json", std::string(64 * 1024, ' ')};
  endless.endless = true;
  // The endless reply keeps streaming 64 KiB chunks and never finishes; only the body limit or the
  // time-out can end it.
  large.serve("/endless", endless);

  struct Case {
    const char* path;
    HttpPurpose purpose;
    const std::string* body;  // null: fails past the limit
  };
  // The final /at repeats the first case, showing that the client still serves normally after the
  // failures before it.
  const std::vector<Case> cases{
      {"/at", HttpPurpose::Page, &atLimit},
      {"/over", HttpPurpose::Page, nullptr},
      {"/gzip-at", HttpPurpose::Page, &atLimit},
      {"/gzip-over", HttpPurpose::Page, nullptr},
      {"/over", HttpPurpose::ServiceReply, &overLimit},
      {"/bomb", HttpPurpose::Picture, nullptr},
      {"/endless", HttpPurpose::ServiceReply, nullptr},
      {"/at", HttpPurpose::Page, &atLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest r;
    r.url = large.url(c.path);
    r.purpose = c.purpose;
    r.timeoutSeconds = 60;
    int calls = 0;
    HttpResult last;
    client_.send(r, [&](const HttpResult& result) {
      ++calls;
      last = result;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return calls > 0; }, 10));
    // After the first callback the loop runs 0.05 s more, so a second answer to the same request
    // would be counted.
    RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client_.inFlight(), 0u);
    if (c.body) {
      ASSERT_TRUE(last.ok()) << last.error;
      EXPECT_EQ(last.response->body, *c.body);
    } else {
      EXPECT_FALSE(last.ok());
      // The error text is derived from the limit of the request's own purpose, not from the page
      // limit set above.
      EXPECT_EQ(last.error, HttpClient::bodyTooLargeError(client_.bodyLimit(c.purpose)));
    }
  }
  // The stream ended because the client hung up at the limit, not at its time-out.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return large.streamsEnded() == 1; }, 5));
}

TEST_F(HttpClientTest, TheTimeOutRunsOnThePlatformClock) {
  server_.delayReplies("/slow", 30);
  auto r = request(HttpRequest::Method::Get, "/slow");
  r.timeoutSeconds = 6;
  int calls = 0;
  HttpResult last;
  client_.send(r, [&](const HttpResult& result) {
    ++calls;
    last = result;
  });
  // Wait until the server holds the request, so the time-out is measured from a request truly in
  // flight.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return server_.requestCount() == 1; }));
  // At 5.9 s of the 6 s time-out nothing is answered; the next 0.1 s reaches 6.0 and ends it with
  // exactly one callback.
  RunLoop::main().advance(5.9);
  EXPECT_EQ(calls, 0);
  RunLoop::main().advance(0.1);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(last.ok());
  EXPECT_EQ(last.error, "The request timed out.");
  EXPECT_EQ(client_.inFlight(), 0u);
}

TEST_F(HttpClientTest, TheTimeOutHoldsInRealTimeWhileTheClockStandsStill) {
  // No advance() is made on the manual clock here; the 0.3 s time-out still ends the request well
  // before the 30 s delay.
  server_.delayReplies("/slow", 30);
  auto r = request(HttpRequest::Method::Get, "/slow");
  r.timeoutSeconds = 0.3;
  auto result = sendAndWait(client_, r);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error, "The request timed out.");
}

// However a request ends, its time-out leaves the loop with it: a loop that kept such timers
// would fire them for nothing and grow with every request. So does its claim on real time: a
// test's wait on the manual clock would otherwise pause at every step for a reply long come.
TEST_F(HttpClientTest, NoTimeOutStaysScheduledOnceTheRequestHasEnded) {
  server_.dropConnections("/drop");
  auto& loop = RunLoop::main();
  // Timers of the sandbox itself are counted first, so only those added by the client are
  // compared.
  const std::size_t before = loop.pendingTimerCount();
  ASSERT_FALSE(loop.awaitsReal());
  // Three ways to end: a reply, a dropped connection, and a 404 from a path with no route.
  for (const char* path : {"/ok", "/drop", "/missing"}) {
    SCOPED_TRACE(path);
    auto r = request(HttpRequest::Method::Get, path);
    r.timeoutSeconds = 30;
    auto result = sendAndWait(client_, r);
    ASSERT_TRUE(result);
    EXPECT_EQ(loop.pendingTimerCount(), before);
    EXPECT_FALSE(loop.awaitsReal());
  }

  // A reply that cannot come before the cancel: on loopback a quick one may end within send.
  server_.delayReplies("/slow", 30);
  int calls = 0;
  auto id =
      client_.send(request(HttpRequest::Method::Get, "/slow"), [&](const HttpResult&) { ++calls; });
  // A request in flight adds exactly one timer and makes the loop wait on real time until it ends.
  EXPECT_EQ(loop.pendingTimerCount(), before + 1);
  EXPECT_TRUE(loop.awaitsReal()) << "the reply is to come from outside the loop";
  client_.cancel(id);
  EXPECT_EQ(loop.pendingTimerCount(), before);
  EXPECT_FALSE(loop.awaitsReal());
  // Cancelling removes the timer at once, but its callback still arrives only on a later turn.
  ASSERT_TRUE(loop.runUntil([&] { return calls == 1; }));
}

TEST_F(HttpClientTest, TransportFailuresCarryAReadableDescription) {
  sim::HttpServer stopped;
  ASSERT_TRUE(stopped.start(0));
  const std::string refusedUrl = stopped.baseUrl() + "/ok";
  // The server is started and stopped so that its address refuses connections.
  stopped.stop();
  server_.dropConnections("/drop");

  const std::vector<std::pair<std::string, std::string>> cases{
      {refusedUrl, "Could not connect to the server."},
      {server_.baseUrl() + "/drop", "The network connection was lost."},
      {"ftp://127.0.0.1/file", "unsupported URL"},
  };
  for (const auto& [url, description] : cases) {
    SCOPED_TRACE(url);
    HttpRequest r;
    r.url = url;
    auto result = sendAndWait(client_, r);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());
    EXPECT_EQ(result->error, description);
  }
}

// Curl's own failures found inside send() and the client's (no network) are both answered on
// a later turn, from the one queue of the loop: each keeps its place.
TEST_F(HttpClientTest, AFailureCurlFindsAtOnceIsAnsweredBeforeTheNextRequestsFailure) {
  std::vector<std::string> answers;
  HttpRequest unsupported;
  unsupported.url = "ftp://127.0.0.1/file";
  client_.send(unsupported, [&](const HttpResult& r) { answers.push_back(r.error); });
  // With no network the next send fails on the client's own check; the type is restored straight
  // away, since both answers are still queued and have not run.
  ASSERT_TRUE(platform::Network::setType(platform::Network::kNone));
  client_.send(request(HttpRequest::Method::Get, "/ok"),
               [&](const HttpResult& r) { answers.push_back(r.error); });
  ASSERT_TRUE(platform::Network::setType(platform::Network::kWifi));
  EXPECT_TRUE(answers.empty());
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return answers.size() == 2; }));
  // Both answers come in the order the requests were sent, though one failure came from curl and
  // one from the client.
  EXPECT_EQ(answers, (std::vector<std::string>{
                         "unsupported URL", std::string(platform::Network::kNotConnectedError)}));
}

TEST_F(HttpClientTest, ManyRequestsInFlightAreEachAnsweredOnce) {
  server_.route("GET", "/n", [](const sim::HttpRequestView& request) {
    return sim::HttpReply::text(request.queryParam("i").value_or("?"));
  });
  server_.delayReplies("/slow", 0.05);
  constexpr int kCount = 60;
  std::map<std::uint64_t, int> calls;
  std::map<std::uint64_t, std::string> expected, bodies;
  for (int i = 0; i < kCount; ++i) {
    auto r = request(HttpRequest::Method::Get, i % 3 == 0 ? "/slow" : "/n");
    r.params = {{"i", std::to_string(i)}};
    // The id is known only once send returns, so the callback reads it through a shared cell; that
    // works because no callback runs inside send, as checked below.
    auto id = std::make_shared<std::uint64_t>(0);
    *id = client_.send(r, [&calls, &bodies, id](const HttpResult& result) {
      ++calls[*id];
      bodies[*id] = result.ok() ? result.response->body : result.error;
    });
    // /slow has a delay but no route in this test, so every third request is expected to end as
    // "Not Found".
    expected[*id] = i % 3 == 0 ? "Not Found" : std::to_string(i);
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(client_.inFlight(), static_cast<std::size_t>(kCount));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return calls.size() == kCount; }, 20));
  // A further 0.2 s after all have answered gives any duplicate callback time to show in calls.
  RunLoop::main().runUntil([] { return false; }, 0.2);
  for (const auto& [id, count] : calls) EXPECT_EQ(count, 1) << id;
  EXPECT_EQ(bodies, expected);
  EXPECT_EQ(client_.inFlight(), 0u);
}

TEST_F(HttpClientTest, ACancelledRequestCallsBackOnceOnALaterTurn) {
  server_.delayReplies("/slow", 0.2);
  int calls = 0;
  std::string error;
  auto id = client_.send(request(HttpRequest::Method::Get, "/slow"), [&](const HttpResult& r) {
    ++calls;
    error = r.error;
  });
  client_.cancel(id);
  // A second cancel of the same id adds no answer, and neither call answers inside cancel itself.
  client_.cancel(id);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(client_.inFlight(), 0u);
  RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error, "cancelled");
}

TEST_F(HttpClientTest, DestroyingTheClientAnswersWhatIsInFlight) {
  server_.delayReplies("/slow", 5);
  auto client = std::make_unique<HttpClient>();
  int calls = 0;
  std::string error;
  client->send(request(HttpRequest::Method::Get, "/slow"), [&](const HttpResult& r) {
    ++calls;
    error = r.error;
  });
  // Waiting for the server makes sure the request is in flight before the client is destroyed.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return server_.requestCount() == 1; }));
  client.reset();
  EXPECT_EQ(calls, 0);
  RunLoop::main().runUntil([&] { return calls > 0; });
  // Sixty seconds on the manual clock pass the ten-second time-out, yet no second answer follows
  // the cancellation.
  RunLoop::main().advance(60);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error, "cancelled");
}

TEST_F(HttpClientTest, ACallbackMayDestroyItsClient) {
  auto client = std::make_unique<HttpClient>();
  server_.delayReplies("/slow", 5);
  int calls = 0;
  client->send(request(HttpRequest::Method::Get, "/slow"), [&](const HttpResult&) { ++calls; });
  client->send(request(HttpRequest::Method::Get, "/ok"), [&](const HttpResult& r) {
    ++calls;
    EXPECT_TRUE(r.ok());
    // The client is destroyed inside its own callback while /slow is still pending; that request
    // must still be answered, giving calls == 2.
    client.reset();
  });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return calls == 2; }));
  EXPECT_EQ(client, nullptr);
}

// A server that answers each connection once, keeping it alive, and hangs up right after: the
// connection the client keeps is closed under it while idle.
class HangUpServer {
 public:
  // The listener binds port 0 on loopback, and getsockname reads back the port it was given.
  HangUpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting the listener down makes the blocked accept fail, so serve() returns and the thread
  // can be joined before the socket is closed.
  ~HangUpServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int answered() const { return answered_; }
  // Until `count` connections have been closed; false after 10 s.
  bool waitUntilClosed(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return closed_ >= count; });
  }

 private:
  // One request per connection: headers are read until the blank line, a reply with Content-Length
  // and no Connection: close is sent, and the socket is closed, leaving the client holding a
  // connection the server has already dropped.
  void serve() {
    for (;;) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::string received;
      char buffer[1024];
      while (received.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
      }
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
      // Atomic because the test thread reads it while serve() counts on its own thread.
      ++answered_;
      ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(connection);
      {
        std::lock_guard lock(mutex_);
        // closed_ changes only under mutex_, so waitUntilClosed cannot miss the notify.
        ++closed_;
      }
      changed_.notify_all();
    }
  }
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<int> answered_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  int closed_ = 0;
  std::thread thread_;
};

TEST_F(HttpClientTest, AKeptConnectionClosedWhileIdleNeitherWakesTheLoopNorFailsTheNextRequest) {
  HangUpServer server;
  HttpRequest r;
  r.url = server.url();
  auto first = sendAndWait(client_, r);
  ASSERT_TRUE(first && first->ok()) << (first ? first->error : "no callback");

  // The hang-up reaches the idle connection: the loop hears of it once, not over and over.
  ASSERT_TRUE(server.waitUntilClosed(1));
  // run_for returns the number of handlers run in 100 ms; a closed idle socket reported again and
  // again would pass the bound of 10.
  const auto handlers = RunLoop::main().io().run_for(std::chrono::milliseconds(100));
  ASSERT_LE(handlers, 10u);

  auto second = sendAndWait(client_, r);
  ASSERT_TRUE(second && second->ok()) << (second ? second->error : "no callback");
  EXPECT_EQ(second->response->body, "ok");
  // Two answers from a server that closes after each one show that the second request went out on
  // a new connection.
  EXPECT_EQ(server.answered(), 2);
}

// The shared client outlives the loops tests throw away: what was in flight goes with its
// loop, unanswered like the loop's timers, and the next loop carries new requests.
TEST_F(HttpClientTest, RequestsInFlightGoWithAThrownAwayLoopAndTheNextLoopServes) {
  server_.delayReplies("/slow", 0.3);
  int stale = 0;
  auto keepsAlive = std::make_shared<int>(0);
  client_.send(request(HttpRequest::Method::Get, "/slow"),
               [&stale, keepsAlive](const HttpResult&) { ++stale; });
  client_.send(request(HttpRequest::Method::Get, "/slow"),
               [&stale](const HttpResult&) { ++stale; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return server_.requestCount() == 2; }));

  // Both /slow requests are on the server when the loop is thrown away; the new loop needs its
  // manual clock set again.
  RunLoop::resetMain();
  RunLoop::main().useManualClock(testsupport::kTestEpoch);
  EXPECT_EQ(client_.inFlight(), 0u);
  // A use_count of one shows that the first callback, and the copy of keepsAlive it held, was
  // destroyed rather than kept.
  EXPECT_EQ(keepsAlive.use_count(), 1) << "the callback was let go";

  auto result = sendAndWait(client_, request(HttpRequest::Method::Get, "/ok"));
  ASSERT_TRUE(result && result->ok()) << (result ? result->error : "no callback");
  EXPECT_EQ(result->response->body, "fine");
  // The loop runs past the 0.3 s delay, so a late answer to the old requests would show as stale >
  // 0.
  RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(stale, 0);
}

}  // namespace
