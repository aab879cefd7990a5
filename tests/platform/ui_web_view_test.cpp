/*
 * Runs the web view end to end against a local sim::HttpServer. WebViewTest starts the server on a
 * free port with a few routes, gives the web view an HttpPageLoader over a shared HttpClient, and
 * installs Pages. Pages is a delegate that logs each question and event as a string and refuses
 * addresses that end in a set suffix. load() waits for a finish event and then clears both logs,
 * so later checks see only what follows. The tests drive loads, failures, redirects, refreshes,
 * history, forms, charsets and scaling, and look at the results through the player's actions,
 * snapshots and describeScreen. The last cases test PageDocument and resolveURL directly, without
 * a server.
 */
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <unicode/ucnv.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/Application.h"
#include "platform/ui/HttpPageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageResources.h"
#include "sim/HttpServer.h"
#include "tests/platform/web_pictures.h"
#include "tests/support/PictureName.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/WaitUntil.h"

using namespace platform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using webtest::pngReply;
using webtest::solidPng;

namespace {

// Records the web view's questions and events; refuses addresses that end in `refuseSuffix`.
class Pages : public WebViewDelegate {
 public:
  // Each should/start/finish/fail event as one string.
  std::vector<std::string> log;
  // Every request put to the delegate, refused ones included.
  std::vector<URLRequest> asked;
  std::string refuseSuffix = "JSCallBackToAppCommand";
  bool webViewShouldStartLoad(WebView&, const URLRequest& r, WebViewNavigationType type) override {
    asked.push_back(r);
    auto slash = r.url.find('/', r.url.find("//") + 2);
    std::string path = r.url.find("//") == std::string::npos || slash == std::string::npos
                           ? r.url
                           : r.url.substr(slash);
    std::string how = type == WebViewNavigationType::LinkClicked     ? " (link)"
                      : type == WebViewNavigationType::FormSubmitted ? " (form)"
                                                                     : "";
    log.push_back("should " + path + how);
    // The address is percent-decoded before the suffix check, so "%54oAppCommand" is still
    // refused; where decoding fails, the raw address is checked.
    return !endsWith(percentDecode(r.url).value_or(r.url), refuseSuffix);
  }
  void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
  void webViewDidFinishLoad(WebView& w) override { log.push_back("finish " + w.pageTitle()); }
  void webViewDidFailLoad(WebView&, const std::string& error) override {
    log.push_back("fail " + error);
  }
};

// An action the player takes, with why it could not be done.
#define ASSERT_DONE(action)                                                 \
  do {                                                                      \
    ActionResult result_ = (action);                                        \
    ASSERT_TRUE(result_.ok()) << result_.error << "\n" << describeScreen(); \
  } while (false)

sim::HttpReply html(std::string body) {
  sim::HttpReply r = sim::HttpReply::text(std::move(body));
  // The text reply's content type is replaced so the body is read as UTF-8 HTML.
  r.contentType = "text/html; charset=utf-8";
  return r;
}

class WebViewTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Port 0 lets the server choose a free port; baseUrl() carries the port it got.
    ASSERT_TRUE(server.start(0));
    route(
        "/page",
        "<html><head><title>积分商城</title></head><body><a href=\"/next\">next</a></body></html>");
    server.route("GET", "/moved", [](const sim::HttpRequestView&) {
      sim::HttpReply r = sim::HttpReply::text("", 302);
      // /moved redirects to an address that ends in Pages' refused suffix.
      r.headers.push_back({"Location", "/Home/JSCallBackToAppCommand"});
      return r;
    });
    route("/refresh",
          "<html><head><meta http-equiv=\"refresh\" content=\"2; url=/page\"></head></html>");
    web = make<WebView>(Rect(0, 20, 320, 548));
    web->setPageLoader(std::make_shared<HttpPageLoader>(client));
    pages = std::make_shared<Pages>();
    web->setDelegate(pages);
  }
  void route(const std::string& path, const std::string& body) {
    server.route("GET", path, [body](const sim::HttpRequestView&) { return html(body); });
  }
  URLRequest request(const std::string& path) {
    URLRequest r;
    r.url = server.baseUrl() + path;
    return r;
  }
  bool waitFor(std::size_t events) {
    // The count is of all events in the log, not new ones, so callers pass the log's expected
    // length.
    return testsupport::waitForOutside([&] { return pages->log.size() >= events; });
  }
  // Shows the web view alone in a key window, for the player's taps and typing.
  void showInWindow() {
    window = make<Window>();
    window->addSubview(web);
    window->makeKeyAndVisible();
  }
  void load(const std::string& path) {
    pages->log.clear();
    web->loadRequest(request(path));
    ASSERT_TRUE(testsupport::waitForOutside([&] {
      // Waits until the last event is a finish; a failure leaves the wait to time out and prints
      // the log.
      return !pages->log.empty() && startsWith(pages->log.back(), "finish");
    })) << testing::PrintToString(pages->log);
    // Both logs are cleared so a test's checks start with the first event after the page is shown.
    pages->log.clear();
    pages->asked.clear();
  }

  sim::HttpServer server;
  HttpClient client;
  std::shared_ptr<WebView> web;
  std::shared_ptr<Pages> pages;
  std::shared_ptr<Window> window;
};

TEST_F(WebViewTest, LoadsAPageAfterAskingTheDelegate) {
  web->loadRequest(request("/page"));
  // The question and the start come straight from loadRequest; the finish arrives later from the
  // network.
  EXPECT_THAT(pages->log, ElementsAre("should /page", "start"));
  EXPECT_TRUE(web->isLoading());
  ASSERT_TRUE(waitFor(3));
  EXPECT_THAT(pages->log, ElementsAre("should /page", "start", "finish 积分商城"));
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(web->pageText(), "next");
  EXPECT_THAT(web->pageLinks(), ElementsAre(server.baseUrl() + "/next"));
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "积分商城");
  EXPECT_EQ(web->stringByEvaluatingJavaScript("window.alert(1)"), "");
}

TEST_F(WebViewTest, TheScrollHeightIsTheLayoutsAtTheViewsWidth) {
  route("/tall",
        "<html><head><meta name=\"content-height\" content=\"1800\"><style>body{margin:0}"
        "</style></head><body><div style=\"height:1234px\">a</div></body></html>");
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  route("/text", "<html><body style=\"margin:0\"><p style=\"margin:0;font-size:16px\">" + words +
                     "</p></body></html>");
  load("/tall");
  // The div's 1234 pixels are what the layout gives; the meta tag's 1800 is not used.
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.body.scrollHeight"), "1234")
      << "laid out, whatever a meta tag states";
  EXPECT_EQ(web->scrollView()->contentSize().height, 1234);
  // A height set for this address is answered in place of the layout's 1234.
  WebView::setContentHeight(server.baseUrl() + "/tall", 900);
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.body.scrollHeight"), "900")
      << "the setting comes first";

  load("/text");
  const double wide = std::stod(web->stringByEvaluatingJavaScript("document.body.scrollHeight"));
  // Halves the view's width, from 320 to 160.
  web->setFrame(Rect(0, 20, 160, 548));
  // Asking lays the page out at the new width; the answer comes from its page process.
  web->stringByEvaluatingJavaScript("document.body.scrollHeight");
  ASSERT_TRUE(testsupport::waitForPages());
  const double narrow = std::stod(web->stringByEvaluatingJavaScript("document.body.scrollHeight"));
  EXPECT_GT(wide, 16);
  // At half the width, the text wraps into more than one and a half times the lines.
  EXPECT_GT(narrow, wide * 1.5) << "the text wraps into more lines at half the width";
  EXPECT_LT(wide, 548) << "a short page is as high as its text, not as the view";
}

