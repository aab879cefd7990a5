/*
 * Checks scrolling and animation against the run loop clock: paged scrolling, animated content
 * offsets, animation blocks, layer animations and tab bar items. `Pager` records the scroll
 * delegate's calls so a test can check the order of drag, deceleration and animation reports.
 * Player actions from the testing support drag pages and switch tabs, and the screen description
 * confirms what the player would see. Timed effects finish only when the main run loop has been
 * advanced by their full duration.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScreenTest.h"

using namespace platform;
using ::testing::ElementsAre;

namespace {

// Adds nothing to the screen fixture; the tests only need its window and screen.
class ScrollAnimationTest : public testsupport::ScreenTest {
 protected:
};

class Pager : public ScrollViewDelegate {
 public:
  std::vector<std::string> log;
  // Counted rather than logged, since an animated scroll reports many steps.
  int scrolls = 0;
  void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("begin drag"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    log.push_back(decelerate ? "end drag, decelerate" : "end drag");
  }
  void scrollViewDidEndDecelerating(ScrollView& s) override {
    // The offset is cut to an integer so the log compares against exact strings.
    log.push_back("rest at " + std::to_string(static_cast<int>(s.contentOffset().x)));
  }
  void scrollViewDidEndScrollingAnimation(ScrollView& s) override {
    log.push_back("animation ended at " + std::to_string(static_cast<int>(s.contentOffset().x)));
  }
};

TEST_F(ScrollAnimationTest, PagingSettlesOnAPageAndTellsTheDelegateInOrder) {
  auto pages = make<ScrollView>(Rect(0, 0, 320, 480));
  pages->setPagingEnabled(true);
  pages->setBounces(false);
  // Four pages of 320 points give a content width of 1280, so the last page starts at 960.
  pages->setContentSize({320 * 4, 480});
  for (int i = 0; i < 4; ++i) {
    auto guide = make<ImageView>(Rect(320 * i, 0, 320, 480));
    guide->setImage(Image::named("GuidePage" + std::to_string(i + 1) + ".png"));
    pages->addSubview(guide);
  }
  auto pager = std::make_shared<Pager>();
  pages->setDelegate(pager);
  screen_->view()->addSubview(pages);
  EXPECT_THAT(describeScreen(), ::testing::StartsWith("pages 1 of 4\npicture GuidePage1.png: "));

  // Pages are counted from zero here, so page 2 rests at 2 × 320 = 640 and is described as page 3
  // of 4.
  ASSERT_TRUE(page(2));
  EXPECT_EQ(pages->contentOffset().x, 640);
  EXPECT_THAT(pager->log, ElementsAre("begin drag", "end drag, decelerate", "rest at 640"));
  EXPECT_THAT(describeScreen(), ::testing::StartsWith("pages 3 of 4\npicture GuidePage3.png: "));
  EXPECT_EQ(page(4).error, "there is no page 4 (4 pages)");

  // A drag of less than half a page falls back; past the end it stops at the last page.
  pager->log.clear();
  ASSERT_TRUE(scroll(-100, 0));
  EXPECT_EQ(pages->contentOffset().x, 640);
  ASSERT_TRUE(scroll(-2000, 0));
  // The farthest the content can go is 1280 - 320 = 960, the start of the last page.
  EXPECT_EQ(pages->contentOffset().x, 960);
}

TEST_F(ScrollAnimationTest, AnAnimatedOffsetReportsEveryStepOnTheRunLoop) {
  auto strip = make<ScrollView>(Rect(0, 0, 320, 100));
  strip->setContentSize({2000, 100});
  auto pager = std::make_shared<Pager>();
  strip->setDelegate(pager);
  screen_->view()->addSubview(strip);
  strip->setContentOffset({600, 0}, true);
  // An animated offset does not jump: the change is made step by step on the run loop.
  EXPECT_EQ(strip->contentOffset().x, 0);
  RunLoop::main().advance(ScrollView::kScrollAnimationDuration / 2);
  EXPECT_GT(strip->contentOffset().x, 0);
  EXPECT_LT(strip->contentOffset().x, 600);
  // A further full duration is more than enough to finish, so the offset lands exactly on its
  // target.
  RunLoop::main().advance(ScrollView::kScrollAnimationDuration);
  EXPECT_EQ(strip->contentOffset().x, 600);
  EXPECT_GE(pager->scrolls, 10);
  // A programmatic scroll reports only the end of its animation, with no drag or deceleration
  // calls.
  EXPECT_THAT(pager->log, ElementsAre("animation ended at 600"));
}

TEST_F(ScrollAnimationTest, AnimationBlocksAndLayerAnimationsEndOnTheClock) {
  auto splash = make<View>(Rect(0, 0, 320, 568));
  screen_->view()->addSubview(splash);
  bool ended = false;
  View::animate(
      1.5, 0, kAnimationBeginFromCurrentState,
      [&] {
        splash->setAlpha(0.6);
        splash->setTransform(AffineTransform::scale(1.3, 1.3));
      },
      [&](bool finished) { ended = finished; });
  // Inside an animation block the properties take their final values at once; only the animation
  // record runs on the clock.
  EXPECT_DOUBLE_EQ(splash->alpha(), 0.6) << "values jump to their end";
  // Scaling by 1.3 about the centre widens 320 to 416, so x = 160 - 208 = -48, and the height
  // becomes 568 × 1.3 = 738.4.
  EXPECT_NEAR(splash->frame().x(), -48, 1e-9);
  EXPECT_NEAR(splash->frame().height(), 738.4, 1e-9);
  ASSERT_EQ(View::runningAnimationCount(), 1u);
  RunLoop::main().advance(1.49);
  EXPECT_FALSE(ended);
  RunLoop::main().advance(0.01);
  // The completion fires once the full 1.5 seconds have passed, and reports that the animation
  // finished.
  EXPECT_TRUE(ended);
  EXPECT_EQ(View::runningAnimationCount(), 0u);
  EXPECT_TRUE(View::animationRecords().back().finished);

  // A ring whose stroke end runs from 1 to 0 in 3 seconds, and a cube transition under a key.
  auto ring = std::make_shared<ShapeLayer>();
  // The arc runs a full turn from the top, radius 14 about (15, 15), to fit inside a 30 point
  // square.
  ring->setPath(BezierPath::arc({15, 15}, 14, -1.5707963, -7.8539816, false));
  splash->layer().addSublayer(ring);
  std::vector<bool> stops;
  auto stroke = Animation::basic("strokeEnd", 1.0, 0.0, 3);
  stroke.onStop = [&](bool finished) { stops.push_back(finished); };
  ring->addAnimation(stroke, "");
  splash->layer().addAnimation(Animation::transition("cube", "", 1), "ads");
  EXPECT_EQ(splash->layer().animation("ads")->type, "cube");
  RunLoop::main().advance(1);
  // The transition is removed from its key when its one second ends, while the three second stroke
  // animation is still listed.
  EXPECT_EQ(splash->layer().animation("ads"), nullptr);
  EXPECT_EQ(ring->animationKeys().size(), 1u);
  RunLoop::main().advance(2);
  // The stop handler is told once, with finished true, when the three seconds are up.
  EXPECT_THAT(stops, ElementsAre(true));
  EXPECT_TRUE(ring->animationKeys().empty());
}

TEST_F(ScrollAnimationTest, TabItemsShowTheirBadgesAndStateColours) {
  auto tabs = make<TabBarController>();
  auto a = make<ViewController>(), b = make<ViewController>();
  a->setTabBarItem(std::make_shared<TabBarItem>("首页", Image::named("tab1_normal.png"),
                                                Image::named("tab1_action.png")));
  b->setTabBarItem(std::make_shared<TabBarItem>("我的", Image::named("tab5_normal.png"),
                                                Image::named("tab5_action.png")));
  b->tabBarItem()->setTitleTextAttributes({.foregroundColor = Color::rgb(67, 191, 40)},
                                          kControlStateSelected);
  tabs->setViewControllers({a, b});
  window_->setRootViewController(tabs);
  b->tabBarItem()->setBadgeValue("3");
  // The description brackets the selected tab and appends a badge in parentheses.
  EXPECT_EQ(describeScreen(), "tabs: [首页] 我的(3)\n");
  ASSERT_TRUE(switchTab(1));
  // Layout must settle so the selected button shows its selected picture and title colour.
  window_->settleLayout();
  auto button = tabs->tabBar()->buttons()[1];
  EXPECT_EQ(testsupport::pictureName(button->imageView()->image()), "tab5_action.png");
  EXPECT_EQ(button->titleLabel()->textColor(), Color::rgb(67, 191, 40));
  // Clearing the badge removes its parentheses from the description.
  b->tabBarItem()->setBadgeValue(std::nullopt);
  EXPECT_EQ(describeScreen(), "tabs: 首页 [我的]\n");
}

}  // namespace
