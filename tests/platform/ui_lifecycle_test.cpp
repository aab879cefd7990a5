/*
 * Records the order of view controller life-cycle calls while screens are loaded, shown, pushed,
 * popped, switched between tabs, presented, dismissed and swapped as children. Every recorder
 * appends "name.call" to one log owned by the fixture, so each test compares the log against an
 * exact sequence. `show` puts a root on a fresh visible window and clears the log, so only the
 * calls made by the step under test remain. Animated steps deliver the "will" calls at once and
 * the "did" calls only once `turn` advances the main run loop by half a second.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/SandboxTest.h"

using namespace platform;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Log = std::vector<std::string>;

// A screen that writes every life-cycle call into a shared log as "name.call".
class ScreenRecorder : public ViewController {
 public:
  // Holds the log by reference, so the fixture's log must outlive every recorder made from it.
  ScreenRecorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  std::string className() const override { return name_; }
  void viewDidLoad() override { log_.push_back(name_ + ".load"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

 private:
  std::string name_;
  Log& log_;
};

class LifecycleTest : public testsupport::SandboxTest {
 protected:
  // Binds each new screen to the fixture's log, which is why screens made this way all write to
  // one shared sequence.
  std::shared_ptr<ScreenRecorder> screen(const std::string& name) {
    return make<ScreenRecorder>(name, log);
  }
  // Puts the root on a visible window and forgets the calls that took.
  void show(std::shared_ptr<ViewController> root) {
    // Replacing the window on each call releases the previous one, so repeated `show` calls inside
    // a loop start from a clean window.
    window = make<Window>();
    window->setRootViewController(std::move(root));
    window->makeKeyAndVisible();
    log.clear();
  }
  // Half a second is assumed to be longer than any push, pop or modal transition these tests
  // start.
  void turn() { RunLoop::main().advance(0.5); }

  Log log;
  std::shared_ptr<Window> window;
};

TEST_F(LifecycleTest, ViewLoadsLazilyOnFirstUseAndOnce) {
  auto a = screen("A");
  EXPECT_FALSE(a->isViewLoaded());
  EXPECT_THAT(log, IsEmpty());
  // The second access must not reload: loading happens once even though the view is asked for
  // twice.
  a->view();
  a->view();
  EXPECT_THAT(log, ElementsAre("A.load"));
}

TEST_F(LifecycleTest, RootAppearsWhenTheWindowBecomesVisible) {
  auto a = screen("A");
  auto w = make<Window>();
  w->setRootViewController(a);
  // Setting the root loads its view at once, but appearance waits until the window is shown.
  EXPECT_THAT(log, ElementsAre("A.load"));
  w->makeKeyAndVisible();
  EXPECT_THAT(log, ElementsAre("A.load", "A.willAppear", "A.didAppear"));
}

TEST_F(LifecycleTest, AnimatedPushAndPopFinishOnTheRunLoop) {
  auto a = screen("A"), b = screen("B");
  auto nav = make<NavigationController>(a);
  show(nav);

  nav->pushViewController(b, true);
  // The stack changes immediately even though the animation is still running.
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_THAT(log, ElementsAre("B.load", "A.willDisappear", "B.willAppear"));
  turn();
  EXPECT_THAT(log, ElementsAre("B.load", "A.willDisappear", "B.willAppear", "A.didDisappear",
                               "B.didAppear"));
  EXPECT_EQ(b->navigationController(), nav.get());

  log.clear();
  auto popped = nav->popViewController(true);
  EXPECT_EQ(popped, b);
  EXPECT_THAT(log, ElementsAre("B.willDisappear", "A.willAppear"));
  turn();
  EXPECT_THAT(log, ElementsAre("B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"));
  EXPECT_EQ(b->navigationController(), nullptr);
  // After the pop the screen is no longer in the stack and its view has left the window.
  EXPECT_FALSE(b->view()->window());
}

TEST_F(LifecycleTest, PopToRootAndToAScreenCallOnlyTheTopAndTheTarget) {
  auto a = screen("A"), b = screen("B"), c = screen("C"), d = screen("D");
  auto nav = make<NavigationController>(a);
  show(nav);
  // Non-animated pushes onto a visible stack finish at once; their calls are cleared before the
  // pops under test.
  for (auto& s : {b, c, d}) nav->pushViewController(s, false);
  log.clear();

  auto popped = nav->popToViewController(b.get(), false);
  EXPECT_THAT(popped, ElementsAre(c, d));
  // The screen passed over, C, gets no calls at all: only the old top and the new top take part.
  EXPECT_THAT(log, ElementsAre("D.willDisappear", "B.willAppear", "D.didDisappear", "B.didAppear"));

  log.clear();
  popped = nav->popToRootViewController(true);
  EXPECT_THAT(popped, ElementsAre(b));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  turn();
  EXPECT_THAT(log, ElementsAre("B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"));
}

TEST_F(LifecycleTest, TabSwitchDisappearsTheOldStackBeforeTheNewOneAppears) {
  auto a = screen("A"), b = screen("B");
  auto tabs = make<TabBarController>();
  tabs->setViewControllers({make<NavigationController>(a), make<NavigationController>(b)});
  show(tabs);
  tabs->tapTab(1);
  // A tab switch completes without any run loop turn, and every call of the old stack comes before
  // the new stack appears.
  EXPECT_THAT(log, ElementsAre("B.load", "A.willDisappear", "B.willAppear", "A.didDisappear",
                               "B.didAppear"));
  EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST_F(LifecycleTest, ModalPresentAndDismissInBothStyles) {
  // Every pairing of two presentation styles and two transition styles must give the same call
  // order.
  for (auto style : {ModalPresentationStyle::FullScreen, ModalPresentationStyle::PageSheet}) {
    for (auto transition :
         {ModalTransitionStyle::CrossDissolve, ModalTransitionStyle::FlipHorizontal}) {
      auto a = screen("A"), b = screen("B");
      show(a);
      b->setModalPresentationStyle(style);
      b->setModalTransitionStyle(transition);
      a->presentViewController(b, true);
      EXPECT_THAT(log, ElementsAre("B.load", "A.willDisappear", "B.willAppear"));
      turn();
      // Presenting orders the calls differently from a push: the new screen has appeared before
      // the covered one has disappeared.
      EXPECT_THAT(log, ElementsAre("B.load", "A.willDisappear", "B.willAppear", "B.didAppear",
                                   "A.didDisappear"));
      EXPECT_EQ(b->presentingViewController(), a.get());
      EXPECT_FALSE(a->view()->window()) << "a covered screen leaves the window";

      log.clear();
      b->dismissViewController(true);
      turn();
      EXPECT_THAT(log,
                  ElementsAre("B.willDisappear", "A.willAppear", "A.didAppear", "B.didDisappear"));
      EXPECT_EQ(a->presentedViewController(), nullptr);
      EXPECT_TRUE(a->view()->window());
    }
  }
}

TEST_F(LifecycleTest, PresentingTwiceOrFromOffScreenDoesNothing) {
  auto a = screen("A"), b = screen("B"), c = screen("C");
  show(a);
  a->presentViewController(b, false);
  log.clear();
  // A screen already presenting ignores a second present, leaving the first in place and logging
  // nothing.
  a->presentViewController(c, false);
  EXPECT_THAT(log, IsEmpty());
  EXPECT_EQ(a->presentedViewController(), b);
  auto stray = screen("S");
  // A screen never placed on a window cannot present.
  stray->presentViewController(c, false);
  EXPECT_EQ(stray->presentedViewController(), nullptr);
}

TEST_F(LifecycleTest, PresentingFromAPushedScreenCoversTheWholeTabShell) {
  auto a = screen("A"), m = screen("M");
  auto tabs = make<TabBarController>();
  tabs->setViewControllers({make<NavigationController>(a)});
  show(tabs);
  a->presentViewController(m, false);
  // The presentation is made from the tab shell rather than the pushed screen, so the modal covers
  // the tab bar too.
  EXPECT_EQ(m->presentingViewController(), tabs.get());
  EXPECT_THAT(log, ElementsAre("M.load", "A.willDisappear", "M.willAppear", "M.didAppear",
                               "A.didDisappear"));
}

TEST_F(LifecycleTest, ChildTransitionSwapsTheAppearanceOfBothChildren) {
  auto parent = screen("P"), first = screen("F"), second = screen("S");
  show(parent);
  parent->addChildViewController(first);
  parent->addChildViewController(second);
  parent->view()->addSubview(first->view());
  EXPECT_THAT(log, ElementsAre("F.load", "F.willAppear", "F.didAppear"));
  log.clear();
  bool finished = false;
  // The swap lasts one second; the completion flag only becomes true when it has run to the end.
  parent->transitionFromViewController(first, second, 1.0, kAnimationTransitionCrossDissolve,
                                       nullptr, [&](bool done) { finished = done; });
  EXPECT_THAT(log, ElementsAre("S.load", "F.willDisappear", "S.willAppear"));
  RunLoop::main().advance(0.9);
  EXPECT_FALSE(finished);
  RunLoop::main().advance(0.1);
  EXPECT_TRUE(finished);
  EXPECT_THAT(log, ElementsAre("S.load", "F.willDisappear", "S.willAppear", "F.didDisappear",
                               "S.didAppear"));
  // The outgoing child's view is removed once the transition completes.
  EXPECT_FALSE(first->view()->superview());
}

TEST_F(LifecycleTest, PushWhileOffScreenCallsNothingUntilTheStackIsShown) {
  auto a = screen("A"), b = screen("B");
  auto nav = make<NavigationController>(a);
  nav->pushViewController(b, true);
  // A stack that is not on a window gives no appearance calls, even for an animated push.
  EXPECT_THAT(log, IsEmpty());
  show(nav);
  log.clear();
  auto w = make<Window>();
  auto nav2 = make<NavigationController>(screen("C"));
  w->setRootViewController(nav2);
  w->makeKeyAndVisible();
  // A second window shows its stack's root fresh, with load and both appearance calls in order.
  EXPECT_THAT(log, ElementsAre("C.load", "C.willAppear", "C.didAppear"));
}

}  // namespace
