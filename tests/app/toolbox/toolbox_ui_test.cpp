// The toolbox's screen half: toasts and HUDs on the platform clock, the alert, the SMS-code
// countdown, the standard set-ups of labels and inputs, phone calls and pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WaitUntil.h"

using platform::Color;
using platform::ProgressHUD;
using platform::ProgressHUDMode;
using varsk::ToolForCoding;

namespace {

// Screen fixture that supplies view() and loop(). loop().advance moves the clock forward by the
// given seconds and fires the timers that fall due.
class ToolboxScreenTest : public testsupport::ScreenTest {
 protected:
  // Collects the HUDs that are direct subviews of the view right now. A HUD that has finished
  // hiding drops out, which is how the tests see it gone.
  std::vector<std::shared_ptr<ProgressHUD>> huds() {
    std::vector<std::shared_ptr<ProgressHUD>> out;
    for (const auto& sub : view().subviews())
      if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(sub)) out.push_back(hud);
    return out;
  }
};

TEST_F(ToolboxScreenTest, ToastCompletesAfterTwoSecondsNeverAtOnce) {
  int done = 0;
  ToolForCoding::showHUD("修改成功", view(), [&] { ++done; });
  auto shown = huds();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->mode(), ProgressHUDMode::Text);
  EXPECT_EQ(shown[0]->labelText(), "修改成功");
  EXPECT_FALSE(shown[0]->isSquare());
  // Toast style: text mode, not square, margin 20 and no dimmed background.
  EXPECT_EQ(shown[0]->margin(), 20);
  EXPECT_FALSE(shown[0]->dimBackground());
  EXPECT_NE(platform::describeScreen().find("修改成功"), std::string::npos);

  // drain runs pending work without moving the clock, so the 1.99 seconds that follow are counted
  // from the moment of showing.
  loop().drain();
  loop().advance(1.99);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(shown[0]->isShowing());
  // The completion fires exactly at 2 seconds, and only once even after a much longer wait.
  loop().advance(0.01);
  EXPECT_EQ(done, 1);
  loop().advance(5);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(huds().empty());
}

TEST_F(ToolboxScreenTest, ToastWithoutCompletionJustGoes) {
  ToolForCoding::showHUD("网络不给力", view());
  // Two seconds of display plus the hide animation is enough for the toast to leave both the view
  // and the screen description.
  loop().advance(2 + ProgressHUD::kAnimationDuration);
  EXPECT_TRUE(huds().empty());
  EXPECT_EQ(platform::describeScreen().find("网络不给力"), std::string::npos);
}

TEST_F(ToolboxScreenTest, ToastCompletionKeepsItsTimeWhenTheHudIsHiddenEarly) {
  int done = 0;
  ToolForCoding::showHUD("登录超时，请重新登录", view(), [&] { ++done; });
  // Hiding the HUD early does not move the completion. It still waits the full 2 seconds from the
  // call.
  huds()[0]->hide(true);
  loop().advance(1.5);
  EXPECT_EQ(done, 0);
  loop().advance(0.5);
  EXPECT_EQ(done, 1);
}

