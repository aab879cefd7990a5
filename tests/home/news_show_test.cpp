/*
 * Tests NewsShowVC, a modally presented page with its own 64-point bar above a web view, loading
 * from a simulated web host. SetUp starts the sim and a key window whose root is a plain opener.
 * `present` points the page at a full address or at a path on the sim, presents it with a
 * cross-dissolve, optionally runs a hook while the transition is still under way, then waits for
 * the transition and settles layout. Tests cover the layout, the loading spinner through load and
 * reload, an unreachable address, the two ways of closing, and the static check for web addresses.
 */
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "home/NewsShowVC.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/WebView.h"
#include "tests/support/PictureName.h"
#include "tests/support/ShellTest.h"
#include "tests/support/WaitUntil.h"

namespace {

using ::testing::HasSubstr;

// The news page presented over a plain screen, loading from the simulated web host.
class NewsShowTest : public testsupport::SandboxTest {
 protected:
  // The sandbox comes up first, then the sim host, then a visible key window whose root is the
  // opener, so `present` always has an on-screen presenter.
  void SetUp() override {
    SandboxTest::SetUp();
    sim_ = std::make_unique<testsupport::ServiceSim>();
    window_ = platform::make<platform::Window>();
    opener_ = platform::make<platform::ViewController>();
    window_->setRootViewController(opener_);
    window_->makeKeyAndVisible();
  }
  // Waits, with a limit of 10, until no HTTP request is in flight, and only then drops the sim, so
  // that no page load is still talking to a host that is already gone.
  void TearDown() override {
    platform::RunLoop::main().runUntil(
        [] { return platform::HttpClient::shared().inFlight() == 0; }, 10);
    sim_.reset();
    SandboxTest::TearDown();
  }

  // The page once it is up; `whileOpening` runs at once after the presentation began.
  std::shared_ptr<varsk::NewsShowVC> present(
      const std::string& title, const std::string& path,
      const std::function<void(varsk::NewsShowVC&)>& whileOpening = {}) {
    auto page = platform::make<varsk::NewsShowVC>();
    page->setTitleStr(title);
    // Addresses starting with "http" are used unchanged. Anything else is a path on the sim, so
    // "/news/article.html" becomes the sim's base address followed by that path.
    page->setUrlStr(path.starts_with("http") ? path : sim_->baseUrl() + path);
    page->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    opener_->presentViewController(page, true);
    // The hook runs before the wait for transitions, which lets a test look at the page while its
    // first load has only just begun, for example at the opening spinner.
    if (whileOpening) whileOpening(*page);
    EXPECT_TRUE(testsupport::waitForTransitions());
    window_->settleLayout();
    return page;
  }
  // Collects only the progress HUDs under the page's view that are currently showing, so spinners
  // that have already been hidden do not count.
  std::vector<std::shared_ptr<platform::ProgressHUD>> shownHuds(varsk::NewsShowVC& page) {
    std::vector<std::shared_ptr<platform::ProgressHUD>> out;
    for (auto& hud : platform::findViewsOfClass<platform::ProgressHUD>(page.view().get(), true))
      if (hud->isShowing()) out.push_back(hud);
    return out;
  }
  // Waits from outside the run loop until the web view stops loading, and is true whether that
  // load succeeded or failed.
  bool loaded(varsk::NewsShowVC& page) {
    return testsupport::waitForOutside([&] { return !page.webView()->isLoading(); });
  }

