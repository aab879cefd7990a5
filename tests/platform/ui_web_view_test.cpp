#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/ui/Application.h"
#include "platform/ui/HttpPageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "sim/HttpServer.h"
#include "tests/support/PictureName.h"
#include "tests/support/SandboxTest.h"

using namespace platform;
using ::testing::ElementsAre;

namespace {

// Records the web view's questions and events; refuses addresses that end in `refuseSuffix`.
class Pages : public WebViewDelegate {
 public:
  std::vector<std::string> log;
  std::string refuseSuffix = "JSCallBackToAppCommand";
  bool webViewShouldStartLoad(WebView&, const URLRequest& r, WebViewNavigationType type) override {
    auto slash = r.url.find('/', r.url.find("//") + 2);
    std::string path = slash == std::string::npos ? r.url : r.url.substr(slash);
    log.push_back("should " + path + (type == WebViewNavigationType::LinkClicked ? " (link)" : ""));
    return !endsWith(*percentDecode(r.url), refuseSuffix);
  }
  void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
  void webViewDidFinishLoad(WebView& w) override { log.push_back("finish " + w.pageTitle()); }
  void webViewDidFailLoad(WebView&, const std::string& error) override {
    log.push_back("fail " + error);
  }
};

class WebViewTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_TRUE(server.start(0));
    server.route("GET", "/page", [](const sim::HttpRequestView&) {
      sim::HttpReply r = sim::HttpReply::text(
          "<html><head><title>积分商城</title></head><body><a "
          "href=\"/next\">next</a></body></html>");
      r.contentType = "text/html; charset=utf-8";
      return r;
    });
    server.route("GET", "/moved", [](const sim::HttpRequestView&) {
      sim::HttpReply r = sim::HttpReply::text("", 302);
      r.headers.push_back({"Location", "/Home/JSCallBackToAppCommand"});
      return r;
    });
    server.route("GET", "/refresh", [](const sim::HttpRequestView&) {
      sim::HttpReply r = sim::HttpReply::text(
          "<html><head><meta http-equiv=\"refresh\" content=\"2; url=/page\"></head></html>");
      r.contentType = "text/html";
      return r;
    });
    web = make<WebView>(Rect(0, 20, 320, 548));
    web->setPageLoader(std::make_shared<HttpPageLoader>(client));
    pages = std::make_shared<Pages>();
    web->setDelegate(pages);
  }
  URLRequest request(const std::string& path) {
    URLRequest r;
    r.url = server.baseUrl() + path;
    return r;
  }
  bool waitFor(std::size_t events) {
    return RunLoop::main().runUntil([&] { return pages->log.size() >= events; }, 10);
  }

  sim::HttpServer server;
  HttpClient client;
  std::shared_ptr<WebView> web;
  std::shared_ptr<Pages> pages;
};

TEST_F(WebViewTest, LoadsAPageAfterAskingTheDelegate) {
  web->loadRequest(request("/page"));
  EXPECT_THAT(pages->log, ElementsAre("should /page", "start"));
  EXPECT_TRUE(web->isLoading());
  ASSERT_TRUE(waitFor(3));
  EXPECT_THAT(pages->log, ElementsAre("should /page", "start", "finish 积分商城"));
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(web->pageText(), "next");
  EXPECT_THAT(web->pageLinks(), ElementsAre(server.baseUrl() + "/next"));
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "积分商城");
}

TEST_F(WebViewTest, ContentHeightIsAPerPageSetting) {
  web->loadRequest(request("/page"));
  ASSERT_TRUE(waitFor(3));
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.body.scrollHeight"), "548");
  WebView::setContentHeight(server.baseUrl() + "/page", 1234.5);
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.body.scrollHeight"), "1234.5");
  EXPECT_EQ(web->stringByEvaluatingJavaScript("window.alert(1)"), "");
}

TEST_F(WebViewTest, APageMayStateItsContentHeight) {
  server.route("GET", "/tall", [](const sim::HttpRequestView&) {
    sim::HttpReply r = sim::HttpReply::text(
        "<html><head><meta name=\"Content-Height\" content=\"1800\"></head></html>");
    r.contentType = "text/html";
    return r;
  });
  web->loadRequest(request("/tall"));
  ASSERT_TRUE(waitFor(3));
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.body.scrollHeight"), "1800");
  EXPECT_EQ(web->scrollView()->contentSize().height, 1800);
  WebView::setContentHeight(server.baseUrl() + "/tall", 900);
  EXPECT_EQ(web->contentHeight(), 900) << "the setting comes first";

  web->loadRequest(request("/page"));
  ASSERT_TRUE(waitFor(6));
  EXPECT_EQ(web->contentHeight(), 548) << "a page that states nothing has the view's height";
}

TEST_F(WebViewTest, ARefusedLinkIsNotLoaded) {
  web->loadRequest(request("/page"));
  ASSERT_TRUE(waitFor(3));
  pages->log.clear();
  web->followLink("/Account/Index?ret=%4ASCallBackToAppCommand");
  web->followLink("JSCallBack%54oAppCommand");
  EXPECT_THAT(pages->log, ElementsAre("should /Account/Index?ret=%4ASCallBackToAppCommand (link)",
                                      "should /JSCallBack%54oAppCommand (link)"));
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(server.requestsTo("/JSCallBackToAppCommand").size(), 0u);
}