TEST_F(WebViewTest, PicturesAndStyleSheetsArriveBeforeTheLoadFinishesAndAreCached) {
  const std::string red = solidPng(40, 30, Color::red());
  server.route("GET", "/p.png", [red](const sim::HttpRequestView&) { return pngReply(red); });
  server.route("GET", "/s.css", [](const sim::HttpRequestView&) {
    sim::HttpReply r = sim::HttpReply::text("body{margin:0} .box{height:300px;background:#00f}");
    r.contentType = "text/css";
    return r;
  });
  route("/pictured",
        "<html><head><link rel=\"stylesheet\" href=\"s.css\"></head><body><div class=\"box\">"
        "</div><img src=\"/p.png\" style=\"display:block\"><img src=\"/missing.png\" "
        "style=\"display:block\"></body></html>");
  load("/pictured");
  // The box is 300 high and the picture 30; the missing picture adds no height.
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.body.scrollHeight"), "330")
      << "the style sheet's box and the picture's height";
  EXPECT_EQ(server.requestsTo("/p.png").size(), 1u);
  EXPECT_EQ(server.requestsTo("/s.css").size(), 1u);

  auto shot = web->snapshot(1);
  EXPECT_EQ(shot->pixels().colorAt(10, 10), Color::blue()) << "the style sheet's background";
  EXPECT_EQ(shot->pixels().colorAt(10, 310), Color::red()) << "the picture";
  // Point (60, 310) lies right of the 40-point-wide picture, on the page's white.
  EXPECT_EQ(shot->pixels().colorAt(60, 310), Color::whiteColor());

  load("/pictured");
  EXPECT_EQ(server.requestsTo("/p.png").size(), 1u) << "pictures are cached";
  EXPECT_EQ(server.requestsTo("/s.css").size(), 1u) << "style sheets are cached";
  // The missing picture is requested once for each of the two loads.
  EXPECT_EQ(server.requestsTo("/missing.png").size(), 2u) << "a failed picture is asked again";
}

TEST_F(WebViewTest, ARefusedLinkIsNotLoaded) {
  load("/page");
  // "%4A" decodes to 'J' and "%54" to 'T', so both addresses decode to ones ending in the refused
  // suffix.
  web->followLink("/Account/Index?ret=%4ASCallBackToAppCommand");
  web->followLink("JSCallBack%54oAppCommand");
  EXPECT_THAT(pages->log, ElementsAre("should /Account/Index?ret=%4ASCallBackToAppCommand (link)",
                                      "should /JSCallBack%54oAppCommand (link)"));
  EXPECT_FALSE(web->isLoading());
  // Neither refused link reaches the server, even as a decoded path.
  EXPECT_EQ(server.requestsTo("/JSCallBackToAppCommand").size(), 0u);
}

TEST_F(WebViewTest, ARedirectIsAskedForAndARefusedOneShowsNothing) {
  web->loadRequest(request("/moved"));
  // The redirect's target is put to the delegate like a new load; refusing it ends the load as
  // "cancelled" and keeps no page address.
  ASSERT_TRUE(waitFor(4));
  EXPECT_THAT(pages->log, ElementsAre("should /moved", "start",
                                      "should /Home/JSCallBackToAppCommand", "fail cancelled"));
  EXPECT_EQ(web->pageURL(), "");
}

TEST_F(WebViewTest, AFailedLoadAndANewLoadOverAPendingOneReportFailures) {
  server.dropConnections("/page");
  web->loadRequest(request("/page"));
  ASSERT_TRUE(waitFor(3));
  // The dropped connection turns the third event into a failure.
  EXPECT_EQ(pages->log[2].rfind("fail ", 0), 0u);
  server.clearHooks();
  pages->log.clear();
  // Replies are delayed so the first load is still pending when reload starts another.
  server.delayReplies("/page", 2);
  web->loadRequest(request("/page"));
  web->reload();
  // The reload's question comes before the pending load is cancelled; then the new load starts.
  EXPECT_THAT(pages->log,
              ElementsAre("should /page", "start", "should /page", "fail cancelled", "start"));
}

// Whatever way a load fails, the view says so in words with why, and the delegate hears it.
TEST_F(WebViewTest, AFailedLoadSaysWhyInsteadOfABlankPage) {
  server.dropConnections("/closed");
  server.route("GET", "/loop", [](const sim::HttpRequestView&) {
    sim::HttpReply r = sim::HttpReply::text("", 302);
    r.headers.push_back({"Location", "/loop"});
    return r;
  });
  // A textarea of kMaxFormURLBytes bytes makes the GET address too long; the short form's 100
  // fewer bytes stay under the bound.
  route("/long-form", "<form action=\"/sent\"><textarea name=\"t\">" +
                          std::string(WebView::kMaxFormURLBytes, 'x') +
                          "</textarea><input type=\"submit\" value=\"发送\"></form>");
  route("/short-form", "<form action=\"/sent\"><textarea name=\"t\">" +
                           std::string(WebView::kMaxFormURLBytes - 100, 'x') +
                           "</textarea><input type=\"submit\" value=\"发送\"></form>");
  route("/sent", "<p>sent</p>");
  showInWindow();
  auto failsWithWords = [&](const std::string& why) {
    ASSERT_TRUE(testsupport::waitForOutside([&] {
      return !pages->log.empty() && startsWith(pages->log.back(), "fail ");
    })) << testing::PrintToString(pages->log);
    const std::string error = pages->log.back().substr(5);
    EXPECT_FALSE(error.empty());
    EXPECT_THAT(error, HasSubstr(why));
    EXPECT_THAT(describeScreen(), HasSubstr(WebView::kLoadFailedText));
    EXPECT_THAT(describeScreen(), HasSubstr(error)) << "the console prints why";
  };
  const std::pair<std::string, std::string> addresses[] = {
      {"http://127.0.0.1:1/refused", ""},
      {server.baseUrl() + "/closed", ""},
      {server.baseUrl() + "/loop", "redirect"},
  };
  for (const auto& [url, why] : addresses) {
    SCOPED_TRACE(url);
    pages->log.clear();
    URLRequest r;
    r.url = url;
    web->loadRequest(r);
    failsWithWords(why);
  }
  // A form too long to send by GET fails before it is sent; one at the bound is sent.
  load("/long-form");
  ASSERT_DONE(tap("发送"));
  failsWithWords(WebView::kFormTooLongError);
  EXPECT_TRUE(server.requestsTo("/sent").empty());
  load("/short-form");
  // The failure text from the long form is gone once another page loads.
  EXPECT_THAT(describeScreen(), Not(HasSubstr(WebView::kLoadFailedText))) << "a new load clears it";
  ASSERT_DONE(tap("发送"));
  ASSERT_TRUE(testsupport::waitForOutside([&] { return web->pageText() == "sent"; }))
      << describeScreen();
}

