// The two question pages: the service host's pages through the web view, with the spinner
// while they load, fixed in place; the soul-item page's way back to the first screen.
#include <memory>
#include <string>

#include "app/service/ServiceSettings.h"
#include "app/settings/QandACell.h"
#include "app/settings/QandAVC.h"
#include "app/settings/QuestionsVC.h"
#include "sim/HttpServer.h"
#include "tests/app/settings/settings_fixture.h"
#include "tests/support/WaitUntil.h"

namespace {

using settingstest::SettingsTest;
using varsk::ServiceWebPageVC;

// Each helper works on the pushed page; loaded() waits until the web view stops loading, so the
// spinner can be checked both while the page loads and after it has finished.
class QuestionsTest : public SettingsTest {
 protected:
  // Pushed; the page starts loading at once, and the loop has not turned yet.
  std::shared_ptr<ServiceWebPageVC> open(const std::string& className) {
    std::shared_ptr<ServiceWebPageVC> page;
    // Any name other than "QuestionsVC" opens a QandAVC.
    if (className == "QuestionsVC")
      page = std::make_shared<varsk::QuestionsVC>();
    else
      page = std::make_shared<varsk::QandAVC>();
    nav().pushViewController(page, true);
    return page;
  }
  bool loaded(const ServiceWebPageVC& page) {
    // Returns what waitForOutside reports for the condition that the web view is no longer
    // loading; callers ASSERT on it, so a page that never finishes ends the case there.
    return testsupport::waitForOutside([&] { return !page.webView()->isLoading(); });
  }
  // The spinner is found by its description on screen, so the label must match exactly, three dots
  // included.
  bool spinnerShows() { return shows("hud: spinner \"加载中...\""); }
};

TEST_F(QuestionsTest, PagesComeFromTheServiceHostAndCannotScroll) {
  struct Case {
    std::string className, title, path, pageTitle, words;
  };
  // Each case gives the page class, the navigation title, the path on the simulated host, the HTML
  // title and a phrase of the body; the Q&A phrase is empty, and find("") returns 0, so its text
  // check always passes.
  const Case cases[] = {
      {"QuestionsVC", "常见问题", "/app/faq.html", "常见问题", "如何绑定手机号"},
      {"QandAVC", "Q&A", "/app/hunqifaq.html", "魂器Q&A", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    auto page = open(c.className);
    EXPECT_EQ(page->title(), c.title);
    // Checked before any transition, since open() returns right after the push.
    EXPECT_TRUE(spinnerShows()) << screen();
    ASSERT_TRUE(loaded(*page));
    transition();
    EXPECT_FALSE(spinnerShows()) << screen();

    const auto& web = page->webView();
    EXPECT_EQ(web->pageURL(), sim().baseUrl() + c.path);
    EXPECT_EQ(web->pageStatus(), 200);
    EXPECT_EQ(web->pageTitle(), c.pageTitle);
    EXPECT_NE(web->pageText().find(c.words), std::string::npos);
    EXPECT_EQ(web->request().timeoutSeconds, 60);
    EXPECT_FALSE(web->scrollView()->isScrollEnabled());
    EXPECT_FALSE(web->scrollView()->bounces());
    EXPECT_TRUE(web->scalesPageToFit());
    // One request per path shows that the page is fetched once per push.
    EXPECT_EQ(sim().server().requestsTo(c.path).size(), 1u);
    // Going back between cases restores the stack, so the next case pushes from the same screen.
    ASSERT_TRUE(platform::goBack());
    transition();
  }
}

TEST_F(QuestionsTest, AHostThatDoesNotAnswerLeavesAnEmptyPageWithoutSpinner) {
  // The base URL points at port 1 of the local host, and the load must end there without any page;
  // the spinner must still go away.
  varsk::Config::shared().set(varsk::kServiceBaseUrl, "http://127.0.0.1:1");
  auto page = open("QuestionsVC");
  EXPECT_TRUE(spinnerShows()) << screen();
  ASSERT_TRUE(loaded(*page));
  transition();
  EXPECT_FALSE(spinnerShows()) << screen();
  EXPECT_TRUE(page->webView()->pageHTML().empty());
}

TEST_F(QuestionsTest, SoulItemPageGoesBackToTheFirstScreen) {
  openSettings();
  open("QandAVC");
  transition();
  // Three controllers are on the stack, so landing on root() proves that one tap pops more than
  // one level.
  ASSERT_EQ(nav().viewControllers().size(), 3u);
  ASSERT_TRUE(platform::tap("backToRoot2.png"));
  transition();
  EXPECT_EQ(nav().topViewController(), root());
}

// No screen shows the card yet; it only sizes itself to an answer.
TEST_F(SettingsTest, QuestionCardGrowsWithItsAnswer) {
  varsk::QandACell cell(platform::TableViewCellStyle::Default, "QandACell");
  std::string paragraph;
  // Twelve copies of the sentence make an answer long enough to wrap over many lines at width 260.
  for (int i = 0; i < 12; ++i) paragraph += "每日福利在零点刷新，达人虎符在六点刷新。";
  double previous = 0;
  // The answers grow longer in turn (empty, two characters, the paragraph), so each height must be
  // at least the one before.
  for (const std::string& text : {std::string(), std::string("可以"), paragraph}) {
    SCOPED_TRACE(text);
    cell.refreshCellWithString(text);
    const platform::Rect card = cell.bgImageView()->frame();
    const platform::Rect answer = cell.lab_bottom()->frame();
    EXPECT_EQ(card.origin, platform::Point(20, 5));
    EXPECT_EQ(card.size.width, 280);
    EXPECT_EQ(answer.origin, platform::Point(10, 27));
    EXPECT_EQ(answer.size.width, 260);
    // Even the empty answer keeps a height of at least 20.
    EXPECT_GE(answer.size.height, 20);
    // The answer starts 27 below the card's top and the card ends 3 below the answer, so card
    // height = answer height + 30.
    EXPECT_EQ(card.size.height, answer.size.height + 30);
    EXPECT_GE(answer.size.height, previous);
    previous = answer.size.height;
  }
  // Twelve lines and more of bold 14 in 260 points.
  EXPECT_GT(previous, 12 * 14);
  // After the last refresh the label's text is still empty: refreshCellWithString sizes the label
  // to the string without setting its text.
  EXPECT_TRUE(cell.lab_bottom()->text().empty());
}

}  // namespace
