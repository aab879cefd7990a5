#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/RenderScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

// A small app built the way the real screens are: frames in code, bar buttons from pictures,
// a field with a length limit, an alert for input errors, a spinner then a toast, a list with
// pull-to-refresh and load-more.

class LoginScreen : public ViewController, public TextFieldDelegate, public ActionSheetDelegate {
 public:
  std::shared_ptr<TextField> account, password;
  std::vector<std::string> calls;

  void viewDidLoad() override {
    setTitle("账号登录");
    setEdgesForExtendedLayout(kRectEdgeNone);
    view()->setBackgroundColor(Color::rgb(239, 239, 244));
    std::weak_ptr<LoginScreen> weak = sharedAs<LoginScreen>();
    navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
        Image::named("back.png"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
          if (auto self = weak.lock()) self->navigationController()->popViewController(true);
        }));
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        Image::named("call.png"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
          auto self = weak.lock();
          if (!self) return;
          auto sheet = std::make_shared<ActionSheet>(std::nullopt, self, "取消", std::nullopt,
                                                     std::vector<std::string>{"400-000-0000"});
          sheet->showInView(*self->view());
        }));
    auto icon = make<ImageView>(Rect(25, 0, 30, 40));
    icon->setImage(Image::named("icon-Account.png"));
    view()->addSubview(icon);
    account = make<TextField>(Rect(60, 0, 230, 40));
    account->setPlaceholder("账号");
    account->setDelegate(sharedAs<LoginScreen>());
    password = make<TextField>(Rect(60, 41, 230, 40));
    password->setPlaceholder("密码");
    password->setSecureTextEntry(true);
    password->setDelegate(sharedAs<LoginScreen>());
    view()->addSubview(account);
    view()->addSubview(password);
    auto login = make<Button>(Rect(30, 100, 260, 38));
    login->setTitle(std::string("登录"));
    login->addTarget(kControlEventTouchUpInside, [weak](Control&) {
      if (auto self = weak.lock()) self->loginTapped();
    });
    view()->addSubview(login);
    auto remember = make<Label>(Rect(30, 150, 200, 31));
    remember->setText("记住密码");
    view()->addSubview(remember);
    view()->addSubview(make<Switch>(Rect(250, 150, 0, 0)));
  }

  void touchesBegan(const std::vector<Touch>& touches) override {
    view()->endEditing(true);
    ViewController::touchesBegan(touches);
  }

  bool textFieldShouldChangeCharacters(TextField& f, TextRange range,
                                       const std::string& s) override {
    return &f != account.get() || utf16Length(f.text()) - range.length + utf16Length(s) <= 11;
  }
  bool textFieldShouldReturn(TextField& f) override {
    f.resignFirstResponder();
    return true;
  }
  void actionSheetClickedButton(ActionSheet& sheet, int index) override {
    if (index != sheet.cancelButtonIndex())
      Application::shared().openURL("tel://" + sheet.buttonTitle(index));
  }

  void loginTapped() {
    if (account->text().empty()) {
      std::make_shared<AlertView>("提示", "请输入账号名", std::weak_ptr<AlertViewDelegate>(),
                                  "知道了")
          ->show();
      return;
    }
    view()->endEditing(true);
    auto hud = ProgressHUD::showAddedTo(*view(), true);
    hud->setLabelText("正在登录...");
    hud->setSquare(true);
    std::weak_ptr<LoginScreen> weak = sharedAs<LoginScreen>();
    hud->setCompletionBlock([weak] {
      Toast::showSuccess("登录成功！", [weak] {
        if (auto self = weak.lock()) self->navigationController()->popViewController(true);
      });
    });
    hud->hide(true, 1.0);
  }
};

class NewsScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::string> titles;
  std::shared_ptr<TableView> table;
  int page = 0;

  NewsScreen() { setTitle("资讯"); }
  void viewDidLoad() override {
    table = make<TableView>(Rect(0, 0, 320, 568 - 64 - 49));
    table->setRowHeight(70);
    table->setDataSource(sharedAs<NewsScreen>());
    table->setDelegate(sharedAs<NewsScreen>());
    view()->addSubview(table);
    std::weak_ptr<NewsScreen> weak = sharedAs<NewsScreen>();
    table->setHeader(make<RefreshHeader>([weak] {
      if (auto self = weak.lock()) self->load(1);
    }));
    table->setFooter(make<RefreshFooter>([weak] {
      if (auto self = weak.lock()) self->load(self->page + 1);
    }));
    table->header()->beginRefreshing();
  }
  // Pages arrive a second later, as from a server; the second page is the last one.
  void load(int p) {
    std::weak_ptr<NewsScreen> weak = sharedAs<NewsScreen>();
    dispatchAfter(1, [weak, p] {
      auto self = weak.lock();
      if (!self) return;
      if (p == 1) self->titles.clear();
      int count = p == 1 ? 10 : 3;
      for (int i = 0; i < count; ++i)
        self->titles.push_back("新闻 " + std::to_string(self->titles.size() + 1));
      self->page = p;
      self->table->reloadData();
      if (p == 1) self->table->header()->endRefreshing();
      if (count > 9)
        self->table->footer()->endRefreshing();
      else
        self->table->footer()->endRefreshingWithNoMoreData();
    });
  }
  int numberOfRows(TableView&, int) override { return static_cast<int>(titles.size()); }
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& p) override {
    auto cell = t.dequeueReusableCell("news");
    if (!cell) cell = make<TableViewCell>(TableViewCellStyle::Default, "news");
    cell->textLabel()->setText(titles[static_cast<std::size_t>(p.row)]);
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  }
  void didSelectRow(TableView& t, const IndexPath& p) override {
    t.deselectRow(p, true);
    auto detail = make<ViewController>();
    detail->setTitle(titles[static_cast<std::size_t>(p.row)]);
    detail->setHidesBottomBarWhenPushed(true);
    navigationController()->pushViewController(detail, true);
  }
};

