/*
 * Runs a sample two-tab app through the player actions and checks describeScreen's text after each
 * step. The actions are taps by caption or id, typing, answering alerts, going back, switching
 * tabs, loading more, pulling to refresh and picking rows. Steps that start animations or timers
 * are followed by waits, so order and wait lengths matter; for example, the login page's fields
 * exist only after the tap and the half-second wait. Other tests find views by class, text, tag
 * and id, and render the screen to PNG files in the sandbox home.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/RenderScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "tests/support/SampleApp.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

class SampleAppTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Its login page goes back home once the player is in.
    home = make<testsupport::SampleHomeScreen>(true);
    news = make<testsupport::SampleNewsScreen>();
    // Home is tab 0 and news tab 1, inside a key, visible window, so every test starts on the home
    // tab.
    tabs = testsupport::makeSampleTabs({home, news});
    window = make<Window>();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }
  // A failing ASSERT inside this helper returns only from the helper, so the test carries on after
  // a wait that did not complete.
  void wait(double s) { ASSERT_TRUE(waitSeconds(s)); }

  std::shared_ptr<testsupport::SampleHomeScreen> home;
  std::shared_ptr<testsupport::SampleNewsScreen> news;
  std::shared_ptr<TabBarController> tabs;
  std::shared_ptr<Window> window;
};

TEST_F(SampleAppTest, TheScreenReadsAsText) {
  // Bracketed items are buttons and the selected tab; the tab bar is the last line.
  EXPECT_EQ(describeScreen(),
            "navigation: \"首页\"\n"
            "[登录]\n"
            "tabs: [首页] 资讯\n");
  ASSERT_TRUE(tap("登录"));
  wait(0.5);
  EXPECT_EQ(describeScreen(),
            "navigation: [back.png] \"账号登录\" [call.png]\n"
            "picture icon-Account.png\n"
            "field (placeholder \"账号\")\n"
            "field (placeholder \"密码\") #pwd\n"
            "[登录]\n"
            "\"记住密码\"\n"
            "switch off\n");
}

TEST_F(SampleAppTest, LoggingInThroughThePlayerActions) {
  ASSERT_TRUE(tap("登录"));
  wait(0.5);
  // Held to read the account field's text after typing.
  auto login = home->login;

  // Logging in with an empty account raises an alert. While it shows, a tap on a field fails and
  // names what covers it.
  ASSERT_TRUE(tap("登录"));
  EXPECT_THAT(describeScreen(), ::testing::EndsWith("alert \"提示\": \"请输入账号名\" [知道了]\n"));
  EXPECT_EQ(tap("账号").error, "field (placeholder \"账号\") is covered by the alert");
  ASSERT_TRUE(answerAlert("知道了"));

  // Fifteen digits are typed but only the first eleven are kept, as the next line checks.
  ASSERT_TRUE(type("账号", "138001380001234"));
  EXPECT_EQ(login->account->text(), "13800138000");
  ASSERT_TRUE(type("密码", "secret"));
  std::string screen = describeScreen();
  EXPECT_THAT(screen, ::testing::HasSubstr("field \"13800138000\"\n"));
  EXPECT_THAT(screen, ::testing::HasSubstr("field \"••••••\" (editing) #pwd\n"));
  EXPECT_THAT(screen, ::testing::EndsWith("keyboard\n"));

  // Tapping a caption outside the fields ends editing and hides the keyboard.
  ASSERT_TRUE(tap("记住密码"));
  EXPECT_FALSE(window->isKeyboardVisible()) << "a touch outside the fields ends editing";
  ASSERT_TRUE(tap("登录"));
  EXPECT_THAT(describeScreen(), ::testing::EndsWith("hud: spinner \"正在登录...\"\n"));
  // While the spinner shows, a tap on a covered caption fails with the cover's name.
  EXPECT_EQ(tap("记住密码").error, "\"记住密码\" is covered by the loading spinner");
  wait(1.3);
  EXPECT_THAT(describeScreen(), ::testing::EndsWith("toast success: \"登录成功！\"\n"));
  // Waits out the toast's display and fade plus half a second of margin before checking the screen
  // is back home on tab 0.
  wait(Toast::displayDuration("登录成功！") + Toast::kFadeDuration + 0.5);
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_EQ(describeScreen(), "navigation: \"首页\"\n[登录]\ntabs: [首页] 资讯\n");
}

TEST_F(SampleAppTest, BarButtonsSheetsAndBack) {
  ASSERT_TRUE(tap("登录"));
  wait(0.5);
  // The bar button is tapped by its picture name and opens a sheet. answerAlert(0) picks the first
  // button by index, and the app then records the tel URL it asked to open.
  ASSERT_TRUE(tap("call.png"));
  EXPECT_THAT(describeScreen(), ::testing::EndsWith("sheet: [400-000-0000] [取消]\n"));
  ASSERT_TRUE(answerAlert(0));
  EXPECT_THAT(Application::shared().openedURLs(), ::testing::ElementsAre("tel://400-000-0000"));
  ASSERT_TRUE(goBack());
  wait(0.5);
  EXPECT_EQ(home->navigationController()->viewControllers().size(), 1u);
  // Once back at the root, a second goBack fails because the bar has no back button.
  EXPECT_EQ(goBack().error, "the navigation bar has no back button");
}

TEST_F(SampleAppTest, ListsPullLoadMoreAndOpenRows) {
  // The news tab starts refreshing as soon as it shows, before any wait.
  ASSERT_TRUE(switchTab("资讯"));
  EXPECT_THAT(describeScreen(), ::testing::HasSubstr("refresh \"正在刷新数据中...\""));
  wait(1);
  std::string screen = describeScreen();
  EXPECT_THAT(screen, ::testing::HasSubstr("table\n  row 0.0: \"新闻 1\" >\n"));
  // 455 points of table show rows of 70 up to the seventh, in part.
  EXPECT_THAT(screen, ::testing::HasSubstr("  row 0.6: \"新闻 7\" >\n"));
  EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("row 0.7:")));

  // A second loadMore while the first runs is refused. After the one-second load there are 13
  // titles and a third call reports nothing more to load.
  ASSERT_TRUE(loadMore());
  EXPECT_EQ(loadMore().error, "it is already loading more");
  wait(1);
  EXPECT_EQ(news->titles.size(), 13u);
  EXPECT_EQ(loadMore().error, "no more to load: 已经全部加载完毕");
  ASSERT_TRUE(scroll(0, -1000));
  EXPECT_THAT(describeScreen(), ::testing::HasSubstr("  more \"已经全部加载完毕\"\n"));

  // Pulling to refresh cuts the list back to 10 titles once its second has passed.
  ASSERT_TRUE(pullToRefresh());
  EXPECT_THAT(describeScreen(), ::testing::HasSubstr("refresh \"正在刷新数据中...\" \"最后更新："));
  wait(1);
  EXPECT_EQ(news->titles.size(), 10u);
  EXPECT_FALSE(news->table->header()->isRefreshing());

  // Row 8, counted from 0, opens the detail page titled with 9.
  ASSERT_TRUE(pickRow(8));
  wait(0.5);
  EXPECT_EQ(describeScreen(), "navigation: [‹ 资讯] \"新闻 9\"\n");
  ASSERT_TRUE(goBack());
  wait(0.5);
  // After the refresh there are 10 rows, 0.0 to 0.9, so row 20 is refused with the valid range.
  EXPECT_EQ(pickRow(20).error, "the table has no row 0.20: section 0 has rows 0.0 to 0.9");
  EXPECT_EQ(page(1).error, "no paged view on screen");
}

TEST_F(SampleAppTest, FindsViewsByTextClassTagAndId) {
  ASSERT_TRUE(tap("登录"));
  wait(0.5);
  // The login page has two text fields and one labelled switch.
  EXPECT_EQ(findViewsOfClass<TextField>().size(), 2u);
  EXPECT_EQ(findViewsWithText("记住密码").size(), 1u);
  ASSERT_FALSE(findViewsOfClass<Switch>().empty());
  auto sw = findViewsOfClass<Switch>().front();
  sw->setTag(7);
  sw->setAccessibilityIdentifier("remember");
  EXPECT_EQ(findViewWithTag(7), sw);
  EXPECT_EQ(findViewWithAccessibilityId("remember"), sw);
  // A leading # makes tap look the target up by accessibility id; tapping the switch turns it on.
  ASSERT_TRUE(tap("#remember"));
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(tap("#nothing").error, "nothing with the id #nothing on screen");
  EXPECT_EQ(type("邮箱", "x").error, "no field \"邮箱\" on screen");
}

TEST_F(SampleAppTest, RendersTheScreenAsAPng) {
  // A red view 160 wide and 100 tall, from y 100 in the home screen's view.
  auto red = make<View>(Rect(0, 100, 160, 100));
  red->setBackgroundColor(Color::rgb(232, 72, 49));
  home->view()->addSubview(red);
  auto path = SandboxTest::home() / "screen.png";
  ASSERT_TRUE(renderScreen(path));
  auto bytes = readFile(path);
  ASSERT_TRUE(bytes);
  auto image = Image::fromData(*bytes, 2);
  if (!image || image->isEmpty()) GTEST_SKIP() << "drawing is not available";
  // A width of 640 pixels is 320 points at 2 pixels a point. Pixel x 100 is point 50, inside the
  // red view's 160 points, and x 500 is point 250, outside it.
  ASSERT_EQ(image->pixels().width, 640);
  // The red view sits 64 points down (under the opaque bar), at 2 pixels a point.
  EXPECT_EQ(image->pixels().colorAt(100, 2 * (64 + 150)), Color::rgb(232, 72, 49));
  EXPECT_EQ(image->pixels().colorAt(500, 2 * (64 + 150)), Color::whiteColor());

  // The next shot shows the screen as it is then, nothing of the one before.
  red->removeFromSuperview();
  ASSERT_TRUE(renderScreen(path));
  // The same file is overwritten; the pixel that was red must now be white, so nothing carries
  // over from the earlier shot.
  auto again = Image::fromData(*readFile(path), 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels().colorAt(100, 2 * (64 + 150)), Color::whiteColor());
}

// Puts many kinds of view on screen at once: a filled list seen on tab 1, a login page with typed
// text, a partly stroked ring layer, a HUD, a toast and an alert. Only that rendering succeeds is
// checked.
TEST_F(SampleAppTest, RendersEveryKindOfThingOnScreen) {
  ASSERT_TRUE(switchTab(1));
  waitSeconds(1);
  ASSERT_TRUE(switchTab(0));
  ASSERT_TRUE(tap("登录"));
  waitSeconds(0.5);
  ASSERT_TRUE(type("账号", "13800138000"));
  auto ring = std::make_shared<ShapeLayer>();
  ring->setFrame(Rect(270, 25, 30, 30));
  // The arc runs from -π/2 to -5π/2, one full turn; a stroke end of 0.4 draws 40 percent of it.
  ring->setPath(BezierPath::arc({15, 15}, 14, -1.5707963, -7.8539816, false));
  ring->setStrokeColor(Color::red());
  ring->setStrokeEnd(0.4);
  home->login->view()->layer().addSublayer(ring);
  ProgressHUD::showAddedTo(*home->login->view(), false)->setLabelText("正在登录...");
  Toast::showInfo("定位成功");
  std::make_shared<AlertView>("提示", "请输入账号名", std::weak_ptr<AlertViewDelegate>(), "知道了")
      ->show();
  EXPECT_TRUE(renderScreen(SandboxTest::home() / "busy.png"));
}

}  // namespace
