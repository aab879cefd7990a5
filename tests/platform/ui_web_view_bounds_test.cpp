/*
 * Checks how a web view that loads through HttpPageLoader deals with bodies past the HTTP client's
 * size limits. SetUp caps page bodies at 64 KiB and installs a delegate that logs each start, each
 * finish with the page's title, and each failure. load() clears that log and requests a path from
 * a LargeReplyServer. It then waits for two events and for the page processes to settle before
 * returning what was heard. The first test sets pages that are compressed past the limit, endless,
 * or one byte over it against pages exactly at it. The second test sets a separate, smaller
 * picture limit and expects an oversized picture to be dropped while its page still shows.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/HttpPageLoader.h"
#include "platform/ui/WebView.h"
#include "tests/platform/web_pictures.h"
#include "tests/support/LargeReplyServer.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/WaitUntil.h"

using namespace platform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::LargeReplyServer;
using webtest::solidPng;

namespace {

class BoundedPageEvents : public WebViewDelegate {
 public:
  // Events in order, as "start", "finish <title>" or "fail <error>".
  std::vector<std::string> log;
  bool webViewShouldStartLoad(WebView&, const URLRequest&, WebViewNavigationType) override {
    // Every load is allowed, so only the size limits end one early.
    return true;
  }
  void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
  void webViewDidFinishLoad(WebView& w) override { log.push_back("finish " + w.pageTitle()); }
  void webViewDidFailLoad(WebView&, const std::string& error) override {
    log.push_back("fail " + error);
  }
};

// An HTML page of exactly `size` bytes, its end shown as "末尾".
std::string pageOfSize(std::size_t size, const std::string& inBody = "") {
  const std::string head = "<html><head><title>整页</title></head><body>" + inBody + "<!-- ";
  const std::string tail = " --><p>末尾</p></body></html>";
  // The gap between head and tail is padded with '-' inside an HTML comment, so the page is
  // exactly size bytes; size must be at least head.size() + tail.size().
  return head + std::string(size - head.size() - tail.size(), '-') + tail;
}

class WebViewBoundsTest : public testsupport::SandboxTest {
 protected:
  static constexpr std::size_t kPageLimit = 64 * 1024;

  void SetUp() override {
    SandboxTest::SetUp();
    // Only bodies fetched for HttpPurpose::Page get this limit here; the picture test sets its
    // own.
    client.setBodyLimit(HttpPurpose::Page, kPageLimit);
    web = make<WebView>(Rect(0, 20, 320, 548));
    web->setPageLoader(std::make_shared<HttpPageLoader>(client));
    events = std::make_shared<BoundedPageEvents>();
    web->setDelegate(events);
  }

  // Loads `path` and returns what the delegate heard once the load ended.
  std::vector<std::string> load(const std::string& path) {
    events->log.clear();
    URLRequest r;
    r.url = server.url(path);
    web->loadRequest(r);
    // Two events, a start and then a finish or a failure, mark the end of a load.
    EXPECT_TRUE(testsupport::waitForOutside([&] { return events->log.size() >= 2; }));
    // Anything more it would tell comes before nothing more is to come.
    EXPECT_TRUE(testsupport::waitForPages());
    return events->log;
  }

  LargeReplyServer server;
  HttpClient client;
  std::shared_ptr<WebView> web;
  std::shared_ptr<BoundedPageEvents> events;
};

// However a page passes the page limit (compressed far past it, never ending, or by one byte),
// its load fails once with the limit's error and shows nothing; a page at the limit shows whole.
TEST_F(WebViewBoundsTest, APagePastTheLimitFailsItsLoadAndOneAtItShowsWhole) {
  // gzippedZeros is given 200 MiB (200 << 20) of zeros, small on the wire but far past the limit
  // once inflated.
  server.serve("/bomb",
               {"text/html", LargeReplyServer::gzippedZeros(std::size_t{200} << 20), true});
  LargeReplyServer::Reply endless{"text/html", "<p>" + std::string(16 * 1024, 'x') + "</p>"};
  // endless makes the server keep sending this reply with no end of its own.
  endless.endless = true;
  server.serve("/endless", endless);
  server.serve("/over", {"text/html", pageOfSize(kPageLimit + 1)});
  server.serve("/at", {"text/html", pageOfSize(kPageLimit)});
  // The same page at the limit, served gzipped; it is expected to show whole like the plain one.
  server.serve("/gzip-at", {"text/html", LargeReplyServer::gzip(pageOfSize(kPageLimit)), true});

  const std::string tooLarge = "fail " + HttpClient::bodyTooLargeError(kPageLimit);
  for (const char* path : {"/bomb", "/endless", "/over"}) {
    SCOPED_TRACE(path);
    // Exactly two events: the start and one failure carrying the limit's message, with no finish.
    EXPECT_THAT(load(path), ElementsAre("start", tooLarge));
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->pageText(), "");
    // describePage gives two quoted lines: the view's failure text, and the reason in parentheses.
    EXPECT_THAT(web->describePage(web->bounds()),
                ElementsAre(std::string("\"") + WebView::kLoadFailedText + "\"",
                            "\"(" + HttpClient::bodyTooLargeError(kPageLimit) + ")\""))
        << "the player reads why, not a blank page";
  }
  for (const char* path : {"/at", "/gzip-at"}) {
    SCOPED_TRACE(path);
    EXPECT_THAT(load(path), ElementsAre("start", "finish 整页"));
    EXPECT_THAT(web->pageText(), HasSubstr("末尾"));
  }
  // Waits on the run loop, up to 5, for the server to count exactly one ended stream.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return server.streamsEnded() == 1; }, 5))
      << "the stream ends when the page reaches its limit";
}

// A page's pictures come under the picture limit, not the page's.
TEST_F(WebViewBoundsTest, APicturePastThePictureLimitIsLeftOutOfAPageThatShows) {
  const std::string red = solidPng(40, 30, Color::red());
  const std::string blue = solidPng(400, 300, Color::blue());
  ASSERT_GT(blue.size(), red.size());
  ASSERT_LT(blue.size(), kPageLimit);
  // The picture limit is red's size exactly, so red sits at it and blue, larger but under the page
  // limit, passes only the page's.
  client.setBodyLimit(HttpPurpose::Picture, red.size());
  server.serve("/red.png", {"image/png", red});
  server.serve("/blue.png", {"image/png", blue});
  server.serve("/pictured",
               {"text/html", pageOfSize(4096,
                                        "<img src=\"/red.png\" style=\"display:block\">"
                                        "<img src=\"/blue.png\" style=\"display:block\">")});

  EXPECT_THAT(load("/pictured"), ElementsAre("start", "finish 整页"));
  auto shot = web->snapshot(1);
  // Point (10, 10) lies in the red picture's 40 by 30 box; (10, 40) lies below it, where the blue
  // one would start.
  EXPECT_EQ(shot->pixels().colorAt(10, 10), Color::red()) << "a picture at the limit";
  EXPECT_NE(shot->pixels().colorAt(10, 40), Color::blue()) << "a picture past it";
}

}  // namespace