TEST_F(ToolboxScreenTest, CallersSpinnerStaysUntilTheCallerHidesIt) {
  auto hud = ProgressHUD::forView(view());
  // The caller supplies the HUD. The helper only styles it, attaches it and shows it, and it never
  // schedules a hide, so the spinner is still up after 60 seconds.
  ToolForCoding::showHUDAndHUD("加载中...", view(), hud);
  EXPECT_EQ(hud->superview(), &view());
  EXPECT_TRUE(hud->isShowing());
  EXPECT_EQ(hud->mode(), ProgressHUDMode::Indeterminate);
  EXPECT_TRUE(hud->isSquare());
  EXPECT_EQ(hud->margin(), 20);
  EXPECT_FALSE(hud->dimBackground());
  loop().advance(60);
  EXPECT_TRUE(hud->isShowing());
  hud->hide(true);
  // The HUD leaves its superview only after the hide animation has run.
  loop().advance(ProgressHUD::kAnimationDuration);
  EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(ToolboxScreenTest, TimedSpinnerDimsAndCompletesAfterItsSeconds) {
  int done = 0;
  // Unlike the toast, the timed spinner dims the background. It completes after the given seconds,
  // here 1: nothing has happened at 0.9, and the completion has fired once at 1.0.
  ToolForCoding::showHUDTime("正在清理缓存...", view(), 1, [&] { ++done; });
  auto shown = huds();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->mode(), ProgressHUDMode::Indeterminate);
  EXPECT_TRUE(shown[0]->isSquare());
  EXPECT_TRUE(shown[0]->dimBackground());
  loop().advance(0.9);
  EXPECT_EQ(done, 0);
  loop().advance(0.1);
  EXPECT_EQ(done, 1);
  loop().advance(ProgressHUD::kAnimationDuration);
  EXPECT_TRUE(huds().empty());
}

TEST_F(ToolboxScreenTest, ProgressSpinnerGoesAfterThreeSeconds) {
  // The progress spinner uses margin 10 and removes itself after 3 seconds plus the hide
  // animation.
  ToolForCoding::showHUDProgressWithView(view(), "请稍候");
  auto shown = huds();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->margin(), 10);
  EXPECT_TRUE(shown[0]->isSquare());
  loop().advance(2.9);
  EXPECT_TRUE(shown[0]->isShowing());
  loop().advance(0.1 + ProgressHUD::kAnimationDuration);
  EXPECT_TRUE(huds().empty());
}

TEST_F(ToolboxScreenTest, SpinnerOverATaskGoesWhenTheTaskReturns) {
  // release is only set after the call has returned, so the task must run away from this thread.
  // The atomics keep both flags visible across threads.
  std::atomic<bool> release{false}, ran{false};
  auto hud = ProgressHUD::forView(view());
  ToolForCoding::showHUDExecutingBlock("处理中", view(), hud, [&] {
    while (!release) std::this_thread::yield();
    ran = true;
  });
  EXPECT_TRUE(hud->dimBackground());
  loop().drain();
  EXPECT_TRUE(hud->isShowing());
  release = true;
  // runUntil pumps the loop for up to 10 seconds until the HUD hides. ran then shows that the hide
  // came after the task returned.
  ASSERT_TRUE(loop().runUntil([&] { return !hud->isShowing(); }, 10));
  EXPECT_TRUE(ran);
}

TEST_F(ToolboxScreenTest, AlertShowsAtOnceAndGoesWithItsButton) {
  ToolForCoding::addAlert("提示", "请输入正确的手机号", "知道了");
  // The alert is on screen as soon as addAlert returns, with its title, its message and its single
  // button.
  EXPECT_NE(platform::describeScreen().find("alert \"提示\": \"请输入正确的手机号\" [知道了]"),
            std::string::npos)
      << platform::describeScreen();
  // answerAlert presses the button found by its title. One second later the alert is gone from the
  // screen.
  ASSERT_TRUE(platform::answerAlert("知道了"));
  loop().advance(1);
  EXPECT_EQ(platform::describeScreen().find("alert"), std::string::npos);
}

