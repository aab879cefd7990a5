// The IM toolbox's message sound and its HUDs on the application window and on a screen.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "im/IMHelperTool.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/sound/SystemSounds.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WaitUntil.h"

using varsk::IMHelperTool;

namespace {

// The fixture for these tests; window_, screen_ and loop() used below come from
// testsupport::ScreenTest.
class IMHelperScreenTest : public testsupport::ScreenTest {
 protected:
  // Spinners showing directly on a view.
  static int spinners(platform::View& view) {
    // Counts only the view's direct subviews that are ProgressHUDs, are showing and are in
    // Indeterminate mode, so a hidden HUD still attached counts as zero.
    int count = 0;
    for (const auto& sub : view.subviews())
      if (auto hud = std::dynamic_pointer_cast<platform::ProgressHUD>(sub);
          hud && hud->isShowing() && hud->mode() == platform::ProgressHUDMode::Indeterminate)
        ++count;
    return count;
  }

};

TEST_F(IMHelperScreenTest, BeepPlaysTheMessageSoundWithoutVibration) {
  // The played list keeps earlier sounds, so its size before the beeps is the baseline and each
  // call must add exactly one entry.
  const auto before = platform::SystemSounds::played().size();
  IMHelperTool::msgSoundPlayBeep();
  IMHelperTool::msgSoundPlayBeep();
  const auto& played = platform::SystemSounds::played();
  ASSERT_EQ(played.size(), before + 2);
  for (auto i = before; i < played.size(); ++i) {
    EXPECT_EQ(played[i].sound, IMHelperTool::kMessageSound);
    EXPECT_FALSE(played[i].vibration);
  }
}

TEST_F(IMHelperScreenTest, WindowSpinnerComesOnALaterTurnAndReplacesTheLastOne) {
  IMHelperTool::showProgressWithStatus(true);
  // The show request is queued, so the spinner is absent until loop().drain() runs it.
  EXPECT_EQ(spinners(*window_), 0);
  loop().drain();
  EXPECT_EQ(spinners(*window_), 1);
  EXPECT_NE(platform::describeScreen().find("hud: spinner"), std::string::npos)
      << platform::describeScreen();

  // From another thread too; a fresh spinner takes the old one's place.
  auto first = window_->subviews().back();
  // The worker thread's request also lands later, so the test polls until the old spinner has left
  // the window rather than draining once.
  std::thread([] { IMHelperTool::showProgressWithStatus(true); }).join();
  EXPECT_TRUE(testsupport::waitUntil([&] { return first->superview() == nullptr; }));
  EXPECT_EQ(spinners(*window_), 1);

  IMHelperTool::showProgressWithStatus(false);
  // Hiding is queued as well and needs a drain before counting.
  loop().drain();
  EXPECT_EQ(spinners(*window_), 0);
  EXPECT_TRUE(platform::expectGoneFromScreen("hud:"));
}

TEST_F(IMHelperScreenTest, ScreenSpinnerShowsAtOnceAndHidesOnRequest) {
  auto& view = *screen_->view();
  IMHelperTool::showInView(view);
  // Unlike the window spinner, this one is present as soon as the call returns.
  EXPECT_EQ(spinners(view), 1);
  IMHelperTool::hideFromView(view);
  EXPECT_EQ(spinners(view), 0);
  // The HUD stops showing at once but leaves the view later, hence the wait.
  EXPECT_TRUE(testsupport::waitUntil([&] { return view.subviews().empty(); }));
  // Nothing to hide: nothing happens.
  IMHelperTool::hideFromView(view);
}

}  // namespace
