/*
 * End-to-end tests of the news tab in the launched app, running against the simulated service. The
 * tab has a title switch and two category lists, news and videos. Each list has a strip of
 * categories above a paged table with a pull-to-refresh header and a load-more footer, and asks
 * for ten items a page. The fixture opens the tab, reaches both lists through the tab bar's
 * navigation controller, and waits until a list has settled. The service can record, hold or
 * script replies. Tests cover paging, category switches racing late replies, failed pulls, pairing
 * videos into rows, detail pages opened from rows or from a notification, and category lists that
 * fail or come back malformed.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/service/AFNetWorkTool.h"
#include "app/widgets/HomeView_NavigationTop.h"
#include "home/HomeVC_second.h"
#include "home/news/HomeCell_news.h"
#include "home/news/HomeCell_video.h"
#include "home/news/NewsAndVideoDetailVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TabBarController.h"
#include "sim/HttpServer.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ShellTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using platform::RefreshState;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The app launched against the sim, on the news tab.
class NewsTabTest : public shelltest::ShellTest {
 protected:
  // Clears the refresh header's stored last-update times, so a refresh made in an earlier test
  // does not change this test's header.
  void SetUp() override {
    ShellTest::SetUp();
    platform::RefreshHeader::clearLastUpdatedTimes();
  }

  // Opens the tab once the shell is up; with `waitForNews` until the first news page shows.
  void openTab(bool waitForNews = true) {
    launchAndSettle();
    // Waits for the shell's tabs before switching. With `waitForNews` false, only the switch is
    // waited for, for tests whose news list is never expected to show.
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    ASSERT_TRUE(platform::switchTab("资讯"));
    if (waitForNews) {
      ASSERT_TRUE(platform::expectOnScreen("版本前瞻：1项新内容抢先看"));
    }
  }
  // The news tab is the tab bar's second controller, and the static cast takes it to be a
  // navigation controller whose root is HomeVC_second.
  std::shared_ptr<platform::NavigationController> navigation() {
    return std::static_pointer_cast<platform::NavigationController>(
        delegate_->tabBarVC()->viewControllers().at(1));
  }
  std::shared_ptr<varsk::HomeVC_second> tab() {
    return std::dynamic_pointer_cast<varsk::HomeVC_second>(navigation()->viewControllers().front());
  }
  // Both dereference the list without a check, so they may only be called once that list has been
  // built. A failed category request leaves it null.
  varsk::HomeView_news& news() { return *tab()->newsV(); }
  varsk::HomeView_video& videos() { return *tab()->videoV(); }
  // Turns the title switch to videos and waits for their first page.
  void showVideos(const std::string& firstTitle = "宣传片第1部") {
    // The spinner of a list still loading covers the switch.
    ASSERT_TRUE(platform::expectGoneFromScreen("hud: spinner"));
    // The switch's left half turns the tab to videos and its right half turns it back to news.
    ASSERT_TRUE(platform::tap(std::string("#") + varsk::HomeView_NavigationTop::kLeftHalfId));
    ASSERT_TRUE(platform::expectOnScreen(firstTitle));
  }
  static std::vector<std::string> texts(const Json& items, const char* key) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(platform::jsonText(item, key));
    return out;
  }
  // `value()` is read without a check, so every item is expected to carry an integer Category_Id.
  static std::vector<long long> categoriesOf(const Json& items) {
    std::vector<long long> out;
    for (const auto& item : items)
      out.push_back(platform::jsonInteger(item, "Category_Id").value());
    return out;
  }
  // Collects the field from each recorded request for the command, in the order the requests were
  // sent. `at` expects every request to carry that field.
  std::vector<std::string> fieldOfRequests(const std::string& command, const std::string& field) {
    std::vector<std::string> out;
    for (const auto& r : service().requests(command)) out.push_back(r.fields.at(field));
    return out;
  }
  static RefreshState footerState(varsk::CategoryListView& list) {
    return list.tableView()->footer()->state();
  }
  // Waits until the list has settled: nothing in flight and the header no longer refreshing.
  bool settled(varsk::CategoryListView& list) {
    return testsupport::waitForOutside([&] {
      return platform::HttpClient::shared().inFlight() == 0 &&
             !list.tableView()->header()->isRefreshing() &&
             !list.tableView()->footer()->isRefreshing();
    });
  }
  // Counts the analytics events with this id. Tests take the difference before and after an
  // action, so earlier events do not matter.
  std::size_t eventCount(const std::string& id) {
    std::size_t n = 0;
    for (const auto& e : platform::FirstAnalytics::shared().events()) n += e.id == id;
    return n;
  }
  // Null whenever the top of the navigation stack is not a detail page.
  std::shared_ptr<varsk::NewsAndVideoDetailVC> detailPage() {
    return std::dynamic_pointer_cast<varsk::NewsAndVideoDetailVC>(
        navigation()->topViewController());
  }
  std::string url(const std::string& path) { return sim().baseUrl() + path; }
};

// The list views take the screen less the 64-point bar and the 49-point tab bar, 455 tall. Each
// table starts 40 down under the strip, which leaves 415. On the news side the switch shows
// TopBtn_right.png.
TEST_F(NewsTabTest, OpensOnTheNewsSideAndTheSwitchTurnsToVideos) {
  openTab();
  auto screen = tab();
  EXPECT_EQ(screen->topView()->frame().size, (platform::Size{192, 30}));
  EXPECT_EQ(testsupport::pictureName(screen->topView()->btnBgImg()->image()), "TopBtn_right.png");
  EXPECT_EQ(screen->navigationItem()->titleView(), screen->topView());
  // Waits until the video list exists and has settled before comparing frames and taking the news
  // snapshot.
  ASSERT_TRUE(testsupport::waitForOutside([&] { return screen->videoV() && settled(videos()); }));
  EXPECT_FALSE(news().isHidden());
  EXPECT_TRUE(videos().isHidden());
  EXPECT_EQ(news().frame(), (platform::Rect{0, 0, 320, 568 - 64 - 49}));
  EXPECT_EQ(videos().frame(), news().frame());
  EXPECT_EQ(news().tableView()->frame(), (platform::Rect{0, 40, 320, 415}));
  EXPECT_EQ(news().tableView()->style(), platform::TableViewStyle::Grouped);
  EXPECT_EQ(videos().tableView()->style(), platform::TableViewStyle::Plain);
  EXPECT_THAT(news().titleAry(), ElementsAre("综合", "公告", "活动", "赛事", "攻略", "图集"));
  EXPECT_THAT(videos().titleAry(),
              ElementsAre("视频宣传", "精彩赛事", "新手教学", "高手攻略", "直播"));

  // Each list asked for page 1 of its first category, ten to a page.
  auto newsPage = service().lastRequest("GetNewsListByPage");
  ASSERT_TRUE(newsPage);
  EXPECT_EQ(newsPage->fields, (std::map<std::string, std::string>{{"command", "GetNewsListByPage"},
                                                                  {"CategoryIds", "1"},
                                                                  {"PageIndex", "1"},
                                                                  {"PageSize", "10"}}));
  auto videoPage = service().lastRequest("VideoListByPage");
  ASSERT_TRUE(videoPage);
  EXPECT_EQ(videoPage->fields, (std::map<std::string, std::string>{{"command", "VideoListByPage"},
                                                                   {"itemid", "1"},
                                                                   {"cateid", "1"},
                                                                   {"page", "1"},
                                                                   {"pagesize", "10"}}));
  EXPECT_SCREEN_SNAPSHOT("HomeVC_second_news");

  // After the switch turns to videos, the switch picture flips to TopBtn_left.png and the two
  // lists swap which one is hidden.
  showVideos();
  ASSERT_TRUE(settle());
  EXPECT_EQ(testsupport::pictureName(screen->topView()->btnBgImg()->image()), "TopBtn_left.png");
  EXPECT_TRUE(news().isHidden());
  EXPECT_FALSE(videos().isHidden());
  EXPECT_SCREEN_SNAPSHOT("HomeVC_second_videos");

  ASSERT_TRUE(platform::tap(std::string("#") + varsk::HomeView_NavigationTop::kRightHalfId));
  EXPECT_FALSE(news().isHidden());
  EXPECT_TRUE(videos().isHidden());
  // Anything but the two sides changes nothing.
  screen->navTopSelectActionWithNum(2);
  EXPECT_FALSE(news().isHidden());
  EXPECT_TRUE(videos().isHidden());
}

// Category 1 holds 27 items. Page 1 brings 10, page 2 makes 20, and page 3 brings the last 7 for
// 27. Since 7 is under 10, the footer stops at NoMoreData and a further load-more is refused with
// its finished text. A pull asks for page 1 again and replaces the rows rather than adding to
// them, so the same ten titles come back and the footer can load again. The requests run 1, 2, 3,
// 1.
TEST_F(NewsTabTest, PageOneReplacesTheListAndLaterPagesAppendUntilAShortOne) {
  openTab();
  auto& list = news();
  ASSERT_TRUE(settled(list));
  const std::vector<std::string> firstPage = texts(list.dataAry(), "News_Title");
  ASSERT_EQ(firstPage.size(), 10u);
  EXPECT_EQ(footerState(list), RefreshState::Idle);

  ASSERT_TRUE(platform::loadMore());
  ASSERT_TRUE(settled(list));
  EXPECT_EQ(list.page_num(), 2);
  ASSERT_EQ(list.dataAry().size(), 20u);
  EXPECT_EQ(list.tableView()->numberOfRows(0), 20);
  // Page 2's first item sits at index 10, straight after page 1's ten.
  EXPECT_EQ(platform::jsonText(list.dataAry()[10], "News_Title"), "Varsk周报第3期");
  EXPECT_EQ(footerState(list), RefreshState::Idle);

  // The category's 27 items end with a page of 7.
  ASSERT_TRUE(platform::loadMore());
  ASSERT_TRUE(settled(list));
  EXPECT_EQ(list.dataAry().size(), 27u);
  EXPECT_EQ(footerState(list), RefreshState::NoMoreData);
  EXPECT_THAT(platform::loadMore().error, HasSubstr("已经全部加载完毕"));

  ASSERT_TRUE(platform::pullToRefresh());
  ASSERT_TRUE(settled(list));
  EXPECT_EQ(list.page_num(), 1);
  EXPECT_EQ(texts(list.dataAry(), "News_Title"), firstPage);
  EXPECT_EQ(footerState(list), RefreshState::Idle) << "a full page 1 lets the footer load again";
  EXPECT_THAT(fieldOfRequests("GetNewsListByPage", "PageIndex"), ElementsAre("1", "2", "3", "1"));
}

// Picking a category empties the rows at once, before any reply. Strip index 2 is category id 3
// with 9 items, index 5 is id 12 with none, and index 1 is id 2 with 10. Any page shorter than 10
// ends paging, while exactly 10 leaves the footer idle. columDic holds the category now chosen.
TEST_F(NewsTabTest, AnotherCategoryEmptiesTheListAtOnceAndAShortPageEndsPaging) {
  openTab();
  auto& list = news();
  ASSERT_TRUE(settled(list));
  struct Case {
    int index;
    long long id;
    std::size_t count;
  };
  for (const Case& c : {Case{2, 3, 9}, Case{5, 12, 0}, Case{1, 2, 10}}) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(platform::pickItem(c.index));
    EXPECT_TRUE(list.dataAry().empty());
    EXPECT_EQ(list.tableView()->numberOfRows(0), 0);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(platform::jsonInteger(list.columDic(), "id"), c.id);
    ASSERT_EQ(list.dataAry().size(), c.count);
    EXPECT_THAT(categoriesOf(list.dataAry()), Each(c.id));
    EXPECT_EQ(footerState(list), c.count < 10 ? RefreshState::NoMoreData : RefreshState::Idle);
  }
  EXPECT_THAT(fieldOfRequests("GetNewsListByPage", "CategoryIds"),
              ElementsAre("1", "3", "12", "2"));
}

// A reply to page 2 of the old category arrives after the switch: it is not added to the new
// category's list. (The window's spinner keeps a finger off the strip while that page is the
// only request; the tap goes to the strip directly, as another reply would let it.)
TEST_F(NewsTabTest, ALaterPagesReplyForTheOldCategoryIsDropped) {
  // Page 2 of category 1 is held while the strip's second category is tapped directly through its
  // collection view. Once released, that page must not be added, so the list keeps only category
  // 2's ten items and exactly three pages were asked for.
  openTab();
  auto& list = news();
  ASSERT_TRUE(settled(list));
  auto pageTwo = service().hold("GetNewsListByPage");
  ASSERT_TRUE(platform::loadMore());
  ASSERT_TRUE(testsupport::waitForOutside([&] { return pageTwo.held() == 1; }));
  // The strip is the first HomeVIew_CollectionView inside the list, and item {0, 1} is its second
  // category.
  auto strip = platform::findViewsOfClass<varsk::HomeVIew_CollectionView>(&list).at(0);
  strip->collectionView()->tapItem({0, 1});
  ASSERT_TRUE(platform::expectOnScreen("停服维护公告（第1期）"));
  pageTwo.release();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(settled(list));
  std::vector<std::pair<std::string, std::string>> asked;
  for (const auto& r : service().requests("GetNewsListByPage"))
    asked.emplace_back(r.fields.at("CategoryIds"), r.fields.at("PageIndex"));
  EXPECT_THAT(asked, ElementsAre(std::pair{"1", "1"}, std::pair{"1", "2"}, std::pair{"2", "1"}));
  EXPECT_EQ(list.dataAry().size(), 10u);
  EXPECT_THAT(categoriesOf(list.dataAry()), Each(2));
  EXPECT_EQ(footerState(list), RefreshState::Idle);
}

// Page 1 of the first category is still on its way when the video list's reply has taken the
// window's spinner away and the player picks another category: that category is asked for at
// once and the late page is dropped.
TEST_F(NewsTabTest, ASwitchWhilePageOneIsOnItsWayLoadsTheNewCategory) {
  // Page 1 of the first category is held until the new category's page has come.
  auto pageOne = service().hold("GetNewsListByPage");
  // The videos answer once page 1 has been asked for: a reply that came before would leave
  // page 1's own spinner up on the window.
  auto videoPage = service().hold("VideoListByPage");
  // Launches without openTab, because that helper waits for the first news title, which never
  // shows while page 1 is held. The clock then moves 0.1, and then 4.5 plus one screen transition,
  // before the switch to the tab.
  launchAndSettle();
  loop().advance(0.1);
  loop().advance(3 + 1.5 + platform::kScreenTransitionDuration);
  ASSERT_TRUE(platform::switchTab("资讯"));
  ASSERT_TRUE(testsupport::waitForOutside(
      [&] { return pageOne.held() == 1 && videoPage.held() == 1; }));
  videoPage.release();
  ASSERT_TRUE(testsupport::waitForOutside([&] {
    return tab()->newsV() && tab()->videoV() && videos().dataAry().size() == 10 &&
           !varsk::AFNetWorkTool::windowHasSpinner();
  }));
  // Lets the window spinner's hide animation run out before the header state is read.
  loop().advance(platform::ProgressHUD::kAnimationDuration);
  // A header still refreshing shows that page 1 of category 1 is still outstanding when the new
  // category is picked.
  ASSERT_TRUE(news().tableView()->header()->isRefreshing());
  ASSERT_TRUE(testsupport::waitForOutside([&] { return pageOne.held() == 1; }));
  // Strip index 3 is category id 4, which has 7 items. Its page arrives before the held page is
  // let go, and the late page then changes nothing, so the list keeps 7 items and the footer stays
  // at NoMoreData.
  ASSERT_TRUE(platform::pickItem(3));
  ASSERT_TRUE(platform::expectOnScreen("春季联赛第1轮战报"));
  pageOne.release();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(settled(news()));
  EXPECT_THAT(fieldOfRequests("GetNewsListByPage", "CategoryIds"), ElementsAre("1", "4"));
  EXPECT_EQ(news().dataAry().size(), 7u);
  EXPECT_THAT(categoriesOf(news().dataAry()), Each(4));
  EXPECT_EQ(footerState(news()), RefreshState::NoMoreData);
}

// A dropped connection and a reply refused with code 4001 both leave the ten rows in place and
// stop the footer, so load-more is refused. The next successful pull starts again from page 1 and
// makes the footer idle again.
TEST_F(NewsTabTest, AFailedOrRefusedPullKeepsTheRowsAndStopsPaging) {
  openTab();
  auto& list = news();
  ASSERT_TRUE(settled(list));
  const auto shown = texts(list.dataAry(), "News_Title");
  const sim::ScriptedReply dropped = testsupport::dropped();
  sim::ScriptedReply refused;
  refused.code = 4001;
  refused.msg = "服务器繁忙";
  for (const auto& reply : {dropped, refused}) {
    SCOPED_TRACE(reply.dropConnection ? "dropped" : "refused");
    service().script("GetNewsListByPage", reply);
    ASSERT_TRUE(platform::pullToRefresh());
    ASSERT_TRUE(settled(list));
    // Scripts are cleared once the failed pull has settled, so the pull that follows gets the
    // normal reply.
    service().clearScripts();
    EXPECT_EQ(texts(list.dataAry(), "News_Title"), shown);
    EXPECT_EQ(list.tableView()->numberOfRows(0), 10);
    EXPECT_EQ(footerState(list), RefreshState::NoMoreData);
    EXPECT_THAT(platform::loadMore().error, HasSubstr("已经全部加载完毕"));

    // The next pull starts again from page 1 and lets the footer load once more.
    ASSERT_TRUE(platform::pullToRefresh());
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(texts(list.dataAry(), "News_Title"), shown);
    EXPECT_EQ(footerState(list), RefreshState::Idle);
  }
}

// The footer does not load while page 1 is on its way: a page asked for then could arrive
// before page 1 and be wiped out by it.
TEST_F(NewsTabTest, TheFooterWaitsForAPullUnderWay) {
  openTab();
  auto& list = news();
  ASSERT_TRUE(settled(list));
  auto pageOne = service().hold("GetNewsListByPage");
  ASSERT_TRUE(platform::pullToRefresh());
  ASSERT_TRUE(testsupport::waitForOutside([&] { return pageOne.held() == 1; }));
  // While the pull's page 1 is held, load-more leaves the footer idle and sends no request. So the
  // only requests are the two page 1s, the first load and the pull, and paging goes on from page 1
  // afterwards.
  ASSERT_TRUE(platform::loadMore());
  EXPECT_EQ(footerState(list), RefreshState::Idle);
  pageOne.release();
  ASSERT_TRUE(settled(list));
  EXPECT_THAT(fieldOfRequests("GetNewsListByPage", "PageIndex"), ElementsAre("1", "1"));
  EXPECT_EQ(list.page_num(), 1);
  ASSERT_TRUE(platform::loadMore());
  ASSERT_TRUE(settled(list));
  EXPECT_EQ(list.dataAry().size(), 20u);
}

// Videos are paired into rows, so rows = count / 2 rounded up: 0→0, 1→1, 2→1, 3→2, 10→5. With an
// odd count the last row holds the last video alone on its left and hides its right half. With an
// even count it holds the last two, for example 9 and 10 out of 10. Only a full page of 10 leaves
// the footer idle.
TEST_F(NewsTabTest, VideosShowTwoToARowAndAnOddLastOneAlone) {
  openTab();
  showVideos();
  auto& list = videos();
  // Builds a VideoList reply with `count` items numbered from 1, each carrying its picture, title
  // and address.
  auto page = [](int count) {
    Json items = Json::array();
    for (int i = 1; i <= count; ++i)
      items.push_back({{"videoPic", "http://127.0.0.1:9/" + std::to_string(i) + ".png"},
                       {"videoTitle", "视频" + std::to_string(i)},
                       {"videoUrl", "http://videos.example/" + std::to_string(i)}});
    return Json{{"VideoList", items}};
  };
  struct Case {
    int count;
    int rows;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{10, 5}}) {
    SCOPED_TRACE(c.count);
    sim::ScriptedReply reply;
    reply.code = 0;
    reply.content = page(c.count);
    // The script answers a single request and then lets normal replies through again.
    reply.times = 1;
    service().script("VideoListByPage", reply);
    ASSERT_TRUE(platform::pullToRefresh());
    ASSERT_TRUE(settled(list));
    ASSERT_EQ(list.tableView()->numberOfRows(0), c.rows);
    EXPECT_EQ(footerState(list), c.count == 10 ? RefreshState::Idle : RefreshState::NoMoreData);
    if (c.rows == 0) continue;
    auto last = std::dynamic_pointer_cast<varsk::HomeCell_video>(
        list.tableView()->buildCell({0, c.rows - 1}));
    ASSERT_TRUE(last);
    const bool odd = c.count % 2 == 1;
    EXPECT_EQ(last->lab_left()->text(), "视频" + std::to_string(c.count - (odd ? 0 : 1)));
    EXPECT_EQ(last->btn_right()->isHidden(), odd);
    EXPECT_EQ(last->imgView_right()->isHidden(), odd);
    EXPECT_EQ(last->lab_right()->isHidden(), odd);
    if (!odd) {
      EXPECT_EQ(last->lab_right()->text(), "视频" + std::to_string(c.count));
    }
  }
}

// Row 2 is the third news item. Tapping it pushes a detail page with that item's title and
// address, hides the tab bar, logs dravNews twice and clears the row's selection. The detail web
// view starts at y 0 and is 504 tall.
TEST_F(NewsTabTest, ATappedNewsRowOpensItsPageUnderItsTitle) {
  openTab();
  ASSERT_TRUE(settled(news()));
  const std::size_t newsEvents = eventCount("dravNews");
  ASSERT_TRUE(platform::pickRow(2));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto page = detailPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->titleStr(), "Varsk周报第1期");
  EXPECT_EQ(page->urlStr(), url("/news/article.html?id=3"));
  EXPECT_TRUE(delegate_->tabBarVC()->isTabBarHidden());
  EXPECT_EQ(eventCount("dravNews") - newsEvents, 2u) << "once by the list, once by the tab";
  EXPECT_FALSE(news().tableView()->indexPathForSelectedRow());

  EXPECT_EQ(page->webView()->frame(), (platform::Rect{0, 0, 320, 504}));
  EXPECT_FALSE(page->webView()->scrollView()->isScrollEnabled());
  EXPECT_FALSE(page->webView()->scrollView()->bounces());
  EXPECT_TRUE(page->webView()->scrollView()->isPagingEnabled());
  EXPECT_TRUE(page->webView()->scalesPageToFit());
  EXPECT_EQ(page->webView()->request().timeoutSeconds, 60);
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !page->webView()->isLoading(); }));
  ASSERT_TRUE(platform::expectGoneFromScreen("hud:"));
  // The sim's base address is replaced with a fixed placeholder, so the text snapshot does not
  // depend on the sim's host or port.
  EXPECT_TEXT_SNAPSHOT(
      "NewsAndVideoDetailVC_loaded",
      platform::replaceAll(platform::describeScreen(), sim().baseUrl(), "http://{host}"));

  // Popped, the page is let go.
  std::weak_ptr<varsk::NewsAndVideoDetailVC> gone = page;
  // Once the test's own strong reference is gone, the weak pointer can only expire if nothing else
  // keeps the popped page alive.
  page.reset();
  ASSERT_TRUE(platform::goBack());
  ASSERT_TRUE(testsupport::waitForTransitions());
  settle();
  EXPECT_TRUE(gone.expired());
  EXPECT_FALSE(delegate_->tabBarVC()->isTabBarHidden());
}

// The reload button stays in reach in the bar while a load runs; reloading then leaves one
// spinner, the fresh one, and none once the page is in.
TEST_F(NewsTabTest, AReloadWhileLoadingLeavesOnlyTheFreshSpinner) {
  openTab();
  // The first load and the reload are both held until the spinners have been looked at.
  auto article = sim().holdPath("/news/article.html", 2);
  // Posting MediaNotification with a news title and address pushes a detail page straight away.
  // Two requests to the article are held, so both the first load and the reload are still
  // outstanding while their spinners are checked.
  platform::NotificationCenter::defaultCenter().post(
      "MediaNotification", Json{{"News_Title", "公告"}, {"News_URL", url("/news/article.html")}});
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto page = detailPage();
  ASSERT_TRUE(page);
  // Gathers the spinners that are showing under the detail page, the same way NewsShowTest's
  // helper does for its own page.
  auto shownHuds = [&] {
    std::vector<std::shared_ptr<platform::ProgressHUD>> out;
    for (auto& hud : platform::findViewsOfClass<platform::ProgressHUD>(page->view().get(), true))
      if (hud->isShowing()) out.push_back(hud);
    return out;
  };
  ASSERT_TRUE(page->webView()->isLoading());
  auto first = shownHuds();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->labelText(), "加载中...");

  ASSERT_TRUE(platform::tap("navRefresh.png"));
  auto fresh = shownHuds();
  ASSERT_EQ(fresh.size(), 1u);
  // The reload puts up a new spinner and hides the first one, so only one is ever showing.
  EXPECT_NE(fresh[0], first[0]);
  article.release();
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !page->webView()->isLoading(); }));
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownHuds().empty(); }));
  EXPECT_EQ(sim().server().requestsTo("/news/article.html").size(), 2u);
}

// Each half of a video row opens its own video. The fourth video opens with id 4 and logs
// dravVideo twice, and after going back, the third opens under its own title.
TEST_F(NewsTabTest, ATappedVideoOpensTheVideoOfItsHalf) {
  openTab();
  showVideos();
  const std::size_t videoEvents = eventCount("dravVideo");
  ASSERT_TRUE(platform::tap("宣传片第4部"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto page = detailPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->titleStr(), "宣传片第4部");
  EXPECT_EQ(page->urlStr(), url("/video/play.html?id=4"));
  EXPECT_EQ(eventCount("dravVideo") - videoEvents, 2u);
  ASSERT_TRUE(platform::expectOnScreen("web \"宣传片第4部\""));
  ASSERT_TRUE(platform::goBack());
  ASSERT_TRUE(testsupport::waitForTransitions());

  ASSERT_TRUE(platform::tap("宣传片第3部"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  ASSERT_TRUE(detailPage());
  EXPECT_EQ(detailPage()->titleStr(), "宣传片第3部");
}

TEST_F(NewsTabTest, TheDetailPageTakesWhateverTitleAndAddressTheItemHas) {
  openTab();
  struct Case {
    const char* name;
    Json item;
    std::string title, address;
    std::size_t newsEvents, videoEvents;
  };
  const std::vector<Case> cases = {
      {"news",
       {{"News_Title", "公告"}, {"News_URL", "http://a.example/n"}},
       "公告",
       "http://a.example/n",
       1,
       0},
      {"both, the video wins",
       {{"News_Title", "公告"},
        {"News_URL", "http://a.example/n"},
        {"videoTitle", "视频"},
        {"videoUrl", "http://a.example/v"}},
       "视频",
       "http://a.example/v",
       1,
       1},
      {"a title without its address", {{"News_Title", "公告"}}, "", "", 0, 0},
      {"no pair", {{"id", 7}}, "", "", 0, 0},
      {"no dictionary", "文本", "", "", 0, 0},
  };
  // A news pair alone gives its title and address and one dravNews event. When both pairs are
  // present the video pair wins and each kind of event is logged once. A title without its
  // address, unrelated keys, or a payload that is not a dictionary still push a page, but with an
  // empty title and address and no events.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t news = eventCount("dravNews"), videos = eventCount("dravVideo");
    platform::NotificationCenter::defaultCenter().post("MediaNotification", c.item);
    ASSERT_TRUE(testsupport::waitForTransitions());
    auto page = detailPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleStr(), c.title);
    EXPECT_EQ(page->urlStr(), c.address);
    EXPECT_EQ(eventCount("dravNews") - news, c.newsEvents);
    EXPECT_EQ(eventCount("dravVideo") - videos, c.videoEvents);
    EXPECT_TRUE(testsupport::waitForOutside([&] { return !page->webView()->isLoading(); }));
    ASSERT_TRUE(platform::expectGoneFromScreen("hud: spinner"));
    ASSERT_TRUE(platform::goBack());
    ASSERT_TRUE(testsupport::waitForTransitions());
  }
}

TEST_F(NewsTabTest, AFailedCategoryListIsLeftOutAndTheOtherStillWorks) {
  // A dropped reply for the video categories shows the failure message and never builds the video
  // list, while the news list still loads its ten items.
  service().script("GetVideoCategorys", testsupport::dropped());
  openTab();
  ASSERT_TRUE(platform::expectOnScreen("请求失败，请稍后重试!"));
  ASSERT_TRUE(settled(news()));
  EXPECT_FALSE(tab()->videoV());
  EXPECT_EQ(news().dataAry().size(), 10u);
  loop().advance(2.5);
  // The home tab's recommended videos ask for the list too.
  const auto asked = service().requests("GetVideoCategorys").size();

  // Turned to videos, the tab shows its grey ground alone.
  ASSERT_TRUE(platform::tap(std::string("#") + varsk::HomeView_NavigationTop::kLeftHalfId));
  // With no video list, the video side shows no table at all, and the tab does not ask for the
  // categories again.
  EXPECT_TRUE(news().isHidden());
  EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("table")));
  EXPECT_EQ(service().requests("GetVideoCategorys").size(), asked) << "not asked for again here";
}

// A first load without network leaves nothing to pull: the tab asks again when it next shows.
TEST_F(NewsTabTest, ListsThatFailedToLoadAreAskedForWhenTheTabShowsAgain) {
  launchAndSettle();
  ASSERT_TRUE(testsupport::expectArrived("tabs:"));
  // With no network, neither category list loads and neither list is built. Once the network is
  // back, leaving the tab and showing it again builds both lists. Lists already built are not
  // asked for again on later visits.
  platform::Network::setType(platform::Network::kNone);
  ASSERT_TRUE(platform::switchTab("资讯"));
  ASSERT_TRUE(platform::expectOnScreen("请求失败，请稍后重试!"));
  EXPECT_FALSE(tab()->newsV());
  EXPECT_FALSE(tab()->videoV());
  loop().advance(2.5);

  platform::Network::setType(platform::Network::kWifi);
  ASSERT_TRUE(platform::switchTab("首页"));
  ASSERT_TRUE(platform::switchTab("资讯"));
  ASSERT_TRUE(platform::expectOnScreen("版本前瞻：1项新内容抢先看"));
  ASSERT_TRUE(testsupport::waitForOutside([&] { return tab()->videoV() && settled(videos()); }));
  EXPECT_TRUE(videos().isHidden());
  EXPECT_EQ(news().dataAry().size(), 10u);

  // Built lists are not asked for again.
  const auto asked = service().requests("GetNewsCategorys").size();
  ASSERT_TRUE(platform::switchTab("首页"));
  ASSERT_TRUE(platform::switchTab("资讯"));
  EXPECT_EQ(service().requests("GetNewsCategorys").size(), asked);
}

TEST_F(NewsTabTest, ARefusedNewsCategoryListIsLeftOutToo) {
  // A news category request refused with code 4001 leaves the news list unbuilt, so openTab cannot
  // wait for news. The video list is still built, stays hidden while the switch shows the news
  // side, and the switch can still turn to it.
  sim::ScriptedReply refused;
  refused.code = 4001;
  refused.msg = "服务器繁忙";
  service().script("GetNewsCategorys", refused);
  openTab(false);
  ASSERT_TRUE(platform::expectOnScreen("请求失败，请稍后重试!"));
  ASSERT_TRUE(testsupport::waitForOutside([&] { return tab()->videoV() && settled(videos()); }));
  EXPECT_FALSE(tab()->newsV());
  EXPECT_TRUE(videos().isHidden()) << "the switch still shows the news side";
  showVideos();
}

// Replies that lack what the lists read, or hold nothing, give empty lists and never a crash.
TEST_F(NewsTabTest, MissingKeysAndEmptyListsShowNoData) {
  // An empty object for news categories gives no titles, no rows, a stopped footer and no page
  // request. Video categories made of a named item, an empty object and a bare string give the
  // titles "直", "" and "". The first of them has no id, so its page is asked for with cateid "0".
  sim::ScriptedReply noCats;
  noCats.code = 0;
  noCats.content = Json::object();
  service().script("GetNewsCategorys", noCats);
  sim::ScriptedReply oddCategories;
  oddCategories.code = 0;
  oddCategories.content = Json::array({{{"categoryName", "直"}}, Json::object(), "视频"});
  service().script("GetVideoCategorys", oddCategories);
  openTab(false);
  ASSERT_TRUE(testsupport::waitForOutside(
      [&] { return tab()->newsV() && tab()->videoV() && settled(news()) && settled(videos()); }));
  EXPECT_TRUE(news().titleAry().empty());
  EXPECT_TRUE(news().dataAry().empty());
  EXPECT_EQ(footerState(news()), RefreshState::NoMoreData);
  EXPECT_TRUE(service().requests("GetNewsListByPage").empty()) << "no category to ask for";

  EXPECT_THAT(videos().titleAry(), ElementsAre("直", "", ""));
  showVideos("直");
  EXPECT_THAT(fieldOfRequests("VideoListByPage", "cateid"), ElementsAre("0"));
  EXPECT_TRUE(videos().dataAry().empty());
  EXPECT_EQ(footerState(videos()), RefreshState::NoMoreData);

  // A page without its list, and items without their keys.
  sim::ScriptedReply noList;
  noList.code = 0;
  noList.content = Json::object();
  noList.times = 1;
  service().script("VideoListByPage", noList);
  ASSERT_TRUE(platform::pullToRefresh());
  ASSERT_TRUE(settled(videos()));
  EXPECT_TRUE(videos().dataAry().empty());
  sim::ScriptedReply bareItems;
  bareItems.code = 0;
  bareItems.content = {
      {"VideoList", Json::array({Json::object(), 5, {{"videoTitle", "只有标题"}}})}};
  bareItems.times = 1;
  service().script("VideoListByPage", bareItems);
  ASSERT_TRUE(platform::pullToRefresh());
  ASSERT_TRUE(settled(videos()));
  // Three items, an empty object, the number 5 and a title-only item, make two rows, so the number
  // is still counted as an item. The title-only item is the third, alone on the second row, with
  // its right half hidden.
  ASSERT_EQ(videos().tableView()->numberOfRows(0), 2);
  auto row =
      std::dynamic_pointer_cast<varsk::HomeCell_video>(videos().tableView()->buildCell({0, 1}));
  EXPECT_EQ(row->lab_left()->text(), "只有标题");
  EXPECT_TRUE(row->btn_right()->isHidden());
}

}  // namespace
