/*
 * Runs a camera scan for the PC client's login code and sends the code's key to the service.
 * viewWillAppear starts the scan-line timer and a capture session limited to the box, and
 * viewWillDisappear tears both down and turns the torch off. The first QR code seen stops the
 * session. A code on a configured host goes to QRCodeLoginWithKey; anything else shows a toast and
 * then rescans. Each login reply ends in a toast, an analytics event and a rescan.
 */
#include "account/qr/QRCodeVC.h"

#include <algorithm>
#include <cctype>

#include "account/qr/QRCodeSettings.h"
#include "app/kit/Analytics.h"
#include "app/kit/Notifications.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/net/Url.h"
#include "platform/services/camera/BarcodeReader.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureDeviceInput.h"
#include "platform/services/camera/CaptureSession.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "shared/Config.h"

namespace varsk {

namespace {

constexpr const char* kTitle = "扫码登录";
constexpr const char* kHintText = "将取景框对准二维码，即可自动扫描";
constexpr const char* kBackPicture = "back.png";
constexpr const char* kBoxPicture = "boxImg.png";
constexpr const char* kLinePicture = "scan_net.png";
constexpr const char* kTorchOffPicture = "flash_off_s.png";
constexpr const char* kTorchOnPicture = "flash_on_s.png";
constexpr const char* kBeepSound = "scan.wav";

constexpr const char* kSuccessEvent = "dravQRCode";
constexpr const char* kSuccessLabel = "扫码登录成功";
constexpr const char* kFailEvent = "dravQRCodeFail";
constexpr const char* kFailLabel = "扫码登录失败";

// The scan line's top runs from -200 to 45 in 5-point steps, then starts again.
constexpr int kLastLineStop = 249;
constexpr double kBarHeight = 60;
constexpr double kBarsAbove = 64;
constexpr double kTorchSide = 40;

// Bytes go through unsigned char so that values above 127 are valid arguments to tolower.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isMakerHost(const std::string& host) {
  // The setting is read on each call. Each entry is trimmed and lowered, then compared exactly
  // with the host; an empty entry, such as the middle one in 'a,,b', matches nothing.
  for (const auto& entry : platform::split(Config::shared().string(kQRCodeLoginHosts), ",")) {
    std::string allowed = lower(platform::trim(entry));
    if (!allowed.empty() && allowed == host) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> QRCodeVC::loginKeyFromCode(const std::string& text) {
  if (!platform::contains(text, kKeyMarker)) return std::nullopt;
  // A code of anyone else must not approve a login: only the maker's own addresses count.
  auto url = platform::parseUrl(text);
  if (!url || (url->scheme != "http" && url->scheme != "https") || !isMakerHost(url->host))
    return std::nullopt;
  return platform::split(text, kKeyMarker).at(1);
}

void QRCodeVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName(kBackPicture);
  const auto& root = view();
  root->setBackgroundColor(platform::Color::whiteColor());
  const double width = root->bounds().width();

  auto hint = platform::make<platform::Label>(platform::Rect(0, 40, width, 60));
  hint->setText(kHintText);
  hint->setTextColor(platform::Color::whiteColor());
  hint->setFont(platform::Font::system(15));
  hint->setTextAlignment(platform::TextAlignment::Center);
  hint->setBackgroundColor(platform::Color::clear());
  root->addSubview(hint);

  auto box = platform::make<platform::ImageView>(
      platform::Rect((width - kBoxSide) / 2, kBoxTop, kBoxSide, kBoxSide));
  box->setImage(platform::Image::named(kBoxPicture));
  box->setBackgroundColor(platform::Color::clear());
  box->setClipsToBounds(true);
  root->addSubview(box);

  // The line image starts one box height above the box, where the box's clipping hides it;
  // scanWithAnimation moves it down.
  lineImgView_ =
      platform::make<platform::ImageView>(platform::Rect(0, -kBoxSide, kBoxSide, kBoxSide));
  lineImgView_->setImage(platform::Image::named(kLinePicture));
  box->addSubview(lineImgView_);

  const double screenHeight = platform::Device::screenHeight();
  // The bar's top is the screen height less its own 60 and the 64 of kBarsAbove; on a 568-point
  // screen it starts at 444.
  auto bar = platform::make<platform::View>(
      platform::Rect(0, screenHeight - kBarHeight - kBarsAbove, width, kBarHeight));
  bar->setBackgroundColor(platform::Color::black().withAlpha(0.6));
  root->addSubview(bar);

  torchButton_ = platform::make<platform::Button>(
      platform::Rect((width - kTorchSide) / 2, 10, kTorchSide, kTorchSide));
  torchButton_->setBackgroundColor(platform::Color::clear());
  torchButton_->setBackgroundImage(platform::Image::named(kTorchOffPicture));
  torchButton_->addTarget(
      platform::kControlEventTouchUpInside,
      platform::weakCall(sharedAs<QRCodeVC>(), &QRCodeVC::openTorchButtonTouched));
  bar->addSubview(torchButton_);
}

void QRCodeVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // Each appearance puts the line back at y -200 and starts a repeating 0.03 s timer; assigning
  // timer_ replaces any earlier timer.
  num_ = 0;
  lineImgView_->setHidden(false);
  timer_ = platform::ScopedTimer::scheduled(
      kScanInterval, true, platform::weakCall(sharedAs<QRCodeVC>(), &QRCodeVC::scanWithAnimation));
  startScanner();
}

void QRCodeVC::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  stopScanner();
}