TEST_F(WebViewTest, ARedirectIsAskedForAndARefusedOneShowsNothing) {
  web->loadRequest(request("/moved"));
  ASSERT_TRUE(waitFor(4));
  EXPECT_THAT(pages->log, ElementsAre("should /moved", "start",
                                      "should /Home/JSCallBackToAppCommand", "fail cancelled"));
  EXPECT_EQ(web->pageURL(), "");
}

TEST_F(WebViewTest, AFailedLoadAndANewLoadOverAPendingOneReportFailures) {
  server.dropConnections("/page");
  web->loadRequest(request("/page"));
  ASSERT_TRUE(waitFor(3));
  EXPECT_EQ(pages->log[2].rfind("fail ", 0), 0u);
  server.clearHooks();
  pages->log.clear();
  server.delayReplies("/page", 2);
  web->loadRequest(request("/page"));
  web->reload();
  EXPECT_THAT(pages->log,
              ElementsAre("should /page", "start", "should /page", "fail cancelled", "start"));
}

TEST_F(WebViewTest, PhoneLinksGoToTheSystemAndOtherSchemesFail) {
  web->loadRequest(request("/page"));
  ASSERT_TRUE(waitFor(3));
  pages->log.clear();
  web->followLink("tel://4000000000");
  ASSERT_FALSE(PhoneDialer::calls().empty());
  EXPECT_EQ(PhoneDialer::calls().back().number, "4000000000");
  EXPECT_TRUE(PhoneDialer::calls().back().asked) << "a page's link asks the player first";
  web->followLink("telk://back");
  ASSERT_EQ(pages->log.size(), 3u);
  EXPECT_EQ(pages->log[2], "fail unsupported URL");
  EXPECT_EQ(web->pageTitle(), "积分商城") << "the page stays";
}

TEST_F(WebViewTest, AMetaRefreshMovesOnAfterItsDelay) {
  web->loadRequest(request("/refresh"));
  ASSERT_TRUE(waitFor(3));
  pages->log.clear();
  RunLoop::main().advance(1.9);
  EXPECT_TRUE(pages->log.empty());
  RunLoop::main().advance(0.1);
  ASSERT_TRUE(waitFor(3));
  EXPECT_THAT(pages->log, ElementsAre("should /page", "start", "finish 积分商城"));
}

TEST_F(WebViewTest, GoingBackReturnsToThePagesShownBefore) {
  server.route("GET", "/other", [](const sim::HttpRequestView&) {
    sim::HttpReply r = sim::HttpReply::text("<html><head><title>other</title></head></html>");
    r.contentType = "text/html";
    return r;
  });
  EXPECT_FALSE(web->canGoBack());
  web->goBack();
  EXPECT_TRUE(pages->log.empty()) << "nothing to go back to";

  web->loadRequest(request("/page"));
  ASSERT_TRUE(waitFor(3));
  web->reload();
  ASSERT_TRUE(waitFor(6));
  EXPECT_FALSE(web->canGoBack()) << "a reload adds no page";
  web->followLink("/other");
  ASSERT_TRUE(waitFor(9));
  EXPECT_TRUE(web->canGoBack());

  pages->log.clear();
  web->goBack();
  ASSERT_TRUE(waitFor(3));
  EXPECT_THAT(pages->log, ElementsAre("should /page", "start", "finish 积分商城"));
  EXPECT_EQ(web->pageURL(), server.baseUrl() + "/page");
  EXPECT_FALSE(web->canGoBack());

  server.dropConnections("/page");
  web->followLink("/other");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10));
  pages->log.clear();
  web->goBack();
  ASSERT_TRUE(waitFor(3));
  EXPECT_EQ(pages->log[2].rfind("fail ", 0), 0u);
  EXPECT_TRUE(web->canGoBack()) << "a failed return keeps the way back";
  EXPECT_EQ(web->pageURL(), server.baseUrl() + "/other");
}

TEST_F(WebViewTest, AnImageViewShowsItsPlaceholderUntilItsPictureLoads) {
  auto head = make<ImageView>(Rect(5, 25, 40, 40));
  std::string error;
  bool done = false;
  head->setImageWithURL("http://127.0.0.1:1/head.png", Image::named("chat_person.png"),
                        [&](ImagePtr, const std::string& e, ImageCacheType, const std::string&) {
                          error = e;
                          done = true;
                        });
  EXPECT_EQ(testsupport::pictureName(head->image()), "chat_person.png");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(testsupport::pictureName(head->image()), "chat_person.png")
      << "a picture that cannot load leaves it";
}

TEST(ResolveURLTest, RelativeAddressesTakeTheBasesParts) {
  const std::string base = "http://h:8380/app/faq.html?x=1";
  EXPECT_EQ(resolveURL(base, "/a/b"), "http://h:8380/a/b");
  EXPECT_EQ(resolveURL(base, "c.html"), "http://h:8380/app/c.html");
  EXPECT_EQ(resolveURL(base, "?y=2"), "http://h:8380/app/faq.html?y=2");
  EXPECT_EQ(resolveURL(base, "https://o/p"), "https://o/p");
  EXPECT_EQ(resolveURL(base, "//o/p"), "http://o/p");
  EXPECT_EQ(resolveURL(base, "share?to=http://o/p"), "http://h:8380/app/share?to=http://o/p")
      << "a colon after the first \"?\" or \"/\" starts no scheme";
}

}  // namespace
