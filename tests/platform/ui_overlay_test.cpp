/*
 * Exercises the overlays that sit above the screens on the window: alerts, action sheets, alert
 * controllers, progress HUDs and toasts. The window keeps a list of the overlays on show, and
 * `kinds` reads that list so a test can check what is showing and in what order. Delegates and
 * handlers are told synchronously or after a dismissal delay depending on the overlay, and each
 * test advances the fixture's run loop to cross those delays. Alerts also block touches to the
 * views beneath them, and a HUD blocks touches to the view it covers.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/ScreenTest.h"

using namespace platform;
using ::testing::ElementsAre;

namespace {

// One object serves both alert and sheet delegates so a single log shows every answer in arrival
// order.
class Answers : public AlertViewDelegate, public ActionSheetDelegate {
 public:
  std::vector<std::string> log;
  void alertViewClickedButton(AlertView& a, int i) override {
    log.push_back("clicked " + std::to_string(a.tag()) + ":" + std::to_string(i));
  }
  void alertViewDidDismiss(AlertView&, int i) override {
    log.push_back("dismissed " + std::to_string(i));
  }
  void actionSheetClickedButton(ActionSheet& s, int i) override {
    log.push_back("sheet " + s.buttonTitle(i) + ":" + std::to_string(i));
  }
};

class OverlayTest : public testsupport::ScreenTest {
 protected:
  // Reduces the window's overlay list to its kinds, keeping the list order.
  std::vector<Window::OverlayKind> kinds() {
    std::vector<Window::OverlayKind> out;
    for (auto& o : window_->overlays()) out.push_back(o.kind);
    return out;
  }
};

TEST_F(OverlayTest, AlertTellsItsDelegateTheIndexThenGoesAway) {
  auto answers = std::make_shared<Answers>();
  auto alert = std::make_shared<AlertView>("提示", "你确定现在要退出吗？", answers, "取消",
                                           std::vector<std::string>{"确定"});
  alert->setTag(20162);
  // The cancel button comes first, so the other titles start at index one.
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  alert->show();
  alert.reset();  // the window keeps it while it shows
  ASSERT_EQ(window_->overlays().size(), 1u);
  // The cast relies on an alert's overlay view being an alert panel.
  auto panel = std::static_pointer_cast<AlertPanel>(window_->overlays()[0].view);
  EXPECT_EQ(panel->buttons()[1].title, "确定");
  auto ok = panel->buttonViews()[1];
  // Layout must settle first so the button has its final frame before its centre is converted to
  // window coordinates.
  window_->settleLayout();
  window_->sendTap(ok->convertPointToWindow(ok->bounds().center()));
  EXPECT_THAT(answers->log, ElementsAre("clicked 20162:1"));
  // The click is reported at once and the alert leaves the overlay list at once; only the
  // dismissal report waits for the animation.
  EXPECT_TRUE(window_->overlays().empty());
  loop().advance(AlertView::kDismissDuration);
  EXPECT_THAT(answers->log, ElementsAre("clicked 20162:1", "dismissed 1"));
}

TEST_F(OverlayTest, AnAlertBlocksTouchesToEverythingBeneath) {
  int taps = 0;
  auto button = make<Button>(Rect(0, 100, 320, 44));
  button->addTarget(kControlEventTouchUpInside, [&](Control&) { ++taps; });
  screen_->view()->addSubview(button);
  // The tap point lies inside the button, which spans 100 to 144 vertically, so the first tap
  // counts.
  window_->sendTap({160, 120});
  EXPECT_EQ(taps, 1);
  // An empty delegate pointer gives an alert that reports to nobody; it still blocks the screen
  // beneath.
  std::make_shared<AlertView>("提示", "请输入账号名", std::weak_ptr<AlertViewDelegate>(), "知道了")
      ->show();
  window_->sendTap({160, 120});
  EXPECT_EQ(taps, 1);
}

TEST_F(OverlayTest, ActionSheetIndexesRunDestructiveOthersCancel) {
  auto answers = std::make_shared<Answers>();
  auto sheet = std::make_shared<ActionSheet>(std::nullopt, answers, "取消", "删除",
                                             std::vector<std::string>{"拍照", "从相册选择"});
  // The destructive button takes index zero, the other titles follow from one, and cancel comes
  // last at three.
  EXPECT_EQ(sheet->buttonTitle(0), "删除");
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  EXPECT_EQ(sheet->buttonTitle(2), "从相册选择");
  sheet->showInView(*screen_->view());
  EXPECT_THAT(kinds(), ElementsAre(Window::OverlayKind::ActionSheet));
  sheet->tapButton(2);
  EXPECT_THAT(answers->log, ElementsAre("sheet 从相册选择:2"));
  EXPECT_FALSE(sheet->isVisible());
}

class Watch : public ViewController {
 public:
  std::vector<std::string> log;
  void viewWillDisappear(bool) override { log.push_back("willDisappear"); }
};

TEST_F(OverlayTest, AlertControllerRunsTheHandlerAfterItsDismissal) {
  auto watch = make<Watch>();
  window_->setRootViewController(watch);
  std::vector<std::string> ran;
  // An alert controller in sheet style is shown as an overlay rather than as a covering screen.
  auto sheet = make<AlertController>(std::nullopt, std::nullopt, AlertControllerStyle::ActionSheet);
  sheet->addAction(
      {"取消", AlertActionStyle::Cancel, [&](const AlertAction& a) { ran.push_back(a.title); }});
  sheet->addAction({"400-000-0000", AlertActionStyle::Default,
                    [&](const AlertAction& a) { ran.push_back(a.title); }});
  watch->presentViewController(sheet, true);
  loop().advance(0.5);
  EXPECT_TRUE(watch->log.empty()) << "an alert does not cover its presenter";
  EXPECT_THAT(kinds(), ElementsAre(Window::OverlayKind::ActionSheet));
  // The cancel action shows at the foot of the sheet but keeps its index.
  EXPECT_EQ(sheet->panel()->buttons().back().title, "取消");
  // Index one is the second action added, the numbered one, even though the cancel action is drawn
  // last.
  sheet->tapAction(1);
  // The handler waits for the dismissal transition to finish.
  EXPECT_TRUE(ran.empty());
  loop().advance(kScreenTransitionDuration);
  EXPECT_THAT(ran, ElementsAre("400-000-0000"));
  EXPECT_EQ(watch->presentedViewController(), nullptr);
  EXPECT_TRUE(window_->overlays().empty());
}

TEST_F(OverlayTest, HudHidesAfterItsDelayAndThenRunsItsCompletion) {
  auto hud = ProgressHUD::forView(*screen_->view());
  screen_->view()->addSubview(hud);
  hud->setMode(ProgressHUDMode::Text);
  hud->setLabelText("提交成功！");
  hud->setRemoveFromSuperViewOnHide(true);
  int completed = 0;
  hud->setCompletionBlock([&] { ++completed; });
  hud->show(true);
  // The hide starts after the two second delay and then animates out over the HUD's animation
  // duration.
  hud->hide(true, 2.0);
  EXPECT_THAT(kinds(), ElementsAre(Window::OverlayKind::ProgressHUD));
  loop().advance(1.9);
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(hud->isShowing());
  loop().advance(0.1);
  EXPECT_FALSE(hud->isShowing());
  EXPECT_TRUE(window_->overlays().empty()) << "a hiding HUD is no longer seen";
  // Being off the overlay list does not mean the completion has run: it waits for the hide
  // animation.
  EXPECT_EQ(completed, 0);
  loop().advance(ProgressHUD::kAnimationDuration);
  EXPECT_EQ(completed, 1);
  // Removal on hide takes the HUD out of its superview when the hide completes.
  EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(OverlayTest, HudCoversItsViewAndSizesItsBox) {
  // The HUD sizes itself to the view it is added to, covering all of it.
  auto hud = ProgressHUD::showAddedTo(*screen_->view(), false);
  hud->setLabelText("正在登录...");
  hud->setSquare(true);
  Rect box = hud->boxFrame();
  EXPECT_EQ(box.width(), box.height());
  EXPECT_EQ(hud->frame(), screen_->view()->bounds());
  int taps = 0;
  auto button = make<Button>(Rect(0, 0, 320, 100));
  button->addTarget(kControlEventTouchUpInside, [&](Control&) { ++taps; });
  // Placing the button below the HUD in the same view is what makes the HUD the one that receives
  // the tap.
  screen_->view()->insertSubviewBelow(button, hud.get());
  window_->sendTap({160, 50});
  EXPECT_EQ(taps, 0) << "a HUD takes the touches of the view it covers";
}

TEST_F(OverlayTest, ToastStaysForItsTimeAndANewOneReplacesIt) {
  std::vector<std::string> done;
  Toast::showInfo("登录超时，请重新登录", [&] { done.push_back("first"); });
  // A toast stays for a display time worked out from its text plus the fade, and never less than
  // the minimum.
  const double shown = Toast::displayDuration("登录超时，请重新登录") + Toast::kFadeDuration;
  EXPECT_GE(shown, Toast::kMinimumDuration);
  loop().advance(shown - 0.01);
  EXPECT_TRUE(done.empty());
  loop().advance(0.01);
  EXPECT_THAT(done, ElementsAre("first"));
  EXPECT_EQ(Toast::current(), nullptr);

  Toast::showInfo("a", [&] { done.push_back("a"); });
  Toast::showSuccess("b", [&] { done.push_back("b"); });
  // Showing a new toast ends the current one straight away, so its completion has already run.
  EXPECT_THAT(done, ElementsAre("first", "a"));
  EXPECT_EQ(Toast::current()->kind(), ToastKind::Success);
}

TEST_F(OverlayTest, OverlaysAreKeptInTheOrderShown) {
  ProgressHUD::showAddedTo(*screen_->view(), true);
  Toast::showInfo("定位成功");
  std::make_shared<AlertView>("提示", "", std::weak_ptr<AlertViewDelegate>(), "知道了")->show();
  EXPECT_THAT(kinds(), ElementsAre(Window::OverlayKind::ProgressHUD, Window::OverlayKind::Toast,
                                   Window::OverlayKind::Alert));
  // A screen presented now goes under the alert.
  auto modal = make<ViewController>();
  screen_->presentViewController(modal, false);
  EXPECT_EQ(window_->subviews().back()->className(), "AlertPanel");
}

}  // namespace