class HomeScreen : public ViewController {
 public:
  std::shared_ptr<LoginScreen> login;
  HomeScreen() { setTitle("首页"); }
  void viewDidLoad() override {
    setEdgesForExtendedLayout(kRectEdgeNone);
    auto button = make<Button>(Rect(30, 20, 260, 40));
    button->setTitle(std::string("登录"));
    std::weak_ptr<HomeScreen> weak = sharedAs<HomeScreen>();
    button->addTarget(kControlEventTouchUpInside, [weak](Control&) {
      auto self = weak.lock();
      if (!self) return;
      self->login = make<LoginScreen>();
      self->login->setHidesBottomBarWhenPushed(true);
      self->navigationController()->pushViewController(self->login, true);
    });
    view()->addSubview(button);
  }
};

class SampleAppTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    home = make<HomeScreen>();
    news = make<NewsScreen>();
    auto homeNav = make<NavigationController>(home);
    auto newsNav = make<NavigationController>(news);
    for (auto& nav : {homeNav, newsNav}) nav->navigationBar()->setTranslucent(false);
    tabs = make<TabBarController>();
    tabs->setViewControllers({homeNav, newsNav});
    tabs->tabBar()->setTranslucent(false);
    window = make<Window>();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }
  void wait(double s) { ASSERT_TRUE(waitSeconds(s)); }

  std::shared_ptr<HomeScreen> home;
  std::shared_ptr<NewsScreen> news;
  std::shared_ptr<TabBarController> tabs;
  std::shared_ptr<Window> window;
};

TEST_F(SampleAppTest, TheScreenReadsAsText) {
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
            "field (placeholder \"密码\")\n"
            "[登录]\n"
            "\"记住密码\"\n"
            "switch off\n");
}

TEST_F(SampleAppTest, LoggingInThroughThePlayerActions) {
  ASSERT_TRUE(tap("登录"));
  wait(0.5);
  auto login = home->login;

  ASSERT_TRUE(tap("登录"));
  EXPECT_THAT(describeScreen(), ::testing::EndsWith("alert \"提示\": \"请输入账号名\" [知道了]\n"));
  EXPECT_EQ(tap("账号").error, "field (placeholder \"账号\") is covered by the alert");
  ASSERT_TRUE(answerAlert("知道了"));

  ASSERT_TRUE(type("账号", "138001380001234"));
  EXPECT_EQ(login->account->text(), "13800138000");
  ASSERT_TRUE(type("密码", "secret"));
  std::string screen = describeScreen();
  EXPECT_THAT(screen, ::testing::HasSubstr("field \"13800138000\"\n"));
  EXPECT_THAT(screen, ::testing::HasSubstr("field \"••••••\" (editing)\n"));
  EXPECT_THAT(screen, ::testing::EndsWith("keyboard\n"));

  ASSERT_TRUE(tap("记住密码"));
  EXPECT_FALSE(window->isKeyboardVisible()) << "a touch outside the fields ends editing";
  ASSERT_TRUE(tap("登录"));
  EXPECT_THAT(describeScreen(), ::testing::EndsWith("hud: spinner \"正在登录...\"\n"));
  EXPECT_EQ(tap("记住密码").error, "\"记住密码\" is covered by the loading spinner");
  wait(1.3);
  EXPECT_THAT(describeScreen(), ::testing::EndsWith("toast success: \"登录成功！\"\n"));
  wait(Toast::displayDuration("登录成功！") + Toast::kFadeDuration + 0.5);
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_EQ(describeScreen(), "navigation: \"首页\"\n[登录]\ntabs: [首页] 资讯\n");
}

