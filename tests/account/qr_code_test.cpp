/*
 * Tests the QR-code login scanner that the home tab's first tile opens. The tests cover its layout
 * over the camera preview, the moving scan line, how a scanned text becomes a key sent to
 * VrkAutoLogin, and what each outcome shows. The fixture launches the shell, waits for the home
 * tab to finish loading, stores a login and taps the tile, then keeps the page in page_ and checks
 * that a capture session exists. Scans are fed through the simulated camera, and the timed parts
 * (toasts, the restart of scanning, the line's timer) are driven by advancing the loop's clock.
 * Analytics and sound calls are read back from the service recorder, and a second fixture covers
 * the page when camera permission is off.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/qr/QRCodeSettings.h"
#include "account/qr/QRCodeVC.h"
#include "app/login/SessionRecords.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/services/camera/Camera.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureDeviceInput.h"
#include "platform/services/camera/CaptureSession.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "sim/QrCodePicture.h"
#include "sim/service/PcClientPage.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ShellTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::QRCodeVC;

// The QR-code page as the home tab's first tile opens it for a logged-in player, with the PC
// client's code served by the sim.
class QRCodeTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A city kept from an earlier start: the home tab does not locate and toast over its tiles.
    defaults().set("UserLocation", "上海市");
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    // The home tab's spinner covers its tiles until the list has loaded.
    ASSERT_TRUE(platform::expectGoneFromScreen("hud: spinner"));
    // The login is stored after the tabs have settled and before the tile is tapped, so the page
    // opens for a logged-in player.
    storeLogin();
    ASSERT_TRUE(platform::tap("fun_1.png"));
    ASSERT_TRUE(testsupport::waitForTransitions());
    // Once the push has finished, the selected tab's navigation controller holds the page on top.
    page_ = std::dynamic_pointer_cast<QRCodeVC>(navigation()->topViewController());
    ASSERT_TRUE(page_);
    ASSERT_TRUE(page_->session());
  }

  void TearDown() override {
    page_.reset();
    ShellTest::TearDown();
  }

  // static_cast, so this holds only while the selected tab's controller is a navigation
  // controller.
  platform::NavigationController* navigation() {
    return static_cast<platform::NavigationController*>(
        delegate_->tabBarVC()->selectedViewController().get());
  }

  // The code the PC client shows for a key, on the sim's host.
  std::string pcCode(const std::string& key) {
    // The sim's base URL without its http scheme is the host that the PC page puts in its code.
    return sim::PcClientPage::codeText(platform::replaceAll(sim().baseUrl(), "http://", ""), key);
  }

  // A code in front of the camera, and the app's answer to it.
  void scan(const std::string& text) {
    ASSERT_TRUE(platform::Camera::showCode(text)) << text;
    // drain, then settle, let the app finish handling the code and any request it sends.
    loop().drain();
    settle();
  }

  // One entry per VrkAutoLogin request, in order; a request without a key field shows as (none) so
  // it still counts.
  std::vector<std::string> keysSent() {
    std::vector<std::string> keys;
    for (const auto& request : service().requests("VrkAutoLogin"))
      keys.push_back(request.fields.count("key") ? request.fields.at("key") : "(none)");
    return keys;
  }

  // Only first-analytics events, as id/label; advert events are skipped because the home tab logs
  // one at each appearance.
  static std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& call : platform::ServiceRecorder::shared().calls("firstAnalytics", "event"))
      // The home tab logs its advert request at every appearance.
      if (!platform::startsWith(platform::jsonText(call.args, "id"), "event_AdRequest"))
        out.push_back(platform::jsonText(call.args, "id") + "/" +
                      platform::jsonText(call.args, "label"));
    return out;
  }

  std::string screen() { return platform::describeScreen(); }
  // Both a missing session and a stopped one count as not scanning.
  bool scanning() { return page_->session() && page_->session()->isRunning(); }

  std::shared_ptr<QRCodeVC> page_;
};

TEST_F(QRCodeTest, TheScannerLiesOverTheCameraWithItsBoxLineAndTorch) {
  EXPECT_SCREEN_SNAPSHOT("QRCodeVC_scanning");
  EXPECT_TRUE(delegate_->tabBarVC()->isTabBarHidden());
  const auto bounds = page_->view()->bounds();
  // 320 by 504 is the 568-point screen less the 64-point top bar; the 60-point torch bar then sits
  // at 568 - 60 - 64 = 444 within the page.
  EXPECT_EQ(bounds, platform::Rect(0, 0, 320, 504)) << "below the bars";

  auto box = page_->lineImgView()->superview();
  // The 200 by 200 box is centred across the 320 width at x 60, 100 down; it clips the line image,
  // which is as tall as the box and slides through it.
  EXPECT_EQ(box->frame(), platform::Rect(60, 100, 200, 200));
  EXPECT_TRUE(box->clipsToBounds());
  EXPECT_EQ(page_->lineImgView()->frame().size, (platform::Size{200, 200}));
  EXPECT_EQ(testsupport::pictureName(page_->lineImgView()->image()), "scan_net.png");
  auto bar = page_->torchButton()->superview();
  EXPECT_EQ(bar->frame(), platform::Rect(0, 568 - 60 - 64, 320, 60));
  EXPECT_EQ(bar->backgroundColor(), platform::Color::black().withAlpha(0.6));
  EXPECT_EQ(page_->torchButton()->frame(), platform::Rect(140, 10, 40, 40));

  // The camera picture lies under every view of the page.
  const auto& preview = page_->preview();
  ASSERT_TRUE(preview);
  ASSERT_FALSE(page_->view()->layer().sublayers().empty());
  // The preview layer is the first sublayer, so every view of the page draws over the camera
  // picture.
  EXPECT_EQ(page_->view()->layer().sublayers().front(), preview);
  EXPECT_EQ(preview->frame(), bounds);
  EXPECT_EQ(preview->preview()->frame(), bounds);
  EXPECT_EQ(preview->videoGravity(), platform::VideoGravity::ResizeAspectFill);
  EXPECT_EQ(preview->session(), page_->session());
  EXPECT_EQ(page_->session()->sessionPreset(), platform::kCaptureSessionPresetHigh);
  EXPECT_THAT(page_->output()->metadataObjectTypes(),
              ElementsAre(platform::kMetadataObjectTypeQRCode));

  // The box in the output's coordinates: x along the height, y along the width.
  const float h = 504, w = 320;
  const auto roi = page_->output()->rectOfInterest();
  EXPECT_FLOAT_EQ(roi.x(), 100 / h);
  EXPECT_FLOAT_EQ(roi.y(), ((w - 200) * 0.5f) / w);
  EXPECT_FLOAT_EQ(roi.width(), 200 / h);
  EXPECT_FLOAT_EQ(roi.height(), 200 / w);
  const auto area = page_->output()->pictureArea(320, 504);
  EXPECT_NEAR(area.x(), 60, 1e-4);
  EXPECT_NEAR(area.y(), 100, 1e-4);
  EXPECT_NEAR(area.width(), 200, 1e-4);
  EXPECT_NEAR(area.height(), 200, 1e-4);
}

TEST_F(QRCodeTest, TheScanLineSweepsTheBoxInFivePointSteps) {
  // The timer moves the line every 0.03 s.
  const double before = page_->lineImgView()->frame().y();
  // Advancing 4.5 intervals must move the line at least once, which shows that the timer runs on
  // its own.
  loop().advance(QRCodeVC::kScanInterval * 4.5);
  EXPECT_NE(page_->lineImgView()->frame().y(), before);

  // Tick by tick, from the top: -200 ... 45, then the top again.
  while (page_->lineImgView()->frame().y() != -200) page_->scanWithAnimation();
  std::vector<double> tops;
  for (int tick = 0; tick < 51; ++tick) {
    tops.push_back(page_->lineImgView()->frame().y());
    EXPECT_EQ(page_->num(), tick % 50);
    page_->scanWithAnimation();
  }
  // Tick i puts the line's top at -200 + 5i, so tick 49 reaches 45; the 51st position is back at
  // -200 and num wraps from 49 to 0.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(tops[i], -200 + 5 * i) << i;
  EXPECT_EQ(tops[50], -200) << "after 45 the sweep starts again from the top";
  EXPECT_EQ(page_->lineImgView()->frame().x(), 0);
  EXPECT_EQ(page_->lineImgView()->frame().size, (platform::Size{200, 200}));
}

TEST_F(QRCodeTest, TheKeyIsThePartAfterTheFirstKeyMarker) {
  struct Case {
    std::string query;
    std::string key;
  };
  // The key is the text between the first &key= and the next &key= or the end: later parameters
  // stay part of the key, and an empty key is still sent. The service knows none of these keys, so
  // the page shows its expiry toast and scanning resumes within 2.5 s.
  for (const auto& c : std::vector<Case>{{"client=pc&key=PCKEY1", "PCKEY1"},
                                         {"a&key=", ""},
                                         {"a&key=K1&key=K2", "K1"},
                                         {"a&key=K1&t=9", "K1&t=9"}}) {
    SCOPED_TRACE(c.query);
    service().clearLog();
    scan(sim().baseUrl() + "/pc/login/confirm?" + c.query);
    EXPECT_THAT(keysSent(), ElementsAre(c.key));
    EXPECT_FALSE(scanning());
    ASSERT_TRUE(platform::expectOnScreen("二维码过期"));
    loop().advance(2.5);
    EXPECT_TRUE(scanning()) << "scanning starts again once the toast has gone";
  }
}

TEST_F(QRCodeTest, CodesThatAreNoAddressOfTheMakerSendNothing) {
  // Texts that are not http or https addresses on the sim's host all get the same HUD and send no
  // request. These include a text with no scheme, another scheme, another host, a host after a
  // user part, a longer host that begins with the sim's and an empty host. The line is hidden and
  // scanning stops until about 2.5 s later.
  for (const std::string text :
       {"no key here", "a&key=K1", "ftp://127.0.0.1/pc?a&key=K1", "http://evil.example/pc?a&key=K1",
        "http://127.0.0.1@evil.example/pc?a&key=K1", "https://127.0.0.1.evil.example/pc?a&key=K1",
        "http:///?&key=K1"}) {
    SCOPED_TRACE(text);
    scan(text);
    EXPECT_THAT(screen(), HasSubstr("hud: \"请扫描Tolven平台二维码\""));
    EXPECT_FALSE(scanning());
    EXPECT_TRUE(page_->lineImgView()->isHidden());
    loop().advance(2.5);
    EXPECT_TRUE(scanning());
    EXPECT_FALSE(page_->lineImgView()->isHidden());
  }
  // A delivery without a QR code reads as an empty text.
  page_->captureOutputDidOutputMetadataObjects(
      *page_->output(), {{platform::kMetadataObjectTypeEAN13, "4006381333931", {}}});
  EXPECT_THAT(screen(), HasSubstr("hud: \"请扫描Tolven平台二维码\""));
  loop().advance(2.5);
  // None of these texts sent a key or logged an event.
  EXPECT_TRUE(keysSent().empty());
  EXPECT_TRUE(events().empty());

  // Another host of the maker counts once the setting names it.
  varsk::Config::shared().set(varsk::kQRCodeLoginHosts, "login.tolven.example, 127.0.0.1");
  scan("https://LOGIN.tolven.example/qr?t=1&key=K9");
  EXPECT_THAT(keysSent(), ElementsAre("K9"));
}

TEST_F(QRCodeTest, EachOutcomeHasItsToastItsEventAndScanningAgain) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::vector<std::string> toasts;
    std::string event;
    bool eventAtOnce;
  };
  // One key serves all three cases: the first use approves it, the second finds it already used,
  // and the third case's request is dropped.
  const std::string key = service().pcLoginKey();
  // eventAtOnce marks the case whose event is logged at once; the other cases log their event only
  // after the toast, by 2.1 s.
  const std::vector<Case> cases{
      {"approved", [] {}, {"登录成功！"}, "dravQRCode/扫码登录成功", false},
      // The key was used: the service says so, then the page.
      {"expired",
       [] {},
       {"二维码已过期，请刷新后重新扫描", "二维码过期"},
       "dravQRCodeFail/扫码登录失败",
       false},
      {"transport",
       [this] { service().script("VrkAutoLogin", testsupport::dropped()); },
       {"请求失败，请稍后重试!"},
       "dravQRCodeFail/扫码登录失败",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ServiceRecorder::shared().clear();
    c.arrange();
    scan(pcCode(key));
    EXPECT_TRUE(page_->lineImgView()->isHidden());
    EXPECT_THAT(screen(), Not(HasSubstr("正在登录...")));
    for (const auto& toast : c.toasts) EXPECT_THAT(screen(), HasSubstr(toast));
    EXPECT_EQ(events(),
              c.eventAtOnce ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    EXPECT_FALSE(scanning());
    // By 2.1 s the page's toast has gone, the event is in both analytics services with its label
    // as the second service's event name, and scanning resumes with the line shown.
    loop().advance(2.1);
    EXPECT_THAT(events(), ElementsAre(c.event));
    auto second = platform::ServiceRecorder::shared().calls("secondAnalytics", "trackEvent");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(platform::jsonText(second.back().args, "name"),
              c.event.substr(c.event.find('/') + 1));
    EXPECT_TRUE(scanning());
    EXPECT_FALSE(page_->lineImgView()->isHidden());
    // The service client's own toast of the server's message lasts longer.
    loop().advance(2);
    // Scripts are cleared so that the dropped reply does not carry over to the next case.
    service().clearScripts();
  }
  // The key ends approved by the shell's session, from the first case.
  EXPECT_EQ(service().qrKeyConfirmedBy(key), shelltest::kSessionName);
  EXPECT_EQ(service().qrKeyState(key), sim::ServiceInterface::QrKeyState::kApproved);
}

TEST_F(QRCodeTest, ARecognisedCodeBeepsAndVibratesBeforeItIsSent) {
  scan("no key here");
  std::vector<std::string> sounds;
  for (const auto& call : platform::ServiceRecorder::shared().calls("sound"))
    if (call.call != "createSystemSound")
      sounds.push_back(call.call + ":" + platform::jsonText(call.args, "sound"));
  // Both calls come in this order even for a text that is rejected afterwards; creating the sound
  // is not counted.
  EXPECT_THAT(sounds, ElementsAre("play:scan.wav", "vibrate:"));
}

TEST_F(QRCodeTest, AForcedLogoutHidesTheSpinnerAndLeavesScanningStopped) {
  sim::ScriptedReply expired;
  // A reply with code 1100 makes the service client log out; the spinner goes, but scanning is not
  // restarted and no event or HUD is left.
  expired.code = 1100;
  expired.msg = "登录超时";
  service().script("VrkAutoLogin", expired);
  scan(pcCode(service().pcLoginKey()));
  EXPECT_THAT(screen(), HasSubstr("hud: spinner \"正在登录...\""));
  loop().advance(2.1);
  loop().drain();
  EXPECT_FALSE(varsk::SessionRecords::hasUserInfo()) << "the service client logged out";
  EXPECT_THAT(screen(), Not(HasSubstr("正在登录...")));
  loop().advance(3);
  EXPECT_FALSE(scanning());
  EXPECT_TRUE(page_->lineImgView()->isHidden());
  EXPECT_TRUE(events().empty());
  EXPECT_THAT(screen(), Not(HasSubstr("hud:")));
}

TEST_F(QRCodeTest, OnlyCodesInsideTheBoxAreRead) {
  const std::string text = pcCode(service().pcLoginKey());
  // A picture of a real PC code at scale 4, no wider than the box, to be drawn into a frame the
  // size of the view.
  auto code = platform::Image::fromData(sim::QrCodePicture::png(text, 4));
  ASSERT_TRUE(code);
  ASSERT_LE(code->size().width, 200);
  // The camera sees the page's view one to one: the code drawn where the box is, or below it.
  auto cameraPicture = [&](double top) {
    platform::BitmapContext context({320, 504}, 1, true);
    context.fillRect({0, 0, 320, 504}, platform::Color::whiteColor());
    const double side = code->size().width;
    context.drawImage(*code, {160 - side / 2, top, side, side});
    return context.makeImage();
  };
  // At top 310 the code lies below the box, which ends at 300, so showPicture reports it unread
  // and scanning goes on.
  EXPECT_FALSE(platform::Camera::showPicture(cameraPicture(310)));
  loop().drain();
  EXPECT_TRUE(scanning());
  EXPECT_TRUE(keysSent().empty());

  // Centred in the box, at 100 plus half the spare height, the code is read and its key is sent.
  EXPECT_TRUE(platform::Camera::showPicture(cameraPicture(100 + (200 - code->size().width) / 2)));
  loop().drain();
  settle();
  EXPECT_THAT(keysSent(), ElementsAre(service().pcLoginKey()));
}

TEST_F(QRCodeTest, OneCodeIsHandledAtATime) {
  // Both codes are delivered before the loop runs; the first text is rejected, and the second
  // arrives while it is still being handled, so it is ignored and no key goes out.
  ASSERT_TRUE(platform::Camera::showCode("no key here"));
  ASSERT_TRUE(platform::Camera::showCode(pcCode(service().pcLoginKey())));
  loop().drain();
  settle();
  EXPECT_TRUE(keysSent().empty()) << "the second code came while the first was handled";
}

TEST_F(QRCodeTest, TheTorchButtonSwitchesTheTorchAndLeavingSwitchesItOff) {
  auto device = platform::CaptureDevice::defaultVideoDevice();
  // The button's image names the torch state: tapping flash_off turns the torch on and sets the
  // flash mode to on, and tapping flash_on turns it off.
  ASSERT_TRUE(platform::tap("flash_off_s.png"));
  EXPECT_TRUE(page_->isLightOpened());
  EXPECT_EQ(device->flashMode(), platform::FlashMode::On);
  EXPECT_EQ(testsupport::pictureName(page_->torchButton()->currentBackgroundImage()),
            "flash_on_s.png");
  ASSERT_TRUE(platform::tap("flash_on_s.png"));
  EXPECT_FALSE(page_->isLightOpened());
  EXPECT_EQ(testsupport::pictureName(page_->torchButton()->currentBackgroundImage()),
            "flash_off_s.png");
  ASSERT_TRUE(platform::tap("flash_off_s.png"));
  ASSERT_TRUE(page_->isLightOpened());

  // Leaving stops and releases everything; the page itself goes.
  auto session = std::weak_ptr<platform::CaptureSession>(page_->session());
  auto preview = std::weak_ptr<platform::CameraPreviewLayer>(page_->preview());
  std::weak_ptr<QRCodeVC> weak = page_;
  // The test drops its reference first, so that only the navigation stack holds the page when it
  // is popped.
  page_.reset();
  ASSERT_TRUE(platform::goBack());
  ASSERT_TRUE(testsupport::waitForTransitions());
  // Leaving with the torch on switches off both the torch and the flash, and releases the preview
  // and the session.
  EXPECT_FALSE(device->isTorchOn());
  EXPECT_EQ(device->flashMode(), platform::FlashMode::Off);
  EXPECT_TRUE(preview.expired()) << "the camera picture left the page and was released";
  EXPECT_TRUE(session.expired());
  EXPECT_TRUE(platform::CaptureSession::runningSessions().empty());
  settle();
  loop().drain();
  EXPECT_TRUE(weak.expired());
}

TEST_F(QRCodeTest, EachAppearanceStartsAFreshSessionAndResetsTheLine) {
  ASSERT_TRUE(testsupport::waitUntil([&] { return scanning(); }));
  auto first = std::weak_ptr<platform::CaptureSession>(page_->session());
  // Another page over this one, then back.
  navigation()->pushViewController(platform::make<platform::ViewController>(), false);
  EXPECT_FALSE(page_->session());
  EXPECT_FALSE(page_->isScanLineRunning());
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(platform::CaptureSession::runningSessions().empty());
  navigation()->popViewController(false);
  EXPECT_TRUE(scanning());
  EXPECT_NE(page_->session(), first.lock());
  EXPECT_TRUE(page_->isScanLineRunning());
  EXPECT_EQ(page_->num(), 0);
  EXPECT_FALSE(page_->lineImgView()->isHidden());
}

TEST_F(QRCodeTest, APagePoppedDuringTheToastRestartsNothing) {
  // A success toast is on screen when the page is popped; when the toast's timer fires later the
  // page is gone and no session starts, yet the delayed event is still logged.
  scan(pcCode(service().pcLoginKey()));
  ASSERT_THAT(screen(), HasSubstr("登录成功！"));
  std::weak_ptr<QRCodeVC> weak = page_;
  page_.reset();
  ASSERT_TRUE(platform::goBack());
  loop().advance(2.5);
  settle();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(platform::CaptureSession::runningSessions().empty());
  EXPECT_THAT(events(), ElementsAre("dravQRCode/扫码登录成功"));
}

class QRCodeCameraTest : public shelltest::ShellTest {};

TEST_F(QRCodeCameraTest, WithoutTheCameraThePageAsksForPermissionAndOnlyTheLineMoves) {
  launchAndSettle();
  ASSERT_TRUE(testsupport::expectArrived("tabs:"));
  // The home tab's spinner covers its tiles until the list has loaded.
  ASSERT_TRUE(platform::expectGoneFromScreen("hud: spinner"));
  storeLogin();
  // With camera permission off the page builds no session or preview and shows an alert, and only
  // the scan-line timer keeps running.
  platform::ServiceSettings::shared().set(platform::CaptureDeviceInput::kPermittedSetting, false);
  ASSERT_TRUE(platform::tap("fun_1.png"));
  ASSERT_TRUE(testsupport::expectArrived("设置->隐私->打开相机权限"));
  EXPECT_THAT(platform::describeScreen(),
              HasSubstr("alert \"提示\": \"设置->隐私->打开相机权限\" [知道了]"));
  auto nav = static_cast<platform::NavigationController*>(
      delegate_->tabBarVC()->selectedViewController().get());
  auto page = std::dynamic_pointer_cast<QRCodeVC>(nav->topViewController());
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->session());
  EXPECT_FALSE(page->preview());
  ASSERT_TRUE(platform::answerAlert("知道了"));
  loop().advance(0.5);
  const double top = page->lineImgView()->frame().y();
  loop().advance(QRCodeVC::kScanInterval * 3);
  EXPECT_EQ(page->lineImgView()->frame().y(), top + 15) << "the line keeps moving";
  // With no session, the camera cannot deliver a code.
  EXPECT_FALSE(platform::Camera::showCode("http://127.0.0.1/pc?&key=K"));
}

}  // namespace
