/*
 * Checks the two ranking pages, each a SortPageVC holding a web view inside a scroll view, which
 * load a page from the sim server at its base URL plus a path. While loading they show a spinner
 * hud and no share button; once loaded, the web view is stretched to the page's scrollHeight,
 * never below 504, with its own scrolling off, and a share button appears. Sharing captures the
 * scroll view from its top, sends it with the page link to four platforms and restores the scroll
 * position. The fixture opens a ranking by row from the tab's second group and waits until loading
 * ends and the hud has gone.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/rank/Sort_first.h"
#include "encyclopedia/rank/Sort_second.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"
#include "tests/encyclopedia/encyclopedia_fixture.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::SortPageVC;

// Paths on the sim server; a page's URL is sim().baseUrl() plus its path.
constexpr const char* kFirstPath = "/DaDizOza/apprank/fourseason";
constexpr const char* kSecondPath = "/DaDizOza/apprank/jssj";

class RankPage : public encyclopediatest::EncyclopediaTest {
 protected:
  // Opens a ranking from the tab's second group and waits for its page to load.
  template <class Page>
  std::shared_ptr<Page> openRanking(int row) {
    auto page = openRow<Page>(row, 1);
    // Waits only when a page opened, so a failed open reaches the caller's ASSERT as null.
    if (page) waitForPage(*page);
    return page;
  }
  void waitForPage(SortPageVC& page) {
    // Waits while the web view reports loading, then settles and requires the hud to have left the
    // screen.
    EXPECT_TRUE(testsupport::waitForOutside([&] { return !page.webView()->isLoading(); }));
    settle();
    EXPECT_TRUE(platform::expectGoneFromScreen("hud:"));
  }
  static bool hasShareButton(SortPageVC& page) {
    // Any right bar item counts as the share button.
    return page.navigationItem()->rightBarButtonItem() != nullptr;
  }
};

TEST_F(RankPage, LoadsItsPageWithASpinnerAndThenOffersTheShare) {
  // The returned handle holds the page's response until release() below, so the spinner and the
  // missing share button can be checked mid-load.
  auto rankPage = sim().holdPath(kFirstPath);
  // Opened by hand, not through openRanking, since that would wait on a load held back here.
  ASSERT_TRUE(platform::pickRow(0, 1));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto page = top<varsk::Sort_first>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->hidesBottomBarWhenPushed());
  EXPECT_EQ(page->pageURL(), sim().baseUrl() + kFirstPath);
  EXPECT_EQ(page->webView()->request().url, page->pageURL());
  EXPECT_EQ(page->webView()->request().timeoutSeconds, 60);
  EXPECT_THAT(eventIds(), ElementsAre("event_JueShiMingJiangBang"));
  EXPECT_THAT(platform::describeScreen(), HasSubstr("hud: spinner \"加载中...\""));
  EXPECT_FALSE(hasShareButton(*page)) << "no share before the page has loaded";

  // The scroll view is 320 × 504, the height the later tests use as the floor.
  EXPECT_EQ(page->scrollView()->frame(), (platform::Rect{0, 0, 320, 504}));
  EXPECT_FALSE(page->scrollView()->bounces());
  const auto& web = *page->webView();
  EXPECT_TRUE(web.scalesPageToFit());
  EXPECT_FALSE(web.isOpaque());
  EXPECT_FALSE(web.scrollView()->isScrollEnabled());
  EXPECT_FALSE(web.scrollView()->bounces());

  rankPage.release();
  waitForPage(*page);
  EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("hud:")));
  EXPECT_TRUE(hasShareButton(*page));
  // The page is laid out taller than the screen: the web view is stretched to it and never
  // scrolls.
  auto& laidOut = *page->webView();
  // The page's own height is read back through JavaScript; web and laidOut are the same view.
  const double height =
      std::stod(laidOut.stringByEvaluatingJavaScript("document.body.scrollHeight"));
  EXPECT_GT(height, 504);
  EXPECT_EQ(web.frame(), (platform::Rect{0, 0, 320, height}));
  EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, height}));
  EXPECT_TEXT_SNAPSHOT("Sort_first_loaded", screenWithoutPort());
}

TEST_F(RankPage, TheSecondRankingIsItsTwin) {
  auto page = openRanking<varsk::Sort_second>(1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->pageURL(), sim().baseUrl() + kSecondPath);
  EXPECT_EQ(page->navigationItem()->title(), "武勋神将榜");
  EXPECT_THAT(eventIds(), ElementsAre("event_WuXunShenjiangBang"));
  // The analytics call with this id is looked up among the recorded calls to check that its label
  // is the page's title.
  const auto events = platform::ServiceRecorder::shared().calls("firstAnalytics", "event");
  const auto event = std::find_if(events.begin(), events.end(), [](const auto& call) {
    return call.args.value("id", "") == "event_WuXunShenjiangBang";
  });
  ASSERT_NE(event, events.end());
  EXPECT_EQ(event->args["label"], "武勋神将榜");
  EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, 504}))
      << "its page is shorter than the screen";
  EXPECT_TEXT_SNAPSHOT("Sort_second_loaded", screenWithoutPort());
}

TEST_F(RankPage, ThePageIsStretchedToItsHeightButNeverBelowTheScreen) {
  struct Case {
    double reported;
    double shown;
  };
  for (const auto& c :
       {Case{2000, 2000}, Case{505, 505}, Case{504, 504}, Case{300, 504}, Case{0, 504}}) {
    SCOPED_TRACE(c.reported);
    // Set before opening, so the page reports this height when it loads.
    platform::WebView::setContentHeight(sim().baseUrl() + kFirstPath, c.reported);
    auto page = openRanking<varsk::Sort_first>(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webView()->frame(), (platform::Rect{0, 0, 320, c.shown}));
    EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, c.shown}));
    EXPECT_FALSE(page->webView()->scrollView()->isScrollEnabled());
    // Back to the list after each case, so the next case opens a fresh page.
    ASSERT_TRUE(platform::goBack());
    ASSERT_TRUE(testsupport::waitForTransitions());
  }
}

TEST_F(RankPage, APageThatFailsToLoadOffersNoShare) {
  // The server drops the page's connection: no share button, no hud left behind, no alert, and the
  // size stays at the floor.
  sim().server().dropConnections(kFirstPath);
  auto page = openRanking<varsk::Sort_first>(0);
  ASSERT_TRUE(page);
  EXPECT_FALSE(hasShareButton(*page));
  const std::string screen = platform::describeScreen();
  EXPECT_THAT(screen, Not(HasSubstr("hud:")));
  EXPECT_THAT(screen, Not(HasSubstr("alert")));
  EXPECT_EQ(page->scrollView()->contentSize(), (platform::Size{320, 504}));
}

TEST_F(RankPage, SharesTheTopOfThePageWithALinkToIt) {
  platform::WebView::setContentHeight(sim().baseUrl() + kFirstPath, 2000);
  auto page = openRanking<varsk::Sort_first>(0);
  ASSERT_TRUE(page);
  // Captured at offset 0 before scrolling, to compare with what the share sends.
  auto pageTop = page->captureScrollView(*page->scrollView());
  ASSERT_TRUE(pageTop);
  page->scrollView()->setContentOffset({0, 600});

  ASSERT_TRUE(platform::tap(SortPageVC::kShareImage));
  // The share captures from the top and then puts the offset back at 600.
  EXPECT_EQ(page->scrollView()->contentOffset(), (platform::Point{0, 600}))
      << "the scroll position comes back";
  auto sheet = platform::ShareSheet::shared().current();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->text(),
            "Kelmor专属盒子助手\n随时随地查看最新最热游戏视频、新闻\n了解武将和道具信息\n"
            "领取每日福利\n一键扫码登录\n安全快捷的账号管理体系\n更多充值优惠\n尽在Varsk盒子");
  EXPECT_THAT(sheet->requestedPlatforms(), ElementsAre("wxsession", "wxtimeline", "qq", "qzone"));
  const auto& image = *sheet->image();
  // 320 × 320 points at scale 2 gives 640 × 640 pixels, the same bytes as the capture taken at the
  // top.
  EXPECT_EQ(image.size(), (platform::Size{320, 320}));
  EXPECT_EQ(image.scale(), 2);
  EXPECT_EQ(image.pixels().width, 640);
  EXPECT_EQ(image.pixels().height, 640);
  EXPECT_EQ(image.pixels().data, pageTop->pixels().data)
      << "the top, wherever the page was scrolled";

  const std::string url = sim().baseUrl() + kFirstPath;
  struct Expected {
    const char* platform;
    std::optional<int> kind;
  };
  for (const auto& e :
       {Expected{"wxsession", platform::kShareMessageWebPage},
        Expected{"wxtimeline", platform::kShareMessageWebPage},
        Expected{"qq", platform::kShareMessageDefault}, Expected{"qzone", std::nullopt}}) {
    // Every platform gets the title and the link; only qzone's message kind is left unset.
    const auto* content = sheet->contentIfSet(e.platform);
    ASSERT_TRUE(content) << e.platform;
    EXPECT_EQ(content->title, "绝世名将榜") << e.platform;
    EXPECT_EQ(content->url, url) << e.platform;
    EXPECT_EQ(content->messageKind, e.kind) << e.platform;
  }

  // Choosing wxtimeline and a second of loop time produce a recorded share call while the page
  // stays on top.
  ASSERT_TRUE(platform::ShareSheet::shared().choose("wxtimeline"));
  loop().advance(1);
  auto sent = platform::ServiceRecorder::shared().calls("share");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(top<varsk::Sort_first>(), page) << "the outcome changes nothing on the page";
}

TEST_F(RankPage, ASavedSnapshotIsAPngInDocuments) {
  auto page = openRanking<varsk::Sort_first>(0);
  ASSERT_TRUE(page);
  auto image = page->captureScrollView(*page->scrollView());
  ASSERT_TRUE(image);
  // The picture is written as tmp12345.png under selectFileBasePathNum(0); a decoded width of 640
  // pixels matches the scale-2 capture of the 320-wide view.
  page->saveImgToLocal(*image);
  auto bytes = varsk::ToolForCoding::readFileDataFromPath(
      varsk::ToolForCoding::selectFileBasePathNum(0) + "/tmp12345.png");
  ASSERT_TRUE(bytes);
  auto decoded = platform::ImageCodec::decodePng(*bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 640);
}

TEST_F(RankPage, TheScreenIsFreedOnceGone) {
  // Held weakly so the test itself keeps nothing alive; once a share sheet has been opened and
  // dismissed and the page popped, nothing else may hold it either.
  std::weak_ptr<varsk::Sort_first> page = openRanking<varsk::Sort_first>(0);
  ASSERT_FALSE(page.expired());
  ASSERT_TRUE(platform::tap(SortPageVC::kShareImage));
  platform::ShareSheet::shared().dismiss();
  ASSERT_TRUE(platform::goBack());
  ASSERT_TRUE(testsupport::waitForTransitions());
  settle();
  loop().drain();
  EXPECT_TRUE(page.expired());
}

}  // namespace