TEST_F(WebViewTest, OtherSchemesGoToTheDelegateAndAreNeverFetched) {
  route("/links",
        "<html><head><title>links</title></head><body><a href=\"javascript:void(0)\">js</a> "
        "<a href=\"tel://4000000000\">call</a> <a href=\"sms:10086\">sms</a> "
        "<a href=\"telk://back\">back</a> <a href=\"data:text/html,hi\">data</a> "
        "<a href=\"about:blank\">blank</a></body></html>");
  load("/links");
  const auto links = web->pageLinks();
  ASSERT_EQ(links.size(), 6u);
  // The first link stays as written and is not resolved against the page's address.
  EXPECT_EQ(links[0], "javascript:void(0)") << "an address with a scheme is not a path";

  struct Case {
    std::size_t link;
    std::vector<std::string> events;
    std::string title;  // of the page shown after
  };
  const Case cases[] = {
      {0, {"should javascript:void(0) (link)"}, "links"},
      {1, {"should tel://4000000000 (link)"}, "links"},
      {2, {"should sms:10086 (link)"}, "links"},
      {3, {"should telk://back (link)", "fail unsupported URL"}, "links"},
      {4, {"should data:text/html,hi (link)", "fail unsupported URL"}, "links"},
      {5, {"should about:blank (link)", "finish "}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(links[c.link]);
    pages->log.clear();
    web->followLink(links[c.link]);
    RunLoop::main().advance(0.1);
    EXPECT_EQ(pages->log, c.events);
    EXPECT_EQ(web->pageTitle(), c.title);
  }
  ASSERT_FALSE(PhoneDialer::calls().empty());
  EXPECT_EQ(PhoneDialer::calls().back().number, "4000000000");
  EXPECT_TRUE(PhoneDialer::calls().back().asked) << "a page's link asks the player first";
  // Only the sms:, telk: and data: links are handed to the application, in the order they were
  // followed.
  EXPECT_THAT(Application::shared().openedURLs(),
              ElementsAre("sms:10086", "telk://back", "data:text/html,hi"));
  // No request path holds a colon, so no link of another scheme reached the server.
  for (const auto& r : server.requests()) EXPECT_THAT(r.path, Not(HasSubstr(":")));
}

TEST_F(WebViewTest, ATapOnALinkFollowsIt) {
  route("/tap",
        "<html><body style=\"margin:0\"><p style=\"margin:0\"><a href=\"javascript:go()\" "
        "style=\"display:block;height:40px\">go</a><a href=\"/page\" "
        "style=\"display:block;height:40px\">on</a></p></body></html>");
  load("/tap");
  showInWindow();
  // y 20 lies in the first 40-point link block and y 60 in the second.
  ASSERT_DONE(touchPath(*web, {Point(100, 20)}));
  EXPECT_THAT(pages->log, ElementsAre("should javascript:go() (link)"));
  ASSERT_DONE(touchPath(*web, {Point(100, 60)}));
  // The javascript question plus the second link's question, start and finish make four events.
  ASSERT_TRUE(waitFor(4));
  EXPECT_EQ(pages->log[1], "should /page (link)");
  EXPECT_EQ(pages->log[3], "finish 积分商城");
  EXPECT_EQ(server.requestsTo("/go()").size(), 0u);
}

TEST_F(WebViewTest, AMetaRefreshMovesOnAfterItsDelay) {
  web->loadRequest(request("/refresh"));
  ASSERT_TRUE(waitFor(3));
  pages->log.clear();
  // At 1.9 nothing has happened; the next 0.1 reaches the refresh's 2.
  RunLoop::main().advance(1.9);
  EXPECT_TRUE(pages->log.empty());
  RunLoop::main().advance(0.1);
  ASSERT_TRUE(waitFor(3));
  EXPECT_THAT(pages->log, ElementsAre("should /page", "start", "finish 积分商城"));
}

TEST_F(WebViewTest, AZeroSecondSelfRefreshWaitsASecondAndStopsAfterAFewTimes) {
  route("/again", "<html><head><meta http-equiv=\"refresh\" content=\"0\"></head></html>");
  const auto refreshes = static_cast<std::size_t>(WebView::kMaxRefreshesInARow);
  // Twenty half-second steps make 10 of clock time, with each refresh load allowed to finish
  // before the next step.
  auto refreshUntilStopped = [&] {
    for (int i = 0; i < 20; ++i) {
      RunLoop::main().advance(0.5);
      testsupport::waitForOutside([&] { return !web->isLoading(); });
    }
  };
  load("/again");
  RunLoop::main().advance(0.9);
  // A delay of 0 is lengthened to a full second, so only the first request is seen after 0.9.
  EXPECT_EQ(server.requestsTo("/again").size(), 1u) << "less than a second waits a second";
  refreshUntilStopped();
  // The first load plus kMaxRefreshesInARow refreshes; after that the page is left alone.
  EXPECT_EQ(server.requestsTo("/again").size(), 1u + refreshes);

  // The player's own loads of the same page are no refreshes: each starts the count again.
  web->reload();
  refreshUntilStopped();
  // Each of the player's loads adds one request and a fresh run of refreshes.
  EXPECT_EQ(server.requestsTo("/again").size(), 2u + 2 * refreshes) << "after a reload";
  web->followLink("/again");
  refreshUntilStopped();
  EXPECT_EQ(server.requestsTo("/again").size(), 3u + 3 * refreshes) << "after a link to it";
  load("/page");
  load("/again");
  refreshUntilStopped();
  EXPECT_EQ(server.requestsTo("/again").size(), 4u + 4 * refreshes) << "after another page";
}

TEST_F(WebViewTest, GoingBackReturnsToThePagesShownBefore) {
  route("/other", "<html><head><title>other</title></head></html>");
  EXPECT_FALSE(web->canGoBack());
  web->goBack();
  EXPECT_TRUE(pages->log.empty()) << "nothing to go back to";

  web->loadRequest(request("/page"));
  ASSERT_TRUE(waitFor(3));
  web->reload();
  ASSERT_TRUE(waitFor(6));
  // reload repeats the current entry and adds none to the history.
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

  // With /page dropped, going back from /other must fail.
  server.dropConnections("/page");
  web->followLink("/other");
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
  pages->log.clear();
  web->goBack();
  ASSERT_TRUE(waitFor(3));
  EXPECT_EQ(pages->log[2].rfind("fail ", 0), 0u);
  // After the failed return, the history still holds /page and the view still shows /other.
  EXPECT_TRUE(web->canGoBack()) << "a failed return keeps the way back";
  EXPECT_EQ(web->pageURL(), server.baseUrl() + "/other");
}

// A printf format: %s takes the form's method. A GET form replaces the action's "?old=1" with its
// fields; a POST form keeps it.
constexpr const char* kForm =
    "<html><head><title>form</title></head><body>"
    "<form method=\"%s\" action=\"/sent?old=1\">"
    "<p><label for=\"acc\">账号</label><input id=\"acc\" name=\"account\" "
    "placeholder=\"手机号/邮箱\"></p>"
    "<p><input name=\"pwd\" type=\"password\" placeholder=\"密码\"></p>"
    "<p><input name=\"age\" type=\"number\"></p>"
    "<input type=\"hidden\" name=\"from\" value=\"app&web\">"
    "<p><label><input type=\"checkbox\" name=\"keep\">记住我</label>"
    "<input type=\"checkbox\" name=\"news\" value=\"yes\" checked>"
    "<input type=\"checkbox\" name=\"off\" disabled></p>"
    "<p><select name=\"city\"><option value=\"sh\">上海</option><option>北京</option></select></p>"
    "<p><textarea name=\"note\">初始</textarea></p>"
    "<p><button name=\"go\" value=\"1\">提交</button> <input type=\"submit\" name=\"other\" "
    "value=\"另一个\"></p>"
    "</form></body></html>";

TEST_F(WebViewTest, AFormIsFilledInAndSentAsABrowserSendsIt) {
  for (const std::string method : {"get", "post"}) {
    SCOPED_TRACE(method);
    char page[2048];
    std::snprintf(page, sizeof page, kForm, method.c_str());
    route("/form-" + method, page);
    server.route("POST", "/sent", [](const sim::HttpRequestView&) { return html("<p>ok</p>"); });
    server.route("GET", "/sent", [](const sim::HttpRequestView&) { return html("<p>ok</p>"); });
    load("/form-" + method);
    showInWindow();

    ASSERT_DONE(type("手机号/邮箱", "a b+c"));  // by placeholder
    // Typing into a field found by its label appends to what is already there, giving "a b+c中".
    ASSERT_DONE(type("账号", "中"));            // by its label, after what is there
    ASSERT_DONE(type("pwd", "secret"));         // by name
    ASSERT_DONE(type("age", "7"));
    ASSERT_DONE(tap("记住我"));  // a checkbox by its label
    // "news" starts checked, so this tap unchecks it and it is not sent.
    ASSERT_DONE(tap("news"));    // and by name: unchecked
    ASSERT_DONE(tap("上海"));    // the select's sheet
    // The select's sheet is answered with the second option, which has no value attribute, so its
    // text is sent.
    ASSERT_DONE(answerAlert("北京"));
    ASSERT_DONE(type("note", "!"));
    ASSERT_DONE(tap("提交"));

    ASSERT_EQ(pages->asked.size(), 1u);
    const URLRequest& sent = pages->asked.front();
    // Fields go in document order: a space as '+', a '+' as %2B, '&' as %26 and UTF-8 bytes
    // percent-escaped. The unchecked and disabled boxes are left out, and only the pressed
    // button's name and value are sent.
    EXPECT_EQ(pages->log.front(), method == "get"
                                      ? "should /sent?account=a+b%2Bc%E4%B8%AD&pwd="
                                        "secret&age=7&from=app%26web&keep=on&city=%E5%"
                                        "8C%97%E4%BA%AC&note=%E5%88%9D%E5%A7%8B%21&go=1 "
                                        "(form)"
                                      : "should /sent?old=1 (form)");
    if (method == "post") {
      EXPECT_EQ(sent.httpMethod, "POST");
      using F = std::pair<std::string, std::string>;
      EXPECT_THAT(sent.formFields,
                  ElementsAre(F{"account", "a b+c中"}, F{"pwd", "secret"}, F{"age", "7"},
                              F{"from", "app&web"}, F{"keep", "on"}, F{"city", "北京"},
                              F{"note", "初始!"}, F{"go", "1"}));
    }
    ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
    auto got = server.requestsTo("/sent");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().method, method == "get" ? "GET" : "POST");
    // GET sends its fields in the query and POST in the body; both decode to the typed text.
    auto account =
        method == "get" ? got.back().queryParam("account") : got.back().formParam("account");
    EXPECT_EQ(account.value_or(""), "a b+c中");
    // A browser writes a space as "+" in a posted form too.
    if (method == "post") {
      EXPECT_THAT(got.back().body, HasSubstr("account=a+b%2Bc%E4%B8%AD&"));
    }
    EXPECT_EQ(web->pageText(), "ok");
  }
}