TEST_F(SampleAppTest, BarButtonsSheetsAndBack) {
  ASSERT_TRUE(tap("登录"));
  wait(0.5);
  ASSERT_TRUE(tap("call.png"));
  EXPECT_THAT(describeScreen(), ::testing::EndsWith("sheet: [400-000-0000] [取消]\n"));
  ASSERT_TRUE(answerAlert(0));
  EXPECT_THAT(Application::shared().openedURLs(), ::testing::ElementsAre("tel://400-000-0000"));
  ASSERT_TRUE(goBack());
  wait(0.5);
  EXPECT_EQ(home->navigationController()->viewControllers().size(), 1u);
  EXPECT_EQ(goBack().error, "the navigation bar has no back button");
}

TEST_F(SampleAppTest, ListsPullLoadMoreAndOpenRows) {
  ASSERT_TRUE(switchTab("资讯"));
  EXPECT_THAT(describeScreen(), ::testing::HasSubstr("refresh \"正在刷新数据中...\""));
  wait(1);
  std::string screen = describeScreen();
  EXPECT_THAT(screen, ::testing::HasSubstr("table\n  row 0.0: \"新闻 1\" >\n"));
  // 455 points of table show rows of 70 up to the seventh, in part.
  EXPECT_THAT(screen, ::testing::HasSubstr("  row 0.6: \"新闻 7\" >\n"));
  EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("row 0.7:")));

  ASSERT_TRUE(loadMore());
  EXPECT_EQ(loadMore().error, "it is already loading more");
  wait(1);
  EXPECT_EQ(news->titles.size(), 13u);
  EXPECT_EQ(loadMore().error, "no more to load: 已经全部加载完毕");
  ASSERT_TRUE(scroll(0, -1000));
  EXPECT_THAT(describeScreen(), ::testing::HasSubstr("  more \"已经全部加载完毕\"\n"));

  ASSERT_TRUE(pullToRefresh());
  EXPECT_THAT(describeScreen(), ::testing::HasSubstr("refresh \"正在刷新数据中...\" \"最后更新："));
  wait(1);
  EXPECT_EQ(news->titles.size(), 10u);
  EXPECT_FALSE(news->table->header()->isRefreshing());

  ASSERT_TRUE(pickRow(8));
  wait(0.5);
  EXPECT_EQ(describeScreen(), "navigation: [‹ 资讯] \"新闻 9\"\n");
  ASSERT_TRUE(goBack());
  wait(0.5);
  EXPECT_EQ(pickRow(20).error, "the table has no row 0.20");
  EXPECT_EQ(page(1).error, "no paged view on screen");
}

TEST_F(SampleAppTest, FindsViewsByTextClassTagAndId) {
  ASSERT_TRUE(tap("登录"));
  wait(0.5);
  EXPECT_EQ(findViewsOfClass<TextField>().size(), 2u);
  EXPECT_EQ(findViewsWithText("记住密码").size(), 1u);
  ASSERT_FALSE(findViewsOfClass<Switch>().empty());
  auto sw = findViewsOfClass<Switch>().front();
  sw->setTag(7);
  sw->setAccessibilityIdentifier("remember");
  EXPECT_EQ(findViewWithTag(7), sw);
  EXPECT_EQ(findViewWithAccessibilityId("remember"), sw);
  ASSERT_TRUE(tap("#remember"));
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(tap("#nothing").error, "nothing with the id #nothing on screen");
  EXPECT_EQ(type("邮箱", "x").error, "no field \"邮箱\" on screen");
}

TEST_F(SampleAppTest, RendersTheScreenAsAPng) {
  auto red = make<View>(Rect(0, 100, 160, 100));
  red->setBackgroundColor(Color::rgb(232, 72, 49));
  home->view()->addSubview(red);
  auto path = SandboxTest::home() / "screen.png";
  ASSERT_TRUE(renderScreen(path));
  auto bytes = readFile(path);
  ASSERT_TRUE(bytes);
  auto image = Image::fromData(*bytes, 2);
  if (!image || image->isEmpty()) GTEST_SKIP() << "drawing is not available";
  ASSERT_EQ(image->pixels().width, 640);
  // The red view sits 64 points down (under the opaque bar), at 2 pixels a point.
  EXPECT_EQ(image->pixels().colorAt(100, 2 * (64 + 150)), Color::rgb(232, 72, 49));
  EXPECT_EQ(image->pixels().colorAt(500, 2 * (64 + 150)), Color::whiteColor());

  // The next shot shows the screen as it is then, nothing of the one before.
  red->removeFromSuperview();
  ASSERT_TRUE(renderScreen(path));
  auto again = Image::fromData(*readFile(path), 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixels().colorAt(100, 2 * (64 + 150)), Color::whiteColor());
}

TEST_F(SampleAppTest, RendersEveryKindOfThingOnScreen) {
  ASSERT_TRUE(switchTab(1));
  waitSeconds(1);
  ASSERT_TRUE(switchTab(0));
  ASSERT_TRUE(tap("登录"));
  waitSeconds(0.5);
  ASSERT_TRUE(type("账号", "13800138000"));
  auto ring = std::make_shared<ShapeLayer>();
  ring->setFrame(Rect(270, 25, 30, 30));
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