void QRCodeVC::startScanner() {
  std::string error;
  auto input =
      platform::CaptureDeviceInput::make(platform::CaptureDevice::defaultVideoDevice(), &error);
  // Without a camera input no session is made, so session_ stays empty, and metadata callbacks and
  // rescans then do nothing.
  if (!input) {
    ToolForCoding::addAlert("提示", kCameraDeniedText, "知道了");
    return;
  }
  session_ = platform::CaptureSession::make();
  session_->setSessionPreset(platform::kCaptureSessionPresetHigh);
  if (session_->canAddInput(input)) session_->addInput(input);
  output_ = platform::CaptureMetadataOutput::make();
  if (session_->canAddOutput(output_)) session_->addOutput(output_);
  output_->setDelegate(sharedAs<QRCodeVC>());
  output_->setMetadataObjectTypes({platform::kMetadataObjectTypeQRCode});

  const platform::Rect bounds = view()->bounds();
  preview_ = platform::CameraPreviewLayer::make(session_);
  preview_->setVideoGravity(platform::VideoGravity::ResizeAspectFill);
  preview_->setPreviewFrame(bounds);
  // Inserted at index 0, beneath the hint, box and bar already in the view.
  view()->layer().insertSublayer(preview_, 0);

  // The output's x runs along the view's height and its y along its width; single precision,
  // as the box's own arithmetic is.
  const float h = static_cast<float>(bounds.height());
  const float w = static_cast<float>(bounds.width());
  const float side = static_cast<float>(kBoxSide);
  const float top = static_cast<float>(kBoxTop);
  // On a 320 × 568 view, the box maps to x 100/568 ≈ 0.176, y 60/320 = 0.1875, width 200/568 ≈
  // 0.352 and height 200/320 = 0.625.
  output_->setRectOfInterest(platform::Rect(top / h, ((w - side) * 0.5f) / w, side / h, side / w));
  session_->startRunning();
}

void QRCodeVC::stopScanner() {
  // The torch goes off before the session is released, and the beep sound is disposed so it is not
  // held between appearances.
  openLight(false);
  timer_.reset();
  lineImgView_->setHidden(true);
  if (session_) session_->stopRunning();
  session_.reset();
  output_.reset();
  if (preview_) preview_->removeFromSuperlayer();
  preview_.reset();
  if (beep_) platform::SystemSounds::disposeSystemSound(*beep_);
  beep_.reset();
}

void QRCodeVC::reScanQRCode() {
  lineImgView_->setHidden(false);
  // After stopScanner, session_ is empty, so a rescan arriving once the page has disappeared only
  // unhides the line.
  if (session_) session_->startRunning();
}

void QRCodeVC::scanWithAnimation() {
  // With a 5-point step and a stop of 249, num_ counts from 0 to 49. At 49 the test sees 250 > 249
  // and goes back to 0, moving the line from y 45 to y -200.
  if (num_ * kScanStep + kScanStep > kLastLineStop)
    num_ = 0;
  else
    ++num_;
  platform::Rect frame = lineImgView_->frame();
  frame.origin.y = num_ * kScanStep - kBoxSide;
  lineImgView_->setFrame(frame);
}

void QRCodeVC::captureOutputDidOutputMetadataObjects(
    platform::CaptureMetadataOutput&, const std::vector<platform::MetadataObject>& objects) {
  // One code at a time: what the camera saw before the session stopped waits for the next scan.
  if (!session_ || !session_->isRunning()) return;
  // Hiding the line and stopping the session come before any network work, so no second code is
  // handled until reScanQRCode runs.
  lineImgView_->setHidden(true);
  session_->stopRunning();
  std::string text;
  // Only the first QR object is used and beeps. When there is none, text stays empty,
  // loginKeyFromCode rejects it, and the foreign-code toast leads to a rescan.
  for (const auto& object : objects) {
    if (object.type != platform::kMetadataObjectTypeQRCode) continue;
    text = object.stringValue;
    playBeep();
    break;
  }
  if (auto key = loginKeyFromCode(text)) {
    QRCodeLoginWithKey(*key);
    return;
  }
  ToolForCoding::showHUD(kForeignCodeText, *view(),
                         platform::weakCall(sharedAs<QRCodeVC>(), &QRCodeVC::reScanQRCode));
}