TEST_F(WebViewTest, ReturnInAFieldSendsItsForm) {
  route("/search", "<form action=\"/find\"><input name=\"q\" placeholder=\"搜索\"></form>");
  route("/find", "<p>found</p>");
  load("/search");
  showInWindow();
  // A newline typed into the field submits its form.
  ASSERT_DONE(type("搜索", "hero\n"));
  ASSERT_TRUE(testsupport::waitForOutside([&] { return web->pageText() == "found"; }));
  EXPECT_EQ(server.requestsTo("/find").back().queryParam("q").value_or(""), "hero");
  // The form's field becomes the GET query of the asked address.
  EXPECT_EQ(pages->asked.front().url, server.baseUrl() + "/find?q=hero");
}

TEST_F(WebViewTest, TheScreenShowsThePagesStructure) {
  const std::string red = solidPng(8, 8, Color::red());
  server.route("GET", "/img/hero.png",
               [red](const sim::HttpRequestView&) { return pngReply(red); });
  route("/structure",
        "<html><head><title>榜</title><style>.gone{display:none} .ghost{visibility:hidden}"
        "</style><script>var hidden = 1;</script></head><body>"
        "<h1>绝世名将榜</h1><p>本赛季  <b>名将</b>，<a href=\"/a\">详情</a>。</p>"
        "<p class=\"gone\">不显示</p><p class=\"ghost\">看不见</p>"
        "<ol><li>烈风骑</li><li>碧水谋士</li></ol><ul><li>一</li></ul>"
        "<table><tr><th>排名</th><th>名将</th></tr><tr><td>1</td><td><img "
        "src=\"/img/hero.png?v=2\">烈风骑</td></tr></table>"
        "<p>问：<br>答：好</p>"
        "<form><input name=\"q\" placeholder=\"搜索\"> <input name=\"v\" value=\"有值\">"
        "<button>搜</button></form>"
        "<p><a href=\"/b\"><img src=\"/img/hero.png\"></a><a class=\"gone\" href=\"/c\">c</a></p>"
        "</body></html>");
  load("/structure");
  showInWindow();
  // Display:none and visibility:hidden elements, scripts and styles are left out, and runs of
  // spaces collapse. Links are numbered in page order, pictures are named by their file without
  // the query, and list items, table rows and <br> lines each get a line.
  EXPECT_EQ(describeScreen(), "web \"榜\" " + server.baseUrl() +
                                  "/structure\n"
                                  "  h1 \"绝世名将榜\"\n"
                                  "  \"本赛季 名将，\" link 0 \"详情\" \"。\"\n"
                                  "  1. \"烈风骑\"\n"
                                  "  2. \"碧水谋士\"\n"
                                  "  • \"一\"\n"
                                  "  row: \"排名\" | \"名将\"\n"
                                  "  row: \"1\" | picture hero.png \"烈风骑\"\n"
                                  "  \"问：\"\n"
                                  "  \"答：好\"\n"
                                  "  field (placeholder \"搜索\") field \"有值\" [搜]\n"
                                  "  link 1 picture hero.png\n");
  // The hidden link to /c is not listed.
  EXPECT_THAT(web->pageLinks(), ElementsAre(server.baseUrl() + "/a", server.baseUrl() + "/b"));
}

