// The base of pushed screens, driven through the navigation bar as a player would.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "tests/support/SandboxTest.h"

using varsk::BaseNavigationViewController;

namespace {

// A screen as most subclasses write it: the back picture, maybe a right button, nothing
// overridden.
class PlainScreen : public BaseNavigationViewController {
 public:
  // An empty right title means no right button at all, because viewDidLoad sets the right button
  // only when right_ is non-empty.
  explicit PlainScreen(std::string title, std::string right = {})
      : name_(std::move(title)), right_(std::move(right)) {}
  void viewDidLoad() override {
    // The base's viewDidLoad runs first, so its setup (grey background, bar shown) is in place
    // before the title and buttons. The left button's picture "back.png" is also the text the
    // tests tap.
    BaseNavigationViewController::viewDidLoad();
    setTitle(name_);
    setLeftBtnWithImgName("back.png");
    if (!right_.empty()) setRightBtnWithTitle(right_);
  }

 private:
  std::string name_, right_;
};

// Overrides only rightBtnAction and counts taps in saved. This shows the base routing its right
// button to the subclass. Its right button is a picture, so tests tap "save.png".
class SavingScreen : public BaseNavigationViewController {
 public:
  int saved = 0;
  void viewDidLoad() override {
    BaseNavigationViewController::viewDidLoad();
    setTitle("编辑");
    setLeftBtnWithImgName("back.png");
    setRightBtnWithImgName("save.png");
  }
  void rightBtnAction(platform::BarButtonItem&) override { ++saved; }
};

// A PlainScreen root inside a NavigationController on a visible key window, so that taps and
// goBack reach pushed screens. Every push is followed by settle, so the animated push has finished
// before depth or the top screen is read.
class BaseScreenTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    root_ = std::make_shared<PlainScreen>("首页");
    nav_ = std::make_shared<platform::NavigationController>(root_);
    window_ = platform::make<platform::Window>();
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
  }
  void push(std::shared_ptr<platform::ViewController> screen) {
    nav_->pushViewController(std::move(screen), true);
    settle();
  }
  void settle() { platform::RunLoop::main().advance(1); }
  // Counts the root too: after two pushes it is 3.
  std::size_t depth() const { return nav_->viewControllers().size(); }

  std::shared_ptr<PlainScreen> root_;
  std::shared_ptr<platform::NavigationController> nav_;
  std::shared_ptr<platform::Window> window_;
};

// With the stack at root, "设置" and "关于我们", tapping the left picture pops exactly one screen,
// leaving depth 2 with "设置" on top.
TEST_F(BaseScreenTest, LeftButtonGoesBackOneScreen) {
  push(std::make_shared<PlainScreen>("设置"));
  push(std::make_shared<PlainScreen>("关于我们"));
  ASSERT_EQ(depth(), 3u);
  ASSERT_TRUE(platform::tap("back.png"));
  settle();
  EXPECT_EQ(depth(), 2u);
  EXPECT_EQ(nav_->topViewController()->title(), "设置");
}

// The base's own right action does nothing, so depth stays 2. The override is called once per tap,
// and it does not pop either.
TEST_F(BaseScreenTest, RightButtonDoesNothingUntilOverridden) {
  push(std::make_shared<PlainScreen>("反馈", "提交"));
  ASSERT_TRUE(platform::tap("提交"));
  settle();
  EXPECT_EQ(depth(), 2u);

  auto saving = std::make_shared<SavingScreen>();
  push(saving);
  ASSERT_TRUE(platform::tap("save.png"));
  settle();
  EXPECT_EQ(saving->saved, 1);
  EXPECT_EQ(depth(), 3u);
}

TEST_F(BaseScreenTest, GreyBackgroundBelowTheBarAndTheBarShown) {
  // The bar is hidden without animation before the push. Pushing a base screen must show it again.
  nav_->setNavigationBarHidden(true, false);
  auto screen = std::make_shared<PlainScreen>("详情");
  push(screen);
  EXPECT_FALSE(nav_->isNavigationBarHidden());
  EXPECT_EQ(screen->view()->backgroundColor(), platform::Color::rgb(238, 238, 238));
  EXPECT_EQ(screen->edgesForExtendedLayout(), platform::kRectEdgeNone);
  EXPECT_EQ(screen->navigationItem()->leftBarButtonItem()->imageRendering(),
            platform::ImageRendering::Automatic);
}

// The base makes the last button it set the back item for the next screen. SavingScreen sets its
// right button last, so the back item equals the right item. The bare screen sets no left item, so
// goBack uses that back item and returns to saving.
TEST_F(BaseScreenTest, LastButtonSetIsTheBackItemOfTheNextScreen) {
  auto saving = std::make_shared<SavingScreen>();
  push(saving);
  EXPECT_EQ(saving->navigationItem()->backBarButtonItem(),
            saving->navigationItem()->rightBarButtonItem());
  // A plain platform screen sets no left item: the bar shows the back item, which pops.
  auto bare = std::make_shared<platform::ViewController>();
  push(bare);
  ASSERT_TRUE(platform::goBack());
  settle();
  EXPECT_EQ(nav_->topViewController(), saving);
}

TEST_F(BaseScreenTest, ChangeNavPopsToTheFirstScreen) {
  push(std::make_shared<PlainScreen>("一"));
  auto last = std::make_shared<PlainScreen>("二");
  push(last);
  // From depth 3, changeNav returns straight to the root, not one screen back.
  last->changeNav();
  settle();
  EXPECT_EQ(depth(), 1u);
  EXPECT_EQ(nav_->topViewController(), root_);
}

TEST_F(BaseScreenTest, NavAnimationIsAOneSecondCube) {
  // The animation is added to the view's layer under the key "ads": a cube transition with no
  // subtype lasting 1.
  root_->addNavAnimationWithView(*root_->view());
  const platform::Animation* cube = root_->view()->layer().animation("ads");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->kind, platform::Animation::Kind::Transition);
  EXPECT_EQ(cube->type, "cube");
  EXPECT_EQ(cube->subtype, "");
  EXPECT_EQ(cube->duration, 1);
}

}  // namespace