TEST_F(ToolboxScreenTest, CountdownTitlesAndColoursOnTheClock) {
  auto button = platform::make<platform::Button>(platform::Rect(20, 20, 120, 40));
  button->setTitle(std::string("获取短信验证码"));
  button->setBackgroundColor(Color::rgb(252, 133, 54));
  view().addSubview(button);
  int taps = 0;
  button->addTarget(platform::kControlEventTouchUpInside, [&](platform::Control&) { ++taps; });

  // The countdown starts at once. At 0 seconds the title already reads 60秒 and the button is
  // greyed and can't be tapped.
  ToolForCoding::startTimeWithBtn(button);
  struct Step {
    double at;
    std::string title;
    Color background;
    bool tappable;
  };
  // While counting, the colour is dark grey at 40% alpha. At the end it is set to this fixed
  // orange, which here matches the colour the button started with.
  const Color counting = Color::darkGray().withAlpha(0.4);
  const Color ready = Color::rgb(252, 133, 54);
  // Timeline: 60秒 at 0 seconds, 59秒 at 1 second, 01秒 with two digits at 59 seconds. At 60 seconds
  // the ready title returns and the button works again.
  const Step steps[] = {
      {0, "60秒", counting, false},         {1, "59秒", counting, false},
      {59, "01秒", counting, false},        {60, "重新获取验证码", ready, true},
      {120, "重新获取验证码", ready, true},
  };
  double now = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    // Each step advances by the gap from the previous one, so every step time is counted from the
    // start.
    loop().advance(step.at - now);
    now = step.at;
    EXPECT_EQ(button->title(platform::kControlStateNormal), step.title);
    EXPECT_EQ(button->backgroundColor(), step.background);
    EXPECT_EQ(button->isUserInteractionEnabled(), step.tappable);
    // Tapping the visible title succeeds only while the button is enabled.
    EXPECT_EQ(static_cast<bool>(platform::tap(step.title)), step.tappable);
  }
  // Two taps land, at 60 and at 120 seconds. No timer is left pending once the countdown ends.
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