TEST_F(WebViewTest, LinksReadAsTheirTextOrPicturesAndPicturesAsTheirNamesWhereTheyShow) {
  route("/linked",
        "<html><body style=\"margin:0\"><p style=\"margin:0\"><a href=\"/a\">详情</a></p>"
        "<a href=\"/b\"><img src=\"/img/hero.png?v=2\" alt=\"英雄\" width=\"20\" "
        "height=\"10\"></a><a href=\"/c\"><img src=\"/img/x.png\" width=\"5\" "
        "height=\"5\"><img src=\"/img/y.png\" width=\"5\" height=\"5\"></a>"
        "<img src=\"/img/gone.png\" style=\"display:none\">"
        "<img src=\"/img/own.png\" style=\"display:block\" width=\"30\" height=\"40\">"
        "</body></html>");
  load("/linked");
  // A link reads as its text, else its picture's alt, else its pictures' file names joined by a
  // space.
  EXPECT_THAT(web->pageLinkTexts(), ElementsAre("详情", "英雄", "x.png y.png"));
  const auto pictures = web->pagePictures();
  std::vector<std::string> names;
  for (const auto& p : pictures) names.push_back(p.name);
  // The display:none picture is left out, and names drop the query, as with hero.png?v=2.
  EXPECT_THAT(names, ElementsAre("hero.png", "x.png", "y.png", "own.png"));
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_EQ(pictures[3].frameInWindow.size, Size(30, 40));
  EXPECT_EQ(pictures[3].frameInWindow.x(), 0);
  EXPECT_GT(pictures[3].frameInWindow.y(), pictures[0].frameInWindow.y())
      << "below the links, in window points";
  // The web view's frame starts at y 20 in the window, so picture frames there start no higher.
  EXPECT_GE(pictures[0].frameInWindow.y(), 20) << "the web view's own place in the window";
}