// The previous sound is disposed before a new one is created, so beep_ holds at most one; the
// vibration plays even when the sound file cannot be loaded.
void QRCodeVC::playBeep() {
  if (beep_) platform::SystemSounds::disposeSystemSound(*beep_);
  beep_ = platform::SystemSounds::createSystemSound(platform::Sandbox::resource(kBeepSound));
  if (beep_) platform::SystemSounds::play(*beep_);
  platform::SystemSounds::play(platform::kSystemSoundVibrate);
}

bool QRCodeVC::isLightOpened() const {
  auto device = platform::CaptureDevice::defaultVideoDevice();
  // Reads the device's actual torch mode instead of a stored flag, so the result is false without
  // a camera or a torch.
  return device && device->hasTorch() && device->torchMode() == platform::TorchMode::On;
}

void QRCodeVC::openLight(bool open) {
  auto device = platform::CaptureDevice::defaultVideoDevice();
  if (!device || !device->hasTorch()) return;
  using platform::FlashMode;
  using platform::TorchMode;
  if (open) {
    if (device->torchMode() == TorchMode::On && device->flashMode() == FlashMode::On) return;
    // A failed lock returns before any change, and unlockForConfiguration is then not called.
    if (!device->lockForConfiguration()) return;
    device->setTorchMode(TorchMode::On);
    device->setFlashMode(FlashMode::On);
  } else {
    if (device->torchMode() == TorchMode::Off && device->flashMode() == FlashMode::Off) return;
    if (!device->lockForConfiguration()) return;
    device->setTorchMode(TorchMode::Off);
    device->setFlashMode(FlashMode::Off);
  }
  device->unlockForConfiguration();
}

void QRCodeVC::openTorchButtonTouched(platform::Control&) {
  // The button shows the state the light is switched to: the on image when the light was off.
  const bool wasOn = isLightOpened();
  torchButton_->setBackgroundImage(
      platform::Image::named(wasOn ? kTorchOffPicture : kTorchOnPicture));
  openLight(!wasOn);
}

void QRCodeVC::QRCodeLoginWithKey(const std::string& key) {
  // The spinner is held weakly in loginHud_ and strongly by both callbacks, so a forced logout can
  // hide it while the request is still pending.
  auto hud = platform::ProgressHUD::forView(*view());
  ToolForCoding::showHUDAndHUD(kLoggingInText, *view(), hud);
  loginHud_ = hud;
  auto self = sharedAs<QRCodeVC>();
  // The observer lives only while the request runs: each reply resets it, and so does
  // loginOutWhileLoggingIn.
  loginOutObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      notifications::kLoginOutFirst, platform::weakCall(self, &QRCodeVC::loginOutWhileLoggingIn));
  std::weak_ptr<QRCodeVC> weak = self;
  AFNetWorkTool::sharedClient().QRCodeLoginWithKey(
      key,
      [hud, weak](const platform::Json&, bool ok) {
        hud->hide(true);
        // The analytics event waits for the end of the toast; when the page is gone there is no
        // toast, and the event is sent at once.
        const char* eventId = ok ? kSuccessEvent : kFailEvent;
        const char* label = ok ? kSuccessLabel : kFailLabel;
        auto afterToast = [weak, eventId, label] {
          trackEvent(eventId, label);
          if (auto page = weak.lock()) page->reScanQRCode();
        };
        auto page = weak.lock();
        if (!page) {
          afterToast();
          return;
        }
        page->loginOutObserver_.reset();
        ToolForCoding::showHUD(ok ? kLoggedInText : kExpiredText, *page->view(), afterToast);
      },
      [hud, weak](const std::string&) {
        // On a failed request the event is sent before the toast, and it is sent even when the
        // page is gone.
        trackEvent(kFailEvent, kFailLabel);
        hud->hide(true);
        auto page = weak.lock();
        if (!page) return;
        page->loginOutObserver_.reset();
        ToolForCoding::showHUD(kRequestFailedText, *page->view(),
                               platform::weakCall(page, &QRCodeVC::reScanQRCode));
      },
      false);
}

void QRCodeVC::loginOutWhileLoggingIn() {
  // The spinner may already be gone, hence the weak lock; dropping the observer means this runs at
  // most once per login.
  if (auto hud = loginHud_.lock()) hud->hide(true);
  loginOutObserver_.reset();
}

}  // namespace varsk