  std::unique_ptr<testsupport::ServiceSim> sim_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::ViewController> opener_;
};

// The 220-wide title starts at x 50, which leaves 50 points on each side for the 30-point buttons
// at x 10 and x 280. The web view starts under the 64-point bar and is 504 tall, which is 568 -
// 64.
TEST_F(NewsShowTest, ItsOwnBarOverAWebViewThatFitsThePage) {
  auto page = present("赛季更新公告", "/news/article.html");
  auto titles = platform::findViewsWithText("赛季更新公告", page->view().get());
  ASSERT_EQ(titles.size(), 1u);
  auto* bar = titles[0]->superview();
  EXPECT_EQ(bar->frame(), (platform::Rect{0, 0, 320, 64}));
  EXPECT_EQ(bar->backgroundColor(), platform::Color::rgb(53, 58, 64));
  EXPECT_EQ(titles[0]->frame(), (platform::Rect{50, 20, 220, 44}));
  auto buttons = platform::findViewsOfClass<platform::Button>(page->view().get());
  // There are exactly two buttons, found with back first and refresh second, and the image checks
  // below rely on that order.
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(testsupport::pictureName(buttons[0]->currentImage()), "back2.png");
  EXPECT_EQ(buttons[0]->frame(), (platform::Rect{10, 27, 30, 30}));
  EXPECT_EQ(testsupport::pictureName(buttons[1]->currentImage()), "navRefresh.png");
  EXPECT_EQ(buttons[1]->frame(), (platform::Rect{280, 27, 30, 30}));

  const auto& web = page->webView();
  EXPECT_EQ(web->frame(), (platform::Rect{0, 64, 320, 504}));
  EXPECT_FALSE(web->scrollView()->bounces());
  EXPECT_FALSE(web->scrollView()->isScrollEnabled());
  EXPECT_TRUE(web->scrollView()->isPagingEnabled());
  EXPECT_TRUE(web->scalesPageToFit());
  EXPECT_EQ(web->request().timeoutSeconds, 60);
  EXPECT_EQ(web->request().url, sim_->baseUrl() + "/news/article.html");
}

// Forty W's plus the suffix overflow the 220-point label, which keeps its 17-point bold font and
// truncates the tail instead of shrinking the text.
TEST_F(NewsShowTest, ALongTitleIsCutNeverShrunk) {
  auto page = present(std::string(40, 'W') + "的超长标题", "/news/article.html");
  auto label = std::dynamic_pointer_cast<platform::Label>(
      platform::findViewsOfClass<platform::Label>(page->view().get()).at(0));
  EXPECT_FALSE(label->adjustsFontSizeToFitWidth());
  EXPECT_EQ(label->displayFont(), platform::Font::boldSystem(17));
  EXPECT_EQ(label->lineBreakMode(), platform::LineBreakMode::TruncateTail);
}

// The spinner must already be up while the page is opening, has to go once the load finishes, and
// comes back when the refresh button starts a new load.
TEST_F(NewsShowTest, ASpinnerShowsWhileThePageLoadsAndReloadStartsAfresh) {
  auto page = present("公告", "/news/article.html", [&](varsk::NewsShowVC& opening) {
    auto huds = shownHuds(opening);
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0]->labelText(), "加载中...");
    EXPECT_TRUE(huds[0]->isSquare());
  });
  ASSERT_TRUE(loaded(*page));
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownHuds(*page).empty(); }));
  EXPECT_FALSE(page->webView()->pageHTML().empty());

  // Finds the refresh button by its picture name and taps it.
  ASSERT_TRUE(platform::tap("navRefresh.png"));
  auto huds = shownHuds(*page);
  ASSERT_EQ(huds.size(), 1u);
  EXPECT_EQ(huds[0]->labelText(), "加载中...");
  ASSERT_TRUE(loaded(*page));
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownHuds(*page).empty(); }));
}

// A load that cannot reach its host only hides the spinner. The page stays on top, with no alert
// or dismissal.
TEST_F(NewsShowTest, AnUnreachablePageOnlyHidesTheSpinner) {
  auto page = present("公告", "http://127.0.0.1:1/news");
  ASSERT_TRUE(loaded(*page));
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownHuds(*page).empty(); }));
  EXPECT_EQ(window_->topPresentedViewController(), page);
}

// Without the ads flag, back dismisses the page and the opener is on top again. With the flag and
// a tab shell set, back presents the shell from the page itself, using a cross-dissolve.
TEST_F(NewsShowTest, ClosingGoesBackOrIntoTheShell) {
  auto page = present("公告", "/news/article.html");
  ASSERT_TRUE(loaded(*page));
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownHuds(*page).empty(); }));
  ASSERT_TRUE(platform::tap("back2.png"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  EXPECT_EQ(window_->topPresentedViewController(), opener_);

  auto shell = platform::make<platform::TabBarController>();
  shell->setViewControllers({platform::make<platform::ViewController>()});
  page = present("广告", "/ad/launch.html");
  // The shell and the ads flag are set after the page has been presented, and they still decide
  // what the back tap does.
  page->setTabBarVC(shell);
  page->setIsAds(true);
  ASSERT_TRUE(loaded(*page));
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownHuds(*page).empty(); }));
  ASSERT_TRUE(platform::tap("back2.png"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  EXPECT_EQ(window_->topPresentedViewController(), shell);
  EXPECT_EQ(page->presentedViewController(), shell);
  EXPECT_EQ(shell->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
}

// The scheme check ignores case and needs something after "//". A leading space, a scheme with no
// slashes, other schemes and an empty string are all rejected.
TEST(NewsShowAddressTest, OnlyHttpAndHttpsAddressesAreWebAddresses) {
  struct Case {
    const char* url;
    bool web;
  };
  for (const Case& c :
       {Case{"http://news.example/1", true}, Case{"https://news.example/1", true},
        Case{"HTTPS://NEWS.EXAMPLE", true}, Case{"http://", false}, Case{"http:news", false},
        Case{" http://news", false}, Case{"ftp://news.example", false},
        Case{"javascript:alert(1)", false}, Case{"file:///etc/hosts", false}, Case{"", false}})
    EXPECT_EQ(varsk::NewsShowVC::isWebAddress(c.url), c.web) << c.url;
}

}  // namespace