TEST_F(WebViewTest, AnImageViewShowsItsPlaceholderUntilItsPictureLoads) {
  auto head = make<ImageView>(Rect(5, 25, 40, 40));
  std::string error;
  bool done = false;
  // Port 1 is expected to refuse, so the load fails and the callback gets a non-empty error.
  head->setImageWithURL("http://127.0.0.1:1/head.png", Image::named("chat_person.png"),
                        [&](ImagePtr, const std::string& e, ImageCacheType, const std::string&) {
                          error = e;
                          done = true;
                        });
  EXPECT_EQ(testsupport::pictureName(head->image()), "chat_person.png");
  ASSERT_TRUE(testsupport::waitForOutside([&] { return done; }));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(testsupport::pictureName(head->image()), "chat_person.png")
      << "a picture that cannot load leaves it";
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Whether some pixel in the rows [top, bottom) is dark, as text is.
bool hasDarkPixel(const Image& image, int top, int bottom) {
  // Rows are clamped to the image's height; a pixel counts as dark when its three channels sum to
  // under 1.0.
  const auto& px = image.pixels();
  for (int y = std::max(0, top); y < std::min(bottom, px.height); ++y)
    for (int x = 0; x < px.width; ++x) {
      const Color c = px.colorAt(x, y);
      if (c.r + c.g + c.b < 1.0) return true;
    }
  return false;
}

TEST_F(WebViewTest, NoHostilePageCrashesOrHoldsTheApp) {
  struct Case {
    std::string name, path;
    // The page shows (else the load fails cleanly).
    bool shown;
    std::function<void()> check;
  };
  // 900,000 copies of a 23-byte paragraph, about 20.7 MB, past the client's default page limit.
  const std::string huge = "<html><body>" + repeated("<p>twenty megabytes</p>", 900000);
  // The handlers capture the bodies by reference; every case runs before this function returns, so
  // they stay alive.
  server.route("GET", "/huge", [&huge](const sim::HttpRequestView&) { return html(huge); });
  // Under what a page's transfer may bring, over what the page view lays out.
  const std::string large = "<html><body>" + repeated("<p>three megabytes</p>", 140000);
  server.route("GET", "/large", [&large](const sim::HttpRequestView&) { return html(large); });
  // The explicit length keeps bytes past the embedded NUL that a C-string constructor would drop.
  route("/nul", std::string("<html><body><p>before\0after</p></body></html>", 43));
  route("/tall",
        "<html><body style=\"margin:0\"><div style=\"height:8000000px;background:#00f\"></div>"
        "<p style=\"margin:0\">the end</p></body></html>");
  route("/wide", "<html><body style=\"margin:0\"><div style=\"width:1e9px\">" +
                     repeated("word ", 40) + "</div></body></html>");
  route("/ring-a",
        "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/ring-b\"></head>"
        "<body>a</body></html>");
  route("/ring-b",
        "<html><head><meta http-equiv=\"refresh\" content=\"0; url=/ring-a\"></head>"
        "<body>b</body></html>");
  showInWindow();
  const Case cases[] = {
      {"20 MB", "/huge", false,
       [&] {
         EXPECT_EQ(pages->log.back(),
                   "fail " + HttpClient::bodyTooLargeError(HttpClient::kDefaultPageLimit));
       }},
      {"3 MB", "/large", false,
       [&] { EXPECT_EQ(pages->log.back(), std::string("fail ") + WebView::kPageTooLargeError); }},
      {"a NUL byte", "/nul", true, [&] { EXPECT_EQ(web->pageText(), "beforeafter"); }},
      {"8,000,000 px tall", "/tall", true,
       [&] {
         EXPECT_GE(web->contentHeight(), 8000000);
         EXPECT_EQ(web->snapshot(2)->pixels().colorAt(20, 20), Color::blue()) << "the top";
         web->scrollView()->setContentOffset(web->scrollView()->maximumContentOffset());
         auto bottom = web->snapshot(2);
         EXPECT_EQ(bottom->pixels().colorAt(20, 20), Color::blue());
         // At scale 2, the last 60 pixel rows are the bottom 30 points, where "the end" is drawn.
         EXPECT_TRUE(hasDarkPixel(*bottom, bottom->pixels().height - 60, bottom->pixels().height))
             << "the text under it";
       }},
      {"width:1e9px", "/wide", true,
       [&] {
         // A line of 16 or so points keeps the height under 40 only if all 40 words stay on one
         // line.
         EXPECT_LT(web->contentHeight(), 40) << "its words on one line";
         EXPECT_TRUE(hasDarkPixel(*web->snapshot(2), 0, 40));
       }},
      {"a refresh ring A->B->A at 0 s", "/ring-a", true,
       [&] {
         for (int i = 0; i < 20; ++i) {
           RunLoop::main().advance(1);
           testsupport::waitForOutside([&] { return !web->isLoading(); });
         }
         // Requests are counted across both pages: the first load plus kMaxRefreshesInARow
         // refreshes, however they alternate.
         EXPECT_EQ(server.requestsTo("/ring-a").size() + server.requestsTo("/ring-b").size(),
                   1u + static_cast<std::size_t>(WebView::kMaxRefreshesInARow));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pages->log.clear();
    web->loadRequest(request(c.path));
    ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
    ASSERT_FALSE(pages->log.empty());
    // A shown page ends with a finish; one refused ends with a failure instead.
    EXPECT_EQ(startsWith(pages->log.back(), "finish"), c.shown) << pages->log.back();
    c.check();
  }
}

// Text in a charset, as ICU writes it.
std::string encodedAs(const std::string& utf8, const char* charset) {
  // ICU converts through its own pivot in one flushing call. The output is sized at four bytes per
  // input byte plus 16, and trimmed to what was written.
  UErrorCode status = U_ZERO_ERROR;
  UConverter* to = ucnv_open(charset, &status);
  UConverter* from = ucnv_open("utf-8", &status);
  std::string out(utf8.size() * 4 + 16, '\0');
  char* target = out.data();
  const char* source = utf8.data();
  ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, utf8.data() + utf8.size(),
                 nullptr, nullptr, nullptr, nullptr, true, true, &status);
  ucnv_close(from);
  ucnv_close(to);
  // Every ICU call shares this status, so one check after the conversion catches a failure at any
  // step.
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<std::size_t>(target - out.data()));
  return out;
}

TEST_F(WebViewTest, APageIsReadInTheCharsetItsHeaderOrMetaNames) {
  struct Case {
    const char* name;
    const char* charset;  // of the page's bytes
    std::string contentType, meta, text;
  };
  const Case cases[] = {
      {"GBK in the header", "gbk", "text/html; charset=GBK", "", "积分商城：绝世名将榜"},
      {"GB2312 in <meta charset>", "gb2312", "text/html", "<meta charset=\"gb2312\">", "活动公告"},
      {"GB18030 in http-equiv", "gb18030", "text/html",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb18030\">", "名将€𠀀"},
      {"Big5 in the header", "big5", "text/html;charset=big5", "", "繁體中文頁面"},
      {"the header before the meta", "gbk", "text/html; charset=gbk", "<meta charset=\"big5\">",
       "简体"},
      {"neither: UTF-8", "utf-8", "text/html", "", "默认"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = encodedAs(
        "<html><head>" + c.meta + "</head><body><p>" + c.text + "</p></body></html>", c.charset);
    const std::string type = c.contentType;
    // The same path is routed again in each case, with that case's bytes and content type.
    server.route("GET", "/encoded", [bytes, type](const sim::HttpRequestView&) {
      sim::HttpReply r = sim::HttpReply::text(bytes);
      r.contentType = type;
      return r;
    });
    load("/encoded");
    EXPECT_EQ(web->pageText(), c.text);
  }
}

TEST_F(WebViewTest, EveryPictureOnThePageIsDrawnHoweverManyThereAre) {
  // Twelve photos of 7.7 MB of pixels each: far more than the picture cache holds at once.
  constexpr int kPhotos = 12;
  std::vector<Color> colors;
  std::string body = "<html><body style=\"margin:0\">";
  for (int i = 0; i < kPhotos; ++i) {
    // Each index gives a different colour, so each probe can tell which photo it hit.
    colors.push_back(Color::rgb(20 * i, 250 - 20 * i, (60 * i) % 256));
    const std::string photo = solidPng(1600, 1200, colors.back());
    const std::string path = "/photo" + std::to_string(i) + ".png";
    server.route("GET", path, [photo](const sim::HttpRequestView&) { return pngReply(photo); });
    body += "<img src=\"" + path + "\" style=\"display:block;width:320px;height:240px\">";
  }
  route("/photos", body + "</body></html>");
  // A view 240 × 12 = 2880 points high shows every photo at once.
  web->setFrame(Rect(0, 0, 320, 240 * kPhotos));
  load("/photos");
  web->layoutIfNeeded();
  auto shot = web->snapshot(1);
  for (int i = 0; i < kPhotos; ++i)
    EXPECT_EQ(shot->pixels().colorAt(160, 120 + 240 * i), colors[static_cast<std::size_t>(i)])
        << "photo " << i;
  // Photo 0 is requested only once, although the cache cannot hold all twelve.
  EXPECT_EQ(server.requestsTo("/photo0.png").size(), 1u) << "drawn again from its bytes";
}

TEST_F(WebViewTest, AWidePageIsLaidOutAtItsWidthAndScaledDownToFit) {
  route("/wide960",
        "<html><body style=\"margin:0\"><div style=\"width:960px;background:#f00\">"
        "<div style=\"width:480px;height:300px;background:#00f\"></div></div>"
        "<div style=\"height:300px;background:#0f0\"></div></body></html>");
  load("/wide960");
  // Unscaled, the content width stays at the view's 320 and the page is cut off at the right.
  EXPECT_EQ(web->scrollView()->contentSize().width, 320) << "cut off without scaling";
  web->setScalesPageToFit(true);
  ASSERT_TRUE(testsupport::waitForPages());
  // 320 / 960 = 1/3, so the 600-point-high page takes 200 points.
  EXPECT_DOUBLE_EQ(web->pageScale(), 1.0 / 3);
  EXPECT_EQ(web->scrollView()->contentSize(), Size(320, 200));
  EXPECT_EQ(web->stringByEvaluatingJavaScript("document.body.scrollHeight"), "600")
      << "the page's own height";
  auto shot = web->snapshot(2);
  // At scale 2, point (150, 50) is page x 450, inside the blue 480-pixel box; (170, 50) is page x
  // 510, on red.
  EXPECT_EQ(shot->pixels().colorAt(2 * 150, 2 * 50), Color::blue());
  EXPECT_EQ(shot->pixels().colorAt(2 * 170, 2 * 50), Color::red());
  EXPECT_EQ(shot->pixels().colorAt(2 * 318, 2 * 50), Color::red()) << "the right edge shows";
  // Point (318, 150) is page (954, 450), inside the second div, which runs from y 300 to 600.
  EXPECT_EQ(shot->pixels().colorAt(2 * 318, 2 * 150), Color::green())
      << "an auto width takes the page's width";

  route("/narrow", "<html><body><p>fits</p></body></html>");
  load("/narrow");
  EXPECT_EQ(web->pageScale(), 1) << "a page that fits is not scaled";
}

// Scaled to fit as a phone scales: by what the page shows, never below the least scale, and
// not at all for a page laid out at the device's width, which scrolls sideways instead.
TEST_F(WebViewTest, APageIsScaledByWhatItShowsAndNotBelowTheLeastScale) {
  struct Case {
    const char* name;
    std::string body;
    double scale;
    double contentWidth;  // of the scroll view, in window points
  };
  const std::string words = "<p style=\"margin:0\">some words to read</p>";
  const char* viewport = "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  const Case cases[] = {
      {"a page 2,000 px wide", "<div style=\"width:2000px;height:10px\"></div>" + words, 0.25, 500},
      {"a device-width page 960 px wide",
       std::string(viewport) + "<div style=\"width:960px;height:10px\"></div>" + words, 1, 960},
      {"an element its box clips",
       "<div style=\"overflow:hidden;width:300px\"><div style=\""
       "width:5000px;height:10px\"></div></div>" +
           words,
       1, 320},
      {"an element left of the page",
       "<div style=\"position:absolute;left:-9999px;"
       "width:5000px;height:10px\"></div>" +
           words,
       1, 320},
      {"an element with no size", "<div style=\"width:5000px;height:0\"></div>" + words, 1, 320},
  };
  web->setScalesPageToFit(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    route("/scaled", "<html><head>" + std::string() + "</head><body style=\"margin:0\">" + c.body +
                         "</body></html>");
    load("/scaled");
    EXPECT_DOUBLE_EQ(web->pageScale(), c.scale);
    EXPECT_DOUBLE_EQ(web->scrollView()->contentSize().width, c.contentWidth);
  }
  // Laid out at the view's width: its text wraps there, and shows at its size.
  route("/device", std::string("<html><head>") + viewport +
                       "</head><body style=\"margin:0\"><div style=\"width:960px;height:10px\">"
                       "</div><p style=\"margin:0;font-size:16px\">" +
                       repeated("word ", 60) + "</p></body></html>");
  load("/device");
  // 60 words at 16px wrap at 320 into more than four lines below the 10-point div.
  EXPECT_GT(web->contentHeight(), 10 + 16 * 4) << "the words wrap at 320, not at 960";

  // What the screen says is on it is drawn there, and what is drawn it says: a word in a giant
  // font lies far down its line, out of sight.
  showInWindow();
  for (const char* size : {"100000px", "20px"}) {
    SCOPED_TRACE(size);
    route("/giant", std::string("<html><body style=\"margin:0\"><p style=\"margin:0;font-size:") +
                        size + "\">巨</p></body></html>");
    load("/giant");
    // At 100000px the glyph lies far below the view, so it is neither said nor drawn; at 20px it
    // is both.
    const bool said = describeScreen().find("巨") != std::string::npos;
    EXPECT_EQ(said, hasDarkPixel(*web->snapshot(1), 0, 548)) << describeScreen();
  }
}

// Fetches over HTTP and keeps every address it is asked for.
class RecordingLoader : public WebPageLoader {
 public:
  // Wraps an HttpPageLoader over the shared client; load records the address before passing the
  // request on.
  explicit RecordingLoader(HttpClient& client) : http_(client) {}
  std::uint64_t load(const URLRequest& request, Callback callback) override {
    asked.push_back(request.url);
    return http_.load(request, std::move(callback));
  }
  void cancel(std::uint64_t id) override { http_.cancel(id); }
  std::vector<std::string> asked;

 private:
  HttpPageLoader http_;
};

TEST_F(WebViewTest, APagesResourcesOfOtherSchemesAreNeverFetchedOrRead) {
  const auto picture = home() / "secret.png";
  std::ofstream(picture, std::ios::binary) << solidPng(100, 100, Color::red());
  std::ofstream(home() / "secret.css") << "body { background: #f00 }";
  const std::string file = "file://" + picture.string();
  const std::string sheet = "file://" + (home() / "secret.css").string();
  route("/schemes", "<html><head><link rel=\"stylesheet\" href=\"" + sheet + "\"><script src=\"" +
                        file + "\"></script></head><body style=\"margin:0\"><img src=\"" + file +
                        "\" style=\"display:block\"><div style=\"height:100px;background:url(" +
                        file + ")\"></div><img src=\"ftp://127.0.0.1/a.png\"></body></html>");
  auto recording = std::make_shared<RecordingLoader>(client);
  web->setPageLoader(recording);
  load("/schemes");
  // Only the page itself is asked for; the file: and ftp: resources never reach the loader.
  EXPECT_THAT(recording->asked, ElementsAre(server.baseUrl() + "/schemes"));
  auto shot = web->snapshot(1);
  // Red at any of these points would mean the local picture or style sheet was read.
  for (const auto& at : {Point(50, 50), Point(50, 150), Point(200, 300)})
    EXPECT_NE(shot->pixels().colorAt(at.x, at.y), Color::red()) << at.x << "," << at.y;
}

TEST_F(WebViewTest, AnInPageLinkScrollsWithoutALoad) {
  route("/long",
        "<html><body style=\"margin:0\"><a href=\"#part2\" style=\"display:block;height:20px\">"
        "down</a><div style=\"height:2000px\"></div><h2 id=\"part2\" style=\"margin:0\">two</h2>"
        "<div style=\"height:2000px\"></div><a href=\"#top\">top</a>"
        "<p id=\"%zz\">odd</p><div style=\"height:2000px\"></div></body></html>");
  load("/long");
  showInWindow();
  ASSERT_DONE(touchPath(*web, {Point(20, 10)}));
  EXPECT_THAT(pages->log, ElementsAre("should /long#part2 (link)"));
  // The fragment scrolls to the h2 at 20 + 2000 = 2020 with no load.
  EXPECT_EQ(web->scrollView()->contentOffset().y, 2020);
  web->followLink("#top");
  EXPECT_EQ(web->scrollView()->contentOffset().y, 0);
  // A fragment that does not decode is matched as written; one that names nothing leaves the
  // page where it is.
  web->followLink("#%zz");
  // "%zz" does not decode, so it matches the id "%zz" as written, which lies below 4020.
  EXPECT_GT(web->scrollView()->contentOffset().y, 4020);
  web->followLink("#top");
  // "%ff" and "%" name nothing, so the page stays at 0, where "#top" left it.
  for (const char* broken : {"#%ff", "#%"}) {
    web->followLink(broken);
    EXPECT_EQ(web->scrollView()->contentOffset().y, 0) << broken;
  }
  RunLoop::main().advance(0.1);
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(server.requestsTo("/long").size(), 1u) << "no page fetched again";
}

// While its page is laid out the app awaits work that ends by itself: a wait on the screen lets
// no time pass on the manual clock meanwhile, however long a busy machine takes over it, so that
// the app's timers run as on a quick one. With nothing at work, the clock moves.
TEST_F(WebViewTest, APageBeingLaidOutTakesNoTimeOnTheTestsClock) {
  showInWindow();
  auto& loop = RunLoop::main();
  const double start = loop.now();
  web->loadHTMLString(
      "<html><body><p>排好了</p>" + repeated("<p>一段文字</p>", 3000) + "</body></html>",
      server.baseUrl() + "/");
  // The loop reports awaited work while the page is being laid out.
  EXPECT_TRUE(loop.awaitsWork());
  ASSERT_DONE(expectOnScreen("排好了"));
  // The wait for on-screen text moved no time on the clock.
  EXPECT_EQ(loop.now(), start);
  EXPECT_FALSE(loop.awaitsWork()) << "the page is laid out";
  EXPECT_FALSE(expectOnScreen("不在页上", 0.5).ok());
  // The half-second wait for absent text does move the clock; 1e-9 allows for floating-point
  // error.
  EXPECT_GE(loop.now(), start + 0.5 - 1e-9);
}

TEST(PageDefaultsTest, WhatBrowsersDoByDefault) {
  // A PageDocument is built and laid out directly, with the shared PageResources and default
  // options.
  PageDocument page(
      "<html><body style=\"margin:0\">"
      "<table border=\"1\" cellpadding=\"8\"><tr><td id=\"cell\">a</td></tr></table>"
      "<table border=\"0\"><tr><td id=\"plain\">b</td></tr></table>"
      "<hr id=\"rule\"><p id=\"line\">x<sup id=\"up\">2</sup>y<sub id=\"down\">i</sub></p>"
      "<img id=\"broken\" src=\"http://127.0.0.1:1/none.png\" width=\"100\" height=\"50\">"
      "</body></html>",
      "http://127.0.0.1/defaults.html", PageResources::shared(), {});
  page.layout(320, 480);
  auto one = [&](const char* selector) { return page.select(selector).at(0); };
  EXPECT_EQ(one("#cell")->padding_left(), 8) << "cellpadding";
  EXPECT_EQ(one("#cell")->border_left(), 1) << "a bordered table's cells have borders";
  EXPECT_EQ(one("#plain")->border_left(), 0);
  EXPECT_EQ(one("#rule")->border_top(), 1);
  // Where the first text inside an element sits.
  auto textTop = [](const litehtml::element::ptr& e) {
    // Measures where text sits by the bottom edge of the element's first child box.
    return PageDocument::borderBox(*e->get_child(0)).maxY();
  };
  const double line = textTop(one("#line"));
  EXPECT_LT(textTop(one("#up")), line - 2) << "sup goes up";
  EXPECT_GT(textTop(one("#down")), line + 2) << "sub goes down";
  EXPECT_EQ(PageDocument::borderBox(*one("#broken")).size, Size(100, 50))
      << "a picture that never came keeps its box";

  // The rule shows on white.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 480);
  cairo_t* cr = cairo_create(surface);
  page.record().draw(cr, Rect(0, 0, 320, 480), nullptr);
  cairo_surface_flush(surface);
  const Rect rule = PageDocument::borderBox(*one("#rule"));
  // Reads row rule.y() of the cairo surface, stride by stride.
  const auto* row = cairo_image_surface_get_data(surface) +
                    static_cast<int>(rule.y()) * cairo_image_surface_get_stride(surface);
  const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[160];
  // In ARGB32, the low byte of a native 32-bit pixel is blue; below 0xd0 it cannot be white.
  EXPECT_LT(pixel & 0xff, 0xd0u) << "a grey line, not a white one";
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Formatting elements a paragraph's end closes are opened again by the parser in the next one:
// what it makes that way counts toward the page's bound like what the page writes, and the
// page ends there.
TEST(PageDefaultsTest, ElementsTheParserMakesCountTowardThePagesBound) {
  std::string html = "<p><b>";
  // 55,000 paragraphs inside an unclosed <b>, which the parser opens again in each paragraph.
  for (int i = 0; i < 55000; ++i) html += "<p>w" + std::to_string(i) + "</p>";
  PageDocument page(html, "http://127.0.0.1/reopened.html", PageResources::shared(), {});
  std::size_t elements = 0;
  PageDocument::walk(
      *page.root(),
      [&](const litehtml::element& e) {
        // Only nodes with a tag name are counted; text nodes have none.
        if (!PageDocument::tagName(e).empty()) ++elements;
        return true;
      },
      [](const litehtml::element&) {});
  EXPECT_LE(elements, PageContainer::kMaxElements);
  EXPECT_THAT(page.text(), HasSubstr("w0 "));
  EXPECT_THAT(page.text(), Not(HasSubstr("w54999"))) << "the page ends at the bound";
  // Reaching the bound stops the document and marks it as ended early.
  EXPECT_TRUE(page.endedEarly());
}

TEST(ResolveURLTest, RelativeAddressesTakeTheBasesParts) {
  const std::string base = "http://h:8380/app/faq.html?x=1#top";
  EXPECT_EQ(resolveURL(base, "/a/b"), "http://h:8380/a/b");
  EXPECT_EQ(resolveURL(base, "c.html"), "http://h:8380/app/c.html");
  EXPECT_EQ(resolveURL(base, "?y=2"), "http://h:8380/app/faq.html?y=2");
  EXPECT_EQ(resolveURL(base, "#f"), "http://h:8380/app/faq.html?x=1#f");
  EXPECT_EQ(resolveURL(base, "https://o/p"), "https://o/p");
  EXPECT_EQ(resolveURL(base, "//o/p"), "http://o/p");
  EXPECT_EQ(resolveURL(base, "javascript:void(0)"), "javascript:void(0)");
  EXPECT_EQ(resolveURL(base, "telk://back"), "telk://back");
  // A base with no path resolves "a" against the root and drops the base's query.
  EXPECT_EQ(resolveURL("http://h:1?q", "a"), "http://h:1/a");
  EXPECT_EQ(resolveURL(base, "share?to=http://o/p"), "http://h:8380/app/share?to=http://o/p")
      << "a colon after the first \"?\" or \"/\" starts no scheme";
}

}  // namespace
