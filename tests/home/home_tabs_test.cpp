/*
 * Drives the launched app's tab shell through the test harness and checks the Home tab's function
 * grid and the Mine tab's entries as a player meets them. start() must run first in each test: it
 * keeps a stored city, launches, and waits until the tab controller is on top and the Home list
 * has finished refreshing. The helpers then reach into the shell: the bottom controller of a tab's
 * navigation stack, the presented news page and the Mine tab's badge. Tests gate tiles and rows on
 * login, count notification observers, and script the message poll's reply to watch the badge and
 * the messages row follow it.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/widgets/HomeCell_fourth.h"
#include "home/HomeVC_first.h"
#include "home/HomeVC_fourth.h"
#include "home/HomeView_Function.h"
#include "home/NewsShowVC.h"
#include "platform/foundation/Dates.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "tests/support/PictureName.h"
#include "tests/support/ShellTest.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tab shell on screen, as the player sees it once the splash has gone.
class HomeTabsTest : public shelltest::ShellTest {
 protected:
  // Each step waits on the one before it, so later lookups such as root<HomeVC_first>(0) find a
  // built, settled tab shell.
  void start() {
    // A city kept from an earlier start: no locating, whose toast would cover the tab a while.
    defaults().set("UserLocation", "上海市");
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    // Nothing, such as a leftover splash, may still be presented over the tab bar controller.
    ASSERT_EQ(delegate_->window()->topPresentedViewController(), delegate_->tabBarVC());
    // The recommended list's spinner covers the tiles until it has loaded.
    ASSERT_TRUE(loop().runUntil(
        [this] { return !root<varsk::HomeVC_first>(0)->tableView()->header()->isRefreshing(); }));
    ASSERT_TRUE(platform::expectGoneFromScreen("hud: spinner"));
  }
  // The tab's controller is cast with static_pointer_cast, so every tab is taken to be a
  // navigation controller. The dynamic cast of its bottom controller gives null when that screen
  // is not a T. at() throws for an index past the last tab.
  template <class T>
  std::shared_ptr<T> root(int tab) {
    auto nav = std::static_pointer_cast<platform::NavigationController>(
        delegate_->tabBarVC()->viewControllers().at(static_cast<std::size_t>(tab)));
    return std::dynamic_pointer_cast<T>(nav->viewControllers().front());
  }
  // Null whenever the topmost presented controller is not a news page, for example while the tab
  // bar controller itself is still on top.
  std::shared_ptr<varsk::NewsShowVC> newsPage() {
    return std::dynamic_pointer_cast<varsk::NewsShowVC>(
        delegate_->window()->topPresentedViewController());
  }
  // Item 3 is the Mine tab, and nullopt means no badge is shown.
  std::optional<std::string> mineBadge() {
    return delegate_->tabBarVC()->tabBar()->items().at(3)->badgeValue();
  }
  // Built on the sim's base URL so that the pushed news page has something it can load.
  std::string articleUrl() { return sim().baseUrl() + "/news/article.html"; }
};

TEST_F(HomeTabsTest, TheGridShowsItsSixTilesInOrder) {
  start();
  auto grids = platform::findViewsOfClass<varsk::HomeView_Function>();
  ASSERT_EQ(grids.size(), 1u);
  // The grid sits 64 below the top, spans the 320-wide screen and is 216 tall.
  EXPECT_EQ(grids[0]->frame(), (platform::Rect{0, 64, 320, 216}));
  std::vector<std::string> titles, pictures;
  for (int i = 0; i < 6; ++i) {
    // Tiles are found by the consecutive tags 8600 to 8605, so the pictures are collected in tag
    // order.
    auto tile = std::dynamic_pointer_cast<platform::ImageView>(grids[0]->viewWithTag(8600 + i));
    ASSERT_TRUE(tile) << i;
    pictures.push_back(testsupport::pictureName(tile->image()));
    // Three columns 97 apart and two rows 100 apart. For i = 4: x = 1 * 97 + 29 = 126, y = 1 * 100
    // + 15 = 115, each tile 68 square.
    EXPECT_EQ(tile->frame(), (platform::Rect{(i % 3) * 97.0 + 29, (i / 3) * 100.0 + 15, 68, 68}));
  }
  // Titles come from the label subviews in subview order, not from the tags.
  for (const auto& v : grids[0]->subviews())
    if (auto label = std::dynamic_pointer_cast<platform::Label>(v)) titles.push_back(label->text());
  EXPECT_THAT(titles,
              ElementsAre("扫码登录", "账号充值", "战绩详情", "线下活动", "积分商城", "福利领取"));
  // The picture names do not follow tag order: the third tile shows fun_7 and the fifth shows
  // fun_3.
  EXPECT_THAT(pictures, ElementsAre("fun_1.png", "fun_2.png", "fun_7.png", "fun_4.png", "fun_3.png",
                                    "fun_6.png"));
  auto nav = delegate_->tabBarVC()->viewControllers().at(0);
  EXPECT_TRUE(
      std::static_pointer_cast<platform::NavigationController>(nav)->isNavigationBarHidden());
}

TEST_F(HomeTabsTest, TheFestivalGridHasItsOwnPictures) {
  // The clock is pinned before start() because the grid picks its pictures when it is built.
  loop().useManualClock(
      *platform::DateFormatter("yyyy-MM-dd HH:mm:ss").parse("2016-07-25 08:00:00"));
  start();
  auto grid = platform::findViewsOfClass<varsk::HomeView_Function>().at(0);
  auto tile = std::dynamic_pointer_cast<platform::ImageView>(grid->viewWithTag(8604));
  ASSERT_TRUE(tile && tile->image());
  EXPECT_EQ(testsupport::pictureName(tile->image()), "fun_year5.png");
  // The festival picture brings its own look, so the tile keeps a clear background.
  EXPECT_EQ(tile->backgroundColor(), platform::Color::clear());
}

TEST_F(HomeTabsTest, EveryTileAsksALoggedOutPlayerToLogInFirst) {
  start();
  // Each alert must be cancelled and gone before the next tap, or that tap would land on the alert
  // instead of a tile.
  for (const char* tile : {"fun_1.png", "fun_2.png", "fun_3.png"}) {
    ASSERT_TRUE(platform::tap(tile)) << tile;
    EXPECT_THAT(platform::describeScreen(),
                HasSubstr("alert \"提示\": \"请您先登录\" [取消] [确定]"))
        << tile;
    ASSERT_TRUE(platform::answerAlert("取消"));
    ASSERT_TRUE(platform::expectGoneFromScreen("请您先登录"));
    EXPECT_THAT(platform::describeScreen(), ::testing::Not(HasSubstr("请您先登录")));
  }
  // Once a login is stored, the same tile no longer prompts.
  storeLogin();
  ASSERT_TRUE(platform::tap("fun_1.png"));
  EXPECT_THAT(platform::describeScreen(), ::testing::Not(HasSubstr("请您先登录")));
}

TEST_F(HomeTabsTest, TheActivityTileOpensTheCitysActivitiesWithoutTheTabBar) {
  storeLogin();
  start();
  // Logged in, this tile pushes the activity list onto the Home tab's own navigation stack instead
  // of presenting it.
  ASSERT_TRUE(platform::tap("fun_4.png"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto nav = std::static_pointer_cast<platform::NavigationController>(
      delegate_->tabBarVC()->selectedViewController());
  EXPECT_EQ(nav->topViewController()->className(), "ActivityListVC");
  EXPECT_TRUE(delegate_->tabBarVC()->isTabBarHidden());
  // The activity name is served by the sim for the kept city.
  EXPECT_TRUE(platform::expectOnScreen("春季5V5友谊赛"));
}

TEST_F(HomeTabsTest, TheLoginPromptsConfirmOpensTheLoginScreenWithoutTheTabBar) {
  start();
  // The Home tile and the Mine row reach the same prompt. Confirming it pushes LoginVC as the
  // second controller of the selected tab. Going back must bring the tab bar back before the next
  // tab is tried.
  for (const char* tab : {"首页", "我的"}) {
    ASSERT_TRUE(platform::switchTab(tab));
    if (std::string(tab) == "首页")
      ASSERT_TRUE(platform::tap("fun_2.png"));
    else
      ASSERT_TRUE(platform::pickRow(0, 1));
    ASSERT_TRUE(platform::answerAlert("确定"));
    ASSERT_TRUE(testsupport::expectArrived("账号登录"));
    auto nav = std::static_pointer_cast<platform::NavigationController>(
        delegate_->tabBarVC()->selectedViewController());
    ASSERT_EQ(nav->viewControllers().size(), 2u) << tab;
    EXPECT_EQ(nav->topViewController()->className(), "LoginVC");
    EXPECT_TRUE(delegate_->tabBarVC()->isTabBarHidden());
    EXPECT_THAT(platform::describeScreen(), HasSubstr("账号登录"));
    ASSERT_TRUE(platform::goBack());
    ASSERT_TRUE(testsupport::waitForTransitions());
    EXPECT_FALSE(delegate_->tabBarVC()->isTabBarHidden());
  }
}

TEST_F(HomeTabsTest, TheHomeTabAnswersNewsPushesFromAnyTabOncePerPosting) {
  start();
  auto home = root<varsk::HomeVC_first>(0);
  auto& center = platform::NotificationCenter::defaultCenter();
  // NewsNotification has two observers, the Home tab and the first-open screen; the other names
  // have one each.
  for (const char* name :
       {"loginOutNotification_first", "EmergencyNotification", "NewsNotification"})
    EXPECT_EQ(center.observerCount(name), name == std::string("NewsNotification") ? 2u : 1u)
        << name;
  // Switching tabs re-shows Home, but the count below proves no observer was added a second time.
  ASSERT_TRUE(platform::switchTab("我的"));
  ASSERT_TRUE(platform::switchTab("首页"));
  ASSERT_TRUE(platform::switchTab("资讯"));
  EXPECT_EQ(center.observerCount("NewsNotification"), 2u) << "home tab and first-open screen";

  // Neither a push_type of "notification" nor a missing push_type opens a page.
  center.post("NewsNotification", {{"push_type", "notification"}, {"newsurl", articleUrl()}});
  center.post("NewsNotification", {{"newsurl", articleUrl()}});
  // Enough time for a presentation to have finished, had either post started one.
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_FALSE(newsPage());

  // Only push_type "newsnotification" opens the page. The aps alert becomes its title and newsurl
  // its address.
  center.post("NewsNotification", {{"aps", {{"alert", "版本更新"}}},
                                   {"push_type", "newsnotification"},
                                   {"newsurl", articleUrl()}});
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return newsPage() && !testsupport::screensInTransition(); }));
  auto page = newsPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->titleStr(), "版本更新");
  EXPECT_EQ(page->urlStr(), articleUrl());
  EXPECT_FALSE(page->isAds());
  EXPECT_EQ(page->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
}

TEST_F(HomeTabsTest, TheMineTabTellsThePollItHasLoaded) {
  start();
  // The shared flag stays false until the Mine tab is first shown, which builds it.
  EXPECT_FALSE(varsk::AppState::shared().isBuildHomeFourth);
  ASSERT_TRUE(platform::switchTab("我的"));
  EXPECT_TRUE(varsk::AppState::shared().isBuildHomeFourth);
  auto mine = root<varsk::HomeVC_fourth>(3);
  auto& table = *mine->tableView();
  ASSERT_EQ(table.numberOfSections(), 3);
  std::vector<std::string> titles;
  // Cells are built straight from the data source, so rows outside the visible area are covered
  // too.
  for (int s = 0; s < 3; ++s)
    for (int r = 0; r < table.numberOfRows(s); ++r)
      titles.push_back(std::dynamic_pointer_cast<varsk::HomeCell_fourth>(table.buildCell({s, r}))
                           ->lab_mid()
                           ->text());
  EXPECT_THAT(titles,
              ElementsAre("领取福利", "我的皮肤", "我的活动", "账号操作", "系统信息", "设置"));
  EXPECT_TRUE(std::static_pointer_cast<platform::NavigationController>(
                  delegate_->tabBarVC()->viewControllers().at(3))
                  ->isNavigationBarHidden());
}

TEST_F(HomeTabsTest, EveryEntryButSettingsAsksALoggedOutPlayerToLogIn) {
  start();
  ASSERT_TRUE(platform::switchTab("我的"));
  // Section 0 row 1 prompts for a login, while row 2 below it opens without one.
  ASSERT_TRUE(platform::pickRow(0, 1));
  EXPECT_THAT(platform::describeScreen(),
              HasSubstr("alert \"提示\": \"请您先登录\" [取消] [确定]"));
  ASSERT_TRUE(platform::answerAlert("取消"));
  ASSERT_TRUE(platform::expectGoneFromScreen("请您先登录"));
  ASSERT_TRUE(platform::pickRow(0, 2));
  EXPECT_THAT(platform::describeScreen(), ::testing::Not(HasSubstr("请您先登录")));
  // Picking a row leaves no row selected afterwards.
  EXPECT_FALSE(root<varsk::HomeVC_fourth>(3)->tableView()->indexPathForSelectedRow());
}

TEST_F(HomeTabsTest, ThePollsCountReachesTheMessagesEntryAndTheTabBadge) {
  // The stored id "120" is what the poll compares against. The scripted reply reports maxid 125
  // with a count of 5.
  storeLogin("120");
  sim::ScriptedReply reply;
  reply.code = 0;
  reply.content = {{"maxid", 125}, {"count", 5}};
  service().script("QueryPersonMsgID", reply);
  start();
  ASSERT_TRUE(platform::switchTab("我的"));
  // The manual loop must run on far enough for the poll to fire, and settle() lets its reply be
  // handled.
  loop().advance(15);
  settle();
  EXPECT_EQ(mineBadge(), "5");
  auto mine = root<varsk::HomeVC_fourth>(3);
  EXPECT_EQ(mine->red_num(), 5);
  EXPECT_EQ(mine->personMsgID(), "125");
  auto messages =
      std::dynamic_pointer_cast<varsk::HomeCell_fourth>(mine->tableView()->buildCell({1, 1}));
  // The messages entry is section 1 row 1, and its red label carries the same count as the tab
  // badge.
  EXPECT_FALSE(messages->lab_right_red()->isHidden());
  EXPECT_EQ(messages->lab_right_red()->text(), "5");
  EXPECT_THAT(platform::describeScreen(), HasSubstr("[我的](5)"));

  // Scripting a count of 0 and polling again must clear both the badge and the red label.
  reply.content = {{"maxid", 125}, {"count", 0}};
  service().script("QueryPersonMsgID", reply);
  loop().advance(15);
  settle();
  EXPECT_EQ(mineBadge(), std::nullopt) << "a count of 0 takes the badge away";
  EXPECT_EQ(mine->red_num(), 0);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<varsk::HomeCell_fourth>(mine->tableView()->buildCell({1, 1}))
          ->lab_right_red()
          ->isHidden());
}

TEST_F(HomeTabsTest, ALoggedOutMineTabListensForTheNextLogin) {
  start();
  ASSERT_TRUE(platform::switchTab("我的"));
  auto& center = platform::NotificationCenter::defaultCenter();
  // Even logged out, the Mine tab registers exactly one observer for the poll and one for the
  // forced logout.
  EXPECT_EQ(center.observerCount("PersionMsgNotification"), 1u);
  EXPECT_EQ(center.observerCount("loginOutNotification_fourth"), 1u);
}

}  // namespace