TEST_F(ToolboxScreenTest, EveryCountdownCountsOnItsOwn) {
  auto button = platform::make<platform::Button>(platform::Rect(20, 20, 120, 40));
  view().addSubview(button);
  ToolForCoding::startTimeWithBtn(button);
  loop().advance(30.5);
  // A second start on the same button after 30.5 seconds does not cancel the first, and both
  // timers keep writing the title.
  ToolForCoding::startTimeWithBtn(button);
  EXPECT_EQ(button->currentTitle(), "60秒");
  // The first countdown still ends at its own 60 seconds; the second goes on half a second
  // later, to its own end.
  loop().advance(29.5);
  // At 60 seconds the first countdown ends and sets the ready title, even though the second is
  // still running.
  EXPECT_EQ(button->currentTitle(), "重新获取验证码");
  loop().advance(0.5);
  // Half a second later the second timer ticks and overwrites it. It started at 30.5 seconds, so
  // at 60.5 seconds it shows 60 - 30 = 30秒.
  EXPECT_EQ(button->currentTitle(), "30秒");
  loop().advance(30);
  // At 90.5 seconds the second countdown reaches its own end and no timer remains.
  EXPECT_EQ(button->currentTitle(), "重新获取验证码");
  EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

TEST_F(ToolboxScreenTest, CountdownEndsWithItsButton) {
  auto button = platform::make<platform::Button>();
  ToolForCoding::startTimeWithBtn(button);
  // Releasing the only reference to the button ends its countdown timer within a second.
  button.reset();
  loop().advance(1);
  EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

TEST_F(ToolboxScreenTest, LabelShrinksItsFontToFitButNotBelowHalf) {
  auto label = platform::make<platform::Label>(platform::Rect(0, 0, 60, 21));
  // Size 16, one line, right aligned. Long text then shrinks to fit, but never below half the
  // size, which is 8 here.
  ToolForCoding::initWihtLabel(*label, Color::darkGray(), 16, 1, platform::TextAlignment::Right);
  EXPECT_TRUE(label->backgroundColor().isClear());
  EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Right);
  EXPECT_EQ(label->textColor(), Color::darkGray());
  EXPECT_EQ(label->numberOfLines(), 1);
  EXPECT_EQ(label->lineBreakMode(), platform::LineBreakMode::TruncateTail);
  label->setText("短");
  EXPECT_EQ(label->displayFont().size, 16);
  label->setText("一段相当长的说明文字");
  EXPECT_LT(label->displayFont().size, 16);
  EXPECT_GE(label->displayFont().size, 8);
}

TEST_F(ToolboxScreenTest, ParagraphLabelIsIndentedAndSizesItself) {
  auto label = platform::make<platform::Label>(platform::Rect(10, 10, 300, 0));
  const std::string text = "活动说明：每位玩家每天可以领取一次礼包，礼包内容以游戏内邮件为准。";
  // The spacing argument 99 is passed in, yet the paragraph style still uses 10 for both line
  // spacing and spacing before.
  ToolForCoding::showWihtLabel(*label, Color::black(), 14, 99, platform::TextAlignment::Center,
                               text);
  ASSERT_TRUE(label->attributedText().has_value());
  EXPECT_EQ(label->attributedText()->string(), text);
  const auto style = label->attributedText()->attributesAt(0).paragraphStyle.value();
  // Whatever alignment is passed (centre here), the paragraph comes out justified with a 20-point
  // indent on every line.
  EXPECT_EQ(style.alignment, platform::TextAlignment::Justified);
  EXPECT_EQ(style.firstLineHeadIndent, 20);
  EXPECT_EQ(style.headIndent, 20);
  EXPECT_EQ(style.lineSpacing, 10);  // not the spacing argument
  EXPECT_EQ(style.paragraphSpacingBefore, 10);
  // numberOfLines 0 lets the text wrap freely. The frame starts 0 high and takes its height from
  // the text.
  EXPECT_EQ(label->numberOfLines(), 0);
  EXPECT_GT(label->frame().height(), 0);
}

TEST_F(ToolboxScreenTest, FieldsShowTheClearButtonUnlessSecure) {
  // The loop runs once for a plain field and once for a secure one, each with a fresh field.
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure);
    auto field = platform::make<platform::TextField>(platform::Rect(20, 100, 200, 40));
    view().addSubview(field);
    const std::string placeholder = secure ? "请输入密码" : "请输入账号";
    ToolForCoding::initWithTextField(*field, placeholder, 15, Color::darkGray(), secure);
    EXPECT_EQ(field->traits().autocorrection, platform::AutocorrectionType::No);
    EXPECT_EQ(field->traits().autocapitalization, platform::AutocapitalizationType::None);
    EXPECT_EQ(field->returnKeyType(), platform::ReturnKeyType::Done);
    EXPECT_EQ(field->tintColor(), Color::darkGray());
    EXPECT_EQ(field->font(), platform::Font::system(15));
    // type finds the field by its placeholder and types into it. The text comes back exactly as
    // typed, with no capitals or corrections added.
    ASSERT_TRUE(platform::type(placeholder, "Abc123"));
    EXPECT_EQ(field->text(), "Abc123");  // no capitals or corrections of its own
    // Only plain fields show the clear button. Secure fields display masked text instead of what
    // was typed.
    EXPECT_EQ(field->isClearButtonShown(), !secure);
    EXPECT_EQ(field->isSecureTextEntry(), secure);
    EXPECT_EQ(field->displayedText() == "Abc123", !secure);
    // The field is resigned and removed so that nothing from one pass is left on screen for the
    // next.
    field->resignFirstResponder();
    field->removeFromSuperview();
  }
}

TEST_F(ToolboxScreenTest, TextViewGrowsToItsTextAndNeverNarrows) {
  auto textView = platform::make<platform::TextView>(platform::Rect(10, 20, 200, 30));
  ToolForCoding::initWithTextView(*textView, 14, Color::black());
  EXPECT_FALSE(textView->showsVerticalScrollIndicator());
  EXPECT_TRUE(textView->isScrollEnabled());
  EXPECT_EQ(textView->traits().returnKeyType, platform::ReturnKeyType::Done);
  textView->setText("一\n二\n三\n四\n五");
  // textViewDidChange is called by hand here. It resizes only the height to fit the content and
  // leaves the origin and width alone; five lines take it past 60 points.
  ToolForCoding::textViewDidChange(*textView);
  const platform::Rect grown = textView->frame();
  EXPECT_EQ(grown.x(), 10);
  EXPECT_EQ(grown.y(), 20);
  EXPECT_EQ(grown.width(), 200);
  EXPECT_GT(grown.height(), 60);
  textView->setText("一");
  // The height shrinks again when text is removed, while the width stays 200.
  ToolForCoding::textViewDidChange(*textView);
  EXPECT_EQ(textView->frame().width(), 200);
  EXPECT_LT(textView->frame().height(), grown.height());
}

