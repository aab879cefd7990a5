#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/HttpPageLoader.h"
#include "platform/ui/WebView.h"
#include "sim/HttpServer.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/WaitUntil.h"

using namespace platform;

namespace {

class CanvasPageFinished : public WebViewDelegate {
 public:
  bool done = false;
  void webViewDidFinishLoad(WebView&) override { done = true; }
};

// The page's background paints the whole view, as a browser paints the canvas: below a short
// page, beside it, and in a view made taller after the page came.
class WebPageCanvasTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_TRUE(server.start(0));
  }

  // Shows `html` in a web view of 320 x `height` points.
  void load(const std::string& html, double height) {
    server.route("GET", "/page", [html](const sim::HttpRequestView&) {
      sim::HttpReply r = sim::HttpReply::text(html);
      r.contentType = "text/html; charset=utf-8";
      return r;
    });
    web = make<WebView>(Rect(0, 0, 320, height));
    web->setPageLoader(std::make_shared<HttpPageLoader>(client));
    finished = std::make_shared<CanvasPageFinished>();
    web->setDelegate(finished);
    URLRequest request;
    request.url = server.baseUrl() + "/page";
    web->loadRequest(request);
    ASSERT_TRUE(testsupport::waitForOutside([&] { return finished->done; }));
    web->layoutIfNeeded();
  }

  // What the view shows at (x, y), as a colour's description, so a failure reads.
  std::string pixel(int x, int y) const {
    return web->snapshot(1)->pixels().colorAt(x, y).describe();
  }

  sim::HttpServer server;
  HttpClient client;
  std::shared_ptr<WebView> web;
  std::shared_ptr<CanvasPageFinished> finished;
};

const Color kCanvasRootBlue = Color::rgb(30, 60, 200);
const Color kCanvasBodyRed = Color::rgb(200, 40, 30);

TEST_F(WebPageCanvasTest, TheRootsElseTheBodysBackgroundFillsTheViewAtAnyHeight) {
  struct Case {
    const char* name;
    const char* style;
    Color canvas;         // below and beside the page
    Color insideTheBody;  // on the body's own box
  };
  const Case cases[] = {
      {"the body's, with its margin", "body{background:#c8281e}", kCanvasBodyRed, kCanvasBodyRed},
      {"the body's, without margin", "body{margin:0;background:#c8281e}", kCanvasBodyRed,
       kCanvasBodyRed},
      {"the root's over the body's", "html{background:#1e3cc8}body{background:#c8281e}",
       kCanvasRootBlue, kCanvasBodyRed},
      {"none: the view's white", "body{margin:0}", Color::whiteColor(), Color::whiteColor()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(std::string("<html><head><style>") + c.style +
             "</style></head><body><p style=\"margin:20px\">短短一行</p></body></html>",
         240);
    EXPECT_EQ(pixel(160, 30), c.insideTheBody.describe());
    EXPECT_EQ(pixel(2, 2), c.canvas.describe())
        << "the top left corner, in the body's margin if any";
    EXPECT_EQ(pixel(160, 235), c.canvas.describe()) << "the bottom of the view";
    // Made taller once the page has come, as a screen stretches a view to its page: the page
    // keeps its layout, and its background still reaches the bottom.
    web->setFrame(Rect(0, 0, 320, 700));
    web->layoutIfNeeded();
    ASSERT_TRUE(testsupport::waitForPages());
    EXPECT_EQ(pixel(160, 695), c.canvas.describe()) << "the bottom of the taller view";
    EXPECT_EQ(pixel(318, 500), c.canvas.describe());
  }
}

}  // namespace
