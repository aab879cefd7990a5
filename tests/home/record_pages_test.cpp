/*
 * Drives the Mine tab's web-backed pages (record detail, memoir, memoir share page and share list)
 * against a simulated app and server. It checks the address each page requests and how its scroll
 * and web views size to the loaded content. It also checks when the share button appears, what
 * back does inside and outside the web history, and what the share sheet receives for each
 * platform. RecordPages logs in, starts on Mine and supplies helpers: push or tap to a page, wait
 * until its load and the spinner are finished, and check the shared title and link. ShareList adds
 * openList, which waits through the site's first page until the list replaces it. Tests that hold
 * or drop a server path set that up before opening the page, so the page's first request meets it.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/MinePageSettings.h"
#include "app/kit/Navigation.h"
#include "app/toolbox/ToolForCoding.h"
#include "home/mine/HappyShareDetailVC.h"
#include "home/mine/HappyShareListVC.h"
#include "home/mine/HistoryShowVC.h"
#include "home/mine/RecordDetailVC.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/services/images/ImageDownloader.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "shared/Config.h"
#include "tests/home/mine_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using minetest::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::SharePageVC;

// Path the record page requests on the test server; url() prefixes it with host_, and the page
// appends "?key=" with the base64 key.
constexpr const char* kRecordPath = "/scorewebapp/score/index";
// Base64 of "VRK#SCORE5!|10001|3|": the access text, the demo player's id and level.
constexpr const char* kDemoKey = "VlJLI1NDT1JFNSF8MTAwMDF8M3w=";

class RecordPages : public minetest::MineTest {
 protected:
  // MineTest::SetUp runs first so the login is stored and the Mine tab shown on an already
  // prepared simulation; every test here then starts on Mine as a logged-in user.
  void SetUp() override {
    MineTest::SetUp();
    storeLogin("0");
    startOnMine();
  }
  // Pushes a page on the Mine tab's stack, as its opener would, and lets it load.
  template <class Page>
  std::shared_ptr<Page> open(std::shared_ptr<Page> page) {
    varsk::pushPage(*mine(), page);
    arrive();
    // Arrival only finishes the push; the page's web load goes on after it, so the page itself is
    // waited for as well.
    waitForPage(*page);
    return page;
  }
  // Reaches the record page as a user does, by tapping the button drawn with btn_next.png. It
  // returns null, after a failed expectation, when no RecordDetailVC is on top, so callers assert
  // on the result before using it.
  std::shared_ptr<varsk::RecordDetailVC> openRecord() {
    EXPECT_TRUE(platform::tap("btn_next.png"));
    arrive();
    auto page = top<varsk::RecordDetailVC>();
    if (page) waitForPage(*page);
    return page;
  }
  // Polls outside the loop until the web view stops loading, then settles and drains so work
  // queued behind the load (share button, layout, HUD removal) has run, and only then requires the
  // spinner to be gone.
  void waitForPage(SharePageVC& page) {
    EXPECT_TRUE(testsupport::waitForOutside([&] { return !page.webView()->isLoading(); }));
    settle();
    loop().drain();
    EXPECT_TRUE(platform::expectGoneFromScreen("hud: spinner"));
  }
  // Share is offered exactly when the navigation item has a right bar button; its image is not
  // looked at here.
  static bool hasShareButton(SharePageVC& page) {
    return page.navigationItem()->rightBarButtonItem() != nullptr;
  }
  std::string url(const std::string& path) { return "http://" + host_ + path; }
  // Request of the sheet the shared ShareSheet currently holds; null when none has been opened.
  std::shared_ptr<platform::ShareRequest> sheet() {
    return platform::ShareSheet::shared().current();
  }
  // What every platform of the open sheet sends: title and link; QQ a link card, WeChat web-page
  // cards.
  void expectSharedAs(const std::string& title, const std::string& link) {
    auto request = sheet();
    ASSERT_TRUE(request);
    EXPECT_THAT(request->requestedPlatforms(),
                ElementsAre("wxsession", "wxtimeline", "qq", "qzone"));
    // kind is optional because qzone's content carries no message kind, so its entry is compared
    // with nullopt.
    struct Expected {
      const char* platform;
      std::optional<int> kind;
    };
    for (const auto& e :
         {Expected{"wxsession", platform::kShareMessageWebPage},
          Expected{"wxtimeline", platform::kShareMessageWebPage},
          Expected{"qq", platform::kShareMessageDefault}, Expected{"qzone", std::nullopt}}) {
      const auto* content = request->contentIfSet(e.platform);
      // Streaming the platform name makes a failure say which of the four contents was wrong.
      ASSERT_TRUE(content) << e.platform;
      EXPECT_EQ(content->title, title) << e.platform;
      EXPECT_EQ(content->url, link) << e.platform;
      EXPECT_EQ(content->messageKind, e.kind) << e.platform;
    }
  }
};

TEST_F(RecordPages, TheRecordPageLoadsWithASpinnerAndThenOffersTheShare) {
  // Holding the path keeps the response back, so the state before load (spinner, no share button,
  // a one-point-high web view) can be checked; release() below lets the load finish.
  auto recordPage = sim().holdPath(kRecordPath);
  ASSERT_TRUE(platform::tap("btn_next.png"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto page = top<varsk::RecordDetailVC>();
  ASSERT_TRUE(page);
  const std::string address = url(kRecordPath) + "?key=" + kDemoKey;
  // recordURL() is static, so the address it builds can be compared with the one the web view
  // actually requested.
  EXPECT_EQ(varsk::RecordDetailVC::recordURL(), address);
  EXPECT_EQ(page->webView()->request().url, address);
  EXPECT_EQ(page->webView()->request().timeoutSeconds, 60);
  EXPECT_THAT(eventIds(), ::testing::Contains("event_RecordDetail"));
  EXPECT_THAT(platform::describeScreen(), HasSubstr("hud: spinner \"加载中...\""));
  EXPECT_FALSE(hasShareButton(*page)) << "no share before the page has loaded";
  // Before load the scroll view has its full 320 by 504 frame while the web view is only one point
  // high; after load the web view grows to the document.
  EXPECT_EQ(page->scrollView()->frame(), (platform::Rect{0, 0, 320, 504}));
  EXPECT_EQ(page->webView()->frame(), (platform::Rect{0, 0, 320, 1}));
  EXPECT_TRUE(page->webView()->scalesPageToFit());

  recordPage.release();
  waitForPage(*page);
  EXPECT_TRUE(hasShareButton(*page));
  EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("hud:")));
  // The page is laid out taller than the screen: the web view takes it inside the scroll view.
  const double height =
      std::stod(page->webView()->stringByEvaluatingJavaScript("document.body.scrollHeight"));
  EXPECT_GT(height, 504);
  EXPECT_EQ(page->webView()->frame(), (platform::Rect{0, 0, 320, height}));
  EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, height}));
  EXPECT_TEXT_SNAPSHOT("RecordDetailVC_loaded", screenWithoutHost());
}

// The key is the base64 of access text, player id and level, each followed by '|'. Replacing the
// configured 11-character text with "ABCDEFGHIJK" gives the key of "ABCDEFGHIJK|10001|3|".
TEST_F(RecordPages, TheKeyTakesTheAccessTextFromTheSettings) {
  const std::string text = varsk::Config::shared().string(varsk::kRecordAccessText);
  EXPECT_EQ(text.size(), 11u);
  EXPECT_TRUE(varsk::kRecordAccessText.secret);
  varsk::Config::shared().set(varsk::kRecordAccessText, "ABCDEFGHIJK");
  EXPECT_EQ(varsk::RecordDetailVC::recordURL(),
            url(kRecordPath) +
                "?key=" + varsk::ToolForCoding::BASE64EncodedString("ABCDEFGHIJK|10001|3|"));
}

TEST_F(RecordPages, AShortPageStillFillsTheScreen) {
  // A 300-high document is shorter than the 504 of the scroll view; the web view and content size
  // stay at 504 rather than shrinking to 300.
  platform::WebView::setContentHeight(url(kRecordPath) + "?key=" + kDemoKey, 300);
  auto page = openRecord();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->webView()->frame(), (platform::Rect{0, 0, 320, 504}));
  EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, 504}));
}

TEST_F(RecordPages, APageThatFailsToLoadOffersNoShare) {
  // With connections dropped the load fails; the page must still lose its spinner and must not
  // gain a share button.
  sim().server().dropConnections(kRecordPath);
  auto page = openRecord();
  ASSERT_TRUE(page);
  EXPECT_FALSE(hasShareButton(*page));
  EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("hud:")));
}

// Following the second-level link sets isSecondH5; the first back goes back in the web view to the
// record address and keeps the screen, and the second pops it. A link to another page of the site
// does not set the flag, so one back pops at once.
TEST_F(RecordPages, BackLeavesASecondLevelPageBeforeTheScreen) {
  auto page = openRecord();
  ASSERT_TRUE(page);
  const std::string record = page->webView()->pageURL();
  ASSERT_TRUE(platform::followLink("ZJXQ?match=20260309"));
  waitForPage(*page);
  EXPECT_TRUE(page->isSecondH5());
  EXPECT_EQ(page->webView()->pageTitle(), "战局详情");
  ASSERT_TRUE(platform::goBack());
  waitForPage(*page);
  EXPECT_EQ(top<varsk::RecordDetailVC>(), page) << "the screen stays";
  EXPECT_EQ(page->webView()->pageURL(), record);
  EXPECT_FALSE(page->isSecondH5());
  ASSERT_TRUE(platform::goBack());
  arrive();
  EXPECT_FALSE(top<varsk::RecordDetailVC>());

  // Any other page of the site is left with the screen.
  page = openRecord();
  ASSERT_TRUE(platform::followLink("/pageview/joke1.html"));
  waitForPage(*page);
  ASSERT_TRUE(platform::goBack());
  arrive();
  EXPECT_FALSE(top<varsk::RecordDetailVC>());
}

// The page a link leads to, and the one back leads to, show from their tops, however far the
// last one was scrolled: a shorter page would otherwise lie under the navigation bar.
TEST_F(RecordPages, APageReachedByALinkOrByBackShowsFromItsTop) {
  // backStaysOnTheScreen is false for the memoir share page: there back from the linked page pops
  // the screen, so the second half of the case is skipped and arrive() waits out the pop.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<SharePageVC>()> open;
    bool backStaysOnTheScreen;
  };
  const std::vector<Case> cases = {
      {"record", [&] { return std::shared_ptr<SharePageVC>(openRecord()); }, true},
      {"memoir share page given the record",
       [&] {
         auto page = platform::make<varsk::HappyShareDetailVC>();
         page->setShareUrlStr(varsk::RecordDetailVC::recordURL());
         return std::shared_ptr<SharePageVC>(open(page));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = c.open();
    ASSERT_TRUE(page);
    ASSERT_TRUE(platform::scrollScreen(platform::ScrollMove::Down));
    ASSERT_GT(page->scrollView()->contentOffset().y, 0);
    // Follows the first link on the page, which in both cases leads to the page titled 战局详情.
    ASSERT_TRUE(platform::followLink(std::size_t{0}));
    waitForPage(*page);
    EXPECT_EQ(page->webView()->pageTitle(), "战局详情");
    EXPECT_EQ(page->scrollView()->contentOffset(), (platform::Point{0, 0}));
    EXPECT_THAT(platform::describeScreen(), HasSubstr("h1 \"战局详情\""));
    ASSERT_TRUE(platform::goBack());
    if (!c.backStaysOnTheScreen) {
      arrive();
      continue;
    }
    waitForPage(*page);
    EXPECT_EQ(page->scrollView()->contentOffset(), (platform::Point{0, 0}));
    EXPECT_THAT(platform::describeScreen(), HasSubstr("h1 \"战绩\""));
    ASSERT_TRUE(platform::goBack());
    arrive();
  }
}

TEST_F(RecordPages, SharesA640PixelSquareOfThePagesTop) {
  platform::WebView::setContentHeight(url(kRecordPath) + "?key=" + kDemoKey, 2000);
  auto page = openRecord();
  ASSERT_TRUE(page);
  // Captured at offset 0, before scrolling, as the reference for what the share must send.
  auto pageTop = page->captureScrollView(*page->scrollView());
  ASSERT_TRUE(pageTop);
  page->scrollView()->setContentOffset({0, 600});

  // Sharing at offset 600 still sends the top of the page, and the scroll view is left at 600
  // afterwards.
  ASSERT_TRUE(platform::tap(SharePageVC::kShareButtonImage));
  EXPECT_EQ(page->scrollView()->contentOffset(), (platform::Point{0, 600}));
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->text(), SharePageVC::kBoxShareText);
  const auto& image = *sheet()->image();
  // A 640 by 640 image at scale 1, unlike the whole-content capture the memoir share page makes.
  EXPECT_EQ(image.pixels().width, 640);
  EXPECT_EQ(image.pixels().height, 640);
  EXPECT_EQ(image.scale(), 1);
  EXPECT_EQ(image.pixels().data, pageTop->pixels().data) << "the top, however far it scrolled";
  expectSharedAs("demo战绩详情 击杀敌将数能绕地球两圈", varsk::RecordDetailVC::recordURL());

  // Title and link come from the user information as it is when the player shares.
  Json user = shelltest::userRecord("演示");
  // Level and name change after the page opened; the second share carries the new name in its
  // title and level 5 instead of 3 in its key, so both are built when the share button is tapped.
  user["level"] = 5;
  defaults().set("baseInfo", user);
  ASSERT_TRUE(platform::tap(SharePageVC::kShareButtonImage));
  expectSharedAs("演示战绩详情 击杀敌将数能绕地球两圈",
                 url(kRecordPath) +
                     "?key=" + varsk::ToolForCoding::BASE64EncodedString("VRK#SCORE5!|10001|5|"));
  ASSERT_TRUE(platform::ShareSheet::shared().choose("wxtimeline"));
  // One second of simulated time lets the chosen platform's outcome arrive; the page must stay on
  // top whatever it is.
  loop().advance(1);
  EXPECT_EQ(top<varsk::RecordDetailVC>(), page) << "the outcome changes nothing";

  // saveImgToLocal writes tmp123.png under base path 0; the test only requires a file that decodes
  // as PNG.
  page->saveImgToLocal(*pageTop);
  auto saved = varsk::ToolForCoding::readFileDataFromPath(
      varsk::ToolForCoding::selectFileBasePathNum(0) + "/tmp123.png");
  ASSERT_TRUE(saved);
  ASSERT_TRUE(platform::ImageCodec::decodePng(*saved));
}

// The memoir address carries the base64 of the user name with '+' written as '*'. The base64 of
// "~~~?" contains a '+', which appears as '*'. The request adds "&openSource=ios", while the
// shared link leaves it out.
TEST_F(RecordPages, TheMemoirAddressCarriesTheNameWithStarsForPluses) {
  struct Case {
    const char* name;
    const char* encoded;
  };
  for (const auto& c : {Case{"demo", "ZGVtbw=="}, Case{"~~~?", "fn5*Pw=="}}) {
    SCOPED_TRACE(c.name);
    defaults().set("baseInfo", shelltest::userRecord(c.name));
    auto page = open(platform::make<varsk::HistoryShowVC>());
    const std::string link = url("/AppShareMemoir?userName=") + c.encoded;
    EXPECT_EQ(page->webView()->request().url, link + "&openSource=ios");
    EXPECT_EQ(page->webView()->pageTitle(), "我的Tolven回忆录");
    EXPECT_EQ(page->navigationItem()->title(), "Varsk回忆录");
    // The snapshot has a fixed name, so only the first case records it.
    if (std::string(c.name) == "demo") {
      EXPECT_TEXT_SNAPSHOT("HistoryShowVC_loaded", screenWithoutHost());
    }
    ASSERT_TRUE(platform::tap(SharePageVC::kShareButtonImage));
    ASSERT_TRUE(sheet());
    EXPECT_EQ(testsupport::pictureName(sheet()->image()), "share_history.png");
    EXPECT_EQ(sheet()->text(),
              std::string(c.name) + " 斩杀的人头可绕地球三圈，一将功成万骨枯！感谢有你青春不负！");
    expectSharedAs("八年Varsk风雨路，千里相随终不悔", link);
    platform::ShareSheet::shared().dismiss();
    ASSERT_TRUE(platform::goBack());
    arrive();
  }
}

TEST_F(RecordPages, AMemoirSharePageSharesTheAddressItWasGiven) {
  // The page loads and shares exactly the address given to setShareUrlStr, with the same 60-second
  // timeout as the record page. Its capture covers the whole content size.
  auto page = platform::make<varsk::HappyShareDetailVC>();
  page->setShareUrlStr(url("/pageview/joke1.html"));
  open(page);
  EXPECT_EQ(page->webView()->request().timeoutSeconds, 60);
  EXPECT_TRUE(hasShareButton(*page));
  EXPECT_TEXT_SNAPSHOT("HappyShareDetailVC_loaded", screenWithoutHost());
  auto whole = page->captureScrollView(*page->scrollView());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), page->scrollView()->contentSize());
  ASSERT_TRUE(platform::tap(SharePageVC::kShareButtonImage));
  expectSharedAs("八年Varsk风雨路，千里相随终不悔", url("/pageview/joke1.html"));
}

class ShareList : public RecordPages {
 protected:
  std::shared_ptr<varsk::HappyShareListVC> openList() {
    auto page = open(platform::make<varsk::HappyShareListVC>());
    // The site's first page moves on to the list by itself, a second later.
    EXPECT_TRUE(testsupport::waitForOutside([&] { return !page->webView()->isLoading(); }));
    // Moves the simulated clock the one second after which the site's first page replaces itself
    // with the list; the next wait then needs both the second-level flag and a finished load.
    loop().advance(1);
    EXPECT_TRUE(testsupport::waitForOutside(
        [&] { return page->isSecondH5() && !page->webView()->isLoading(); }));
    settle();
    return page;
  }
};

TEST_F(ShareList, TheListHasNoShareButtonAndBackLeavesIt) {
  auto page = openList();
  // The list address carries id and ver as query parameters, and the server sees exactly one
  // request to /pageview/ with them, the first page, before the list is shown.
  EXPECT_EQ(varsk::HappyShareListVC::listURL(), url("/pageview/?id=6766&ver=2.3.0"));
  const auto first = sim().server().requestsTo("/pageview/");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].queryParam("id"), "6766");
  EXPECT_EQ(first[0].queryParam("ver"), "2.3.0");
  EXPECT_EQ(page->webView()->pageURL(), url("/pageview/ShareList.html"));
  EXPECT_FALSE(hasShareButton(*page));
  EXPECT_EQ(page->webView()->frame(), (platform::Rect{0, 0, 320, 504}));
  // The list page has no scroll view; its web view alone takes the full 320 by 504.
  EXPECT_FALSE(page->scrollView());
  EXPECT_TEXT_SNAPSHOT("HappyShareListVC_list", screenWithoutHost());
  // After the test drops its own reference and back pops the page, the weak pointer must expire:
  // nothing else may keep the page alive.
  std::weak_ptr<varsk::HappyShareListVC> gone = page;
  page.reset();
  ASSERT_TRUE(platform::goBack());
  arrive();
  loop().drain();
  EXPECT_TRUE(gone.expired());
}

TEST_F(ShareList, AFirstPageThatIsNoListIsLeftWithBackToo) {
  // With the page-view host pointed elsewhere, the first page never moves on to the list. The flag
  // stays false, share is offered, and with no web history back pops the screen.
  varsk::Config::shared().set(varsk::kPageViewWebHost, host_ + "/elsewhere");
  auto page = open(platform::make<varsk::HappyShareListVC>());
  EXPECT_FALSE(page->isSecondH5());
  EXPECT_TRUE(hasShareButton(*page));
  EXPECT_FALSE(page->webView()->canGoBack());
  ASSERT_TRUE(platform::goBack());
  arrive();
  EXPECT_FALSE(top<varsk::HappyShareListVC>()) << "nothing to go back to in the page";
}

TEST_F(ShareList, AnItemPageSharesItselfAndBackReturnsToTheList) {
  auto page = openList();
  // An item page reached from the list clears the flag and offers a share of its own title and
  // address; back returns in the web history to the list, which again has no share button.
  ASSERT_TRUE(platform::followLink("joke1.html"));
  waitForPage(*page);
  EXPECT_FALSE(page->isSecondH5());
  ASSERT_TRUE(hasShareButton(*page));
  ASSERT_TRUE(platform::tap(SharePageVC::kShareButtonImage));
  ASSERT_TRUE(sheet());
  EXPECT_EQ(testsupport::pictureName(sheet()->image()), "share_history.png");
  EXPECT_EQ(sheet()->text(), SharePageVC::kBoxShareText);
  expectSharedAs("将军的一天", url("/pageview/joke1.html"));
  platform::ShareSheet::shared().dismiss();

  ASSERT_TRUE(platform::goBack());
  waitForPage(*page);
  EXPECT_EQ(top<varsk::HappyShareListVC>(), page);
  EXPECT_EQ(page->webView()->pageURL(), url("/pageview/ShareList.html"));
  EXPECT_FALSE(hasShareButton(*page));
}

// A "share?from=share|picture|title|link" link opens the sheet without leaving the list only when
// it splits into exactly four parts. An empty title falls back to 开心一刻, an empty picture to
// share_history.png, and a percent-encoded title is decoded. With three or five parts the link is
// loaded as an ordinary page and then left with back.
TEST_F(ShareList, AShareLinkSharesAtOnceWhenItHasFourParts) {
  auto page = openList();
  const std::string joke = url("/pageview/joke1.html");
  const std::string picture = url("/img/hero/1.png");
  struct Case {
    std::string link;
    bool shares;
    std::string image, title;
  };
  const std::vector<Case> cases = {
      {"share?from=share|" + picture + "|%E5%B0%86%E5%86%9B|" + joke, true, "", "将军"},
      {"share?from=share||军师|" + joke, true, "share_history.png", "军师"},
      {"share?from=share|||" + joke, true, "share_history.png", "开心一刻"},
      {"share?from=share|file:///etc/passwd|军师|" + joke, true, "share_history.png", "军师"},
      {"share?from=share|" + picture + "|" + joke, false, "", ""},
      {"share?from=share|" + picture + "|a|b|" + joke, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // Each case starts with no open sheet, no recorded requests and a known download count, so it
    // sees only its own effects.
    platform::ShareSheet::shared().dismiss();
    sim().server().clearRequests();
    const std::size_t fetched = platform::ImageDownloader::shared().fetchCount();
    ASSERT_TRUE(platform::followLink(c.link));
    settle();
    loop().drain();
    if (!c.shares) {
      EXPECT_FALSE(sheet() && !sheet()->isFinished());
      EXPECT_EQ(sim().server().requestsTo("/pageview/share").size(), 1u) << "an ordinary page";
      waitForPage(*page);
      ASSERT_TRUE(platform::goBack());
      waitForPage(*page);
      continue;
    }
    EXPECT_TRUE(sim().server().requestsTo("/pageview/share").empty()) << "the page stays";
    EXPECT_EQ(page->webView()->pageURL(), url("/pageview/ShareList.html"));
    ASSERT_TRUE(sheet() && !sheet()->isFinished());
    if (c.image.empty()) {
      // When the link names a server picture, the sheet's image is that picture, which the test
      // server serves 128 pixels wide.
      EXPECT_EQ(sheet()->image()->pixels().width, 128) << "the picture the link names";
    } else {
      EXPECT_EQ(testsupport::pictureName(sheet()->image()), c.image);
      // Where the default picture is expected, as for the local file path, no download may have
      // started.
      EXPECT_EQ(platform::ImageDownloader::shared().fetchCount(), fetched);
    }
    expectSharedAs(c.title, joke);
    EXPECT_TRUE(page->isSecondH5()) << "still the list, left with back";
  }
}

}  // namespace