TEST_F(ToolboxScreenTest, WebViewHeightIsThePagesNumber) {
  auto webView = platform::make<platform::WebView>(platform::Rect(0, 0, 320, 200));
  // Before any page has loaded, the height is 0.
  EXPECT_FLOAT_EQ(ToolForCoding::calculationWebViewHeight(*webView), 0.0f);
  webView->loadHTMLString(
      "<html><body style=\"margin:0\"><div style=\"height:1234px\"></div></body></html>", "");
  // Laid out by its page process.
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !webView->isLoading(); }));
  // With margin 0 the result equals the div's 1234 pixels, so the helper returns the page's
  // content height.
  EXPECT_FLOAT_EQ(ToolForCoding::calculationWebViewHeight(*webView), 1234.0f);
}

TEST_F(ToolboxScreenTest, PhoneCallsAskFirstOnlyThroughAView) {
  ToolForCoding::callWithPhoneNum("4001234567", &view());
  ToolForCoding::callWithPhoneNum("4007654321", nullptr);
  const auto& calls = platform::PhoneDialer::calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].number, "4001234567");
  EXPECT_TRUE(calls[0].asked);
  EXPECT_EQ(calls[1].number, "4007654321");
  EXPECT_FALSE(calls[1].asked);
  EXPECT_EQ(platform::Application::shared().openedURLs().back(), "tel://4007654321");
}

// Builds a test image measured in points at the given scale: the left half red and the right half
// blue, so one sample from each half tells them apart.
platform::ImagePtr twoColourImage(double width, double height, double scale) {
  platform::BitmapContext context({width, height}, scale);
  context.fillRect(platform::Rect(0, 0, width / 2, height), Color::rgb(255, 0, 0));
  context.fillRect(platform::Rect(width / 2, 0, width / 2, height), Color::rgb(0, 0, 255));
  return context.makeImage();
}

TEST(ToolboxImageTest, SolidImageOfTheSizeAtScaleOne) {
  // The solid image is made at scale 1, so 4×3 points give 4×3 pixels. A zero side gives no image
  // at all.
  auto image = ToolForCoding::imageWithColor(Color::rgb(53, 58, 64), {4, 3});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->scale(), 1);
  EXPECT_EQ(image->pixels().width, 4);
  EXPECT_EQ(image->pixels().height, 3);
  EXPECT_EQ(image->pixels().colorAt(3, 2), Color::rgb(53, 58, 64));
  EXPECT_FALSE(ToolForCoding::imageWithColor(Color::black(), {0, 10}));
}

