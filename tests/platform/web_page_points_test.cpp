// Links and pictures of a page scaled down to fit, where the player finds them: their frames in
// window points, and a tap there follows the link that shows on top.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/HttpPageLoader.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "sim/HttpServer.h"
#include "tests/platform/web_pictures.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/WaitUntil.h"

using namespace platform;
using webtest::pngReply;
using webtest::solidPng;

namespace {

// Where the web view lies in the window, and how far its pages 960 px wide are scaled down.
const Rect kWebFrame(0, 20, 320, 548);
constexpr double kScale = 1.0 / 3;

// Follows nothing: the page stays, and each link asked for is kept.
class Links : public WebViewDelegate {
 public:
  std::vector<std::string> asked;
  std::vector<std::string> log;
  bool webViewShouldStartLoad(WebView&, const URLRequest& r, WebViewNavigationType) override {
    asked.push_back(r.url);
    return false;
  }
  void webViewDidFinishLoad(WebView&) override { log.push_back("finish"); }
  void webViewDidFailLoad(WebView&, const std::string& error) override {
    log.push_back("fail " + error);
  }
};

// A rectangle of page points where the web view shows it, in window points.
Rect inWindow(const Rect& page) {
  return Rect(kWebFrame.x() + page.x() * kScale, kWebFrame.y() + page.y() * kScale,
              page.width() * kScale, page.height() * kScale);
}

::testing::AssertionResult near(const Rect& actual, const Rect& expected) {
  constexpr double kWithin = 1e-6;
  for (auto [a, e] : {std::pair{actual.x(), expected.x()},
                      {actual.y(), expected.y()},
                      {actual.width(), expected.width()},
                      {actual.height(), expected.height()}})
    if (std::abs(a - e) > kWithin)
      return ::testing::AssertionFailure()
             << actual.describe() << " where " << expected.describe() << " was expected";
  return ::testing::AssertionSuccess();
}

class WebPagePointsTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Pictures other tests' pages left with the app are none of these pages'.
    WebView::clearContentHeights();
    ASSERT_TRUE(server.start(0));
    for (const auto& [name, size] :
         {std::pair{"a.png", Size(60, 30)}, {"b.png", Size(90, 30)}, {"c.png", Size(150, 90)}}) {
      const std::string bytes = solidPng(size.width, size.height, Color::red());
      server.route("GET", std::string("/") + name,
                   [bytes](const sim::HttpRequestView&) { return pngReply(bytes); });
    }
    web = make<WebView>(kWebFrame);
    web->setPageLoader(std::make_shared<HttpPageLoader>(client));
    web->setScalesPageToFit(true);
    links = std::make_shared<Links>();
    web->setDelegate(links);
    window = make<Window>();
    window->addSubview(web);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    WebView::clearContentHeights();
    SandboxTest::TearDown();
  }

  sim::HttpServer server;
  HttpClient client;
  std::shared_ptr<WebView> web;
  std::shared_ptr<Links> links;
  std::shared_ptr<Window> window;
};

// Each page is laid out twice: first with its pictures fetched as they come, then again from
// the pictures the app kept, the view narrowed and widened back while the page is laid out (as a
// screen's layout pass may), so that the sizes of the kept pictures come in the same update as
// the view's width. Both times each link and picture is where the page draws it, in window
// points, and the player's tap by its words or its picture's name follows the link that shows
// on top there.
TEST_F(WebPagePointsTest, LinksAndPicturesAreWhereTheScaledPageShowsThem) {
  struct Placed {
    std::string name;  // a link's words, a picture's name
    Rect page;         // where the page lays it out
  };
  struct Case {
    const char* name;
    std::string body;
    std::vector<Placed> links, pictures;
    std::string tap;  // what the player taps
    std::string follows;
  };
  const Case cases[] = {
      {"a link of two pictures side by side",
       "<a href=\"/two\"><img src=\"a.png\" width=\"60\" height=\"30\"><img src=\"b.png\" "
       "width=\"90\" height=\"30\"></a>",
       {{"a.png b.png", Rect(0, 0, 150, 30)}},
       {{"a.png", Rect(0, 0, 60, 30)}, {"b.png", Rect(60, 0, 90, 30)}},
       "b.png",
       "/two"},
      {"a picture sized by itself",
       "<p style=\"margin:0 0 0 300px\"><a href=\"/sized\"><img src=\"c.png\"></a></p>",
       {{"c.png", Rect(300, 0, 150, 90)}},
       {{"c.png", Rect(300, 0, 150, 90)}},
       "c.png",
       "/sized"},
      // The first link's box holds where the second one's picture shows.
      {"a link over another, later in the page",
       "<a href=\"/under\" style=\"position:absolute;display:block;left:0;top:300px;"
       "width:600px;height:400px\"><img src=\"a.png\" width=\"60\" height=\"30\" "
       "style=\"display:block\"></a><a href=\"/over\" style=\"position:absolute;"
       "display:block;left:300px;top:450px;width:300px;height:300px\"><img src=\"b.png\" "
       "width=\"90\" height=\"30\" style=\"display:block\"></a>",
       {{"a.png", Rect(0, 300, 60, 30)}, {"b.png", Rect(300, 450, 90, 30)}},
       {{"a.png", Rect(0, 300, 60, 30)}, {"b.png", Rect(300, 450, 90, 30)}},
       "b.png",
       "/over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = "<html><body style=\"margin:0\">" + c.body +
                             "<div style=\"width:960px;height:10px\"></div></body></html>";
    for (const bool kept : {false, true}) {
      SCOPED_TRACE(kept ? "its pictures kept, the view resized while it is laid out"
                        : "its pictures fetched");
      links->log.clear();
      links->asked.clear();
      web->loadHTMLString(html, server.baseUrl() + "/");
      if (kept) {
        web->setFrame(Rect(kWebFrame.x(), kWebFrame.y(), 200, kWebFrame.height()));
        web->layoutIfNeeded();
        web->setFrame(kWebFrame);
        web->layoutIfNeeded();
      }
      ASSERT_TRUE(testsupport::waitForOutside([&] { return !links->log.empty(); }));
      ASSERT_EQ(links->log, std::vector<std::string>{"finish"});
      ASSERT_DOUBLE_EQ(web->pageScale(), kScale);

      const auto texts = web->pageLinkTexts();
      ASSERT_EQ(texts.size(), c.links.size());
      for (std::size_t i = 0; i < c.links.size(); ++i) {
        EXPECT_EQ(texts[i], c.links[i].name);
        const auto frame = web->linkFrameInWindow(i);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(near(*frame, inWindow(c.links[i].page))) << "link " << c.links[i].name;
      }
      const auto pictures = web->pagePictures();
      ASSERT_EQ(pictures.size(), c.pictures.size());
      for (std::size_t i = 0; i < c.pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].name, c.pictures[i].name);
        EXPECT_TRUE(near(pictures[i].frameInWindow, inWindow(c.pictures[i].page)))
            << "picture " << c.pictures[i].name;
      }

      const ActionResult tapped = platform::tap(c.tap);
      ASSERT_TRUE(tapped.ok()) << tapped.error << "\n" << describeScreen();
      EXPECT_EQ(links->asked, std::vector<std::string>{server.baseUrl() + c.follows});
    }
  }
}

}  // namespace