TEST(ToolboxImageTest, GreyImageIsGreyOfWholePointsAndKeepsTheAlpha) {
  // The source is 4.5×2.5 points at scale 2. The grey copy keeps only whole points, 4×2, and an
  // image less than one point wide gives none.
  auto source = twoColourImage(4.5, 2.5, 2);
  auto grey = ToolForCoding::getGrayImage(*source);
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->size().width, 4);
  EXPECT_EQ(grey->size().height, 2);
  const Color left = grey->pixels().colorAt(0, 0);
  const Color right = grey->pixels().colorAt(3, 1);
  EXPECT_EQ(left.a, 1);
  EXPECT_EQ(left.r, left.g);
  EXPECT_EQ(left.g, left.b);
  EXPECT_GT(left.r, right.r);  // red is lighter than blue in grey
  EXPECT_FALSE(ToolForCoding::getGrayImage(*twoColourImage(0.5, 10, 2)));

  // A frame with a clear corner and a half-clear band: both stay as clear as they were.
  platform::BitmapContext framed({4, 4}, 1);
  framed.fillRect(platform::Rect(1, 0, 3, 4), Color::rgb(255, 255, 255));
  framed.fillRect(platform::Rect(0, 1, 1, 3), Color::rgb(255, 255, 255).withAlpha(0.5));
  auto frame = ToolForCoding::getGrayImage(*framed.makeImage());
  ASSERT_TRUE(frame);
  // The top byte of the packed pixel must be zero, meaning the untouched corner stayed clear.
  EXPECT_EQ(frame->pixels().pixel(0, 0) >> 24, 0u) << "a clear corner, not a black one";
  const Color band = frame->pixels().colorAt(0, 2);
  // The half-clear white band keeps its alpha of 0.5 and stays white instead of being darkened by
  // its own transparency.
  EXPECT_NEAR(band.a, 0.5, 0.01);
  EXPECT_NEAR(band.r, 1, 0.02) << "white under the half-clear band stays white";
  EXPECT_EQ(frame->pixels().colorAt(2, 2), Color::rgb(255, 255, 255));
}

TEST(ToolboxImageTest, ScaledImageFillsTheSizeAtScaleOne) {
  // A 10×10-point image at scale 2 is stretched to 6×4 at scale 1, with red still on the left and
  // blue on the right.
  auto scaled = ToolForCoding::imageWithImage(*twoColourImage(10, 10, 2), {6, 4});
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->scale(), 1);
  EXPECT_EQ(scaled->pixels().width, 6);
  EXPECT_EQ(scaled->pixels().height, 4);
  EXPECT_EQ(scaled->pixels().colorAt(0, 0), Color::rgb(255, 0, 0));
  EXPECT_EQ(scaled->pixels().colorAt(5, 3), Color::rgb(0, 0, 255));
}

class ToolboxSaveImageTest : public testsupport::SandboxTest {};

TEST_F(ToolboxSaveImageTest, PngOnlyForALowerCasePngExtension) {
  auto image = ToolForCoding::imageWithColor(Color::rgb(10, 20, 30), {8, 8});
  struct Case {
    std::string file;
    bool png;
  };
  for (const Case& row : {Case{"head.png", true}, Case{"head.PNG", false}, Case{"head.jpg", false},
                          Case{"head", false}}) {
    SCOPED_TRACE(row.file);
    // Each path is built under base 0 in the shots folder, and the same path is used to read the
    // file back.
    const std::string path = ToolForCoding::createFileBasePathNum(0, "shots", row.file);
    ASSERT_TRUE(ToolForCoding::saveImage(*image, path));
    const auto data = ToolForCoding::readFileDataFromPath(path).value();
    // Only the literal lower-case .png extension gives PNG data. Any other extension, or none,
    // gives JPEG, judged by the file's leading bytes.
    EXPECT_EQ(platform::ImageCodec::looksLikePng(data), row.png);
    EXPECT_EQ(platform::ImageCodec::looksLikeJpeg(data), !row.png);
  }
  // Nothing to write: no file, and false.
  const std::string empty = ToolForCoding::createFileBasePathNum(0, "shots", "none.png");
  // An empty image writes nothing: saveImage returns false and no file exists at the path.
  EXPECT_FALSE(ToolForCoding::saveImage(*platform::Image::emptyNamed("none"), empty));
  EXPECT_FALSE(ToolForCoding::checkFileWithPath(empty));
  // No folder: false.
  EXPECT_FALSE(ToolForCoding::saveImage(
      *image, ToolForCoding::selectFileBasePathNum(0) + "/missing/folder/a.png"));
}

}  // namespace
