#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Subscription.h"
#include "platform/foundation/Timer.h"
#include "platform/services/camera/CaptureMetadataOutput.h"
#include "platform/services/sound/SystemSounds.h"
#include "platform/ui/Button.h"
#include "platform/ui/CameraPreviewLayer.h"
#include "platform/ui/ImageView.h"

namespace platform {
class CaptureSession;
class Control;
class ProgressHUD;
}  // namespace platform

namespace varsk {

// The page on which a logged-in player confirms a login of the PC game client: the camera reads
// the client's QR code inside the box, and the key the code carries goes to the service with
// the player's session. It scans again after every outcome's toast.
class QRCodeVC : public BaseNavigationViewController,
                 public platform::CaptureMetadataOutputDelegate {
 public:
  static constexpr double kBoxSide = 200;
  static constexpr double kBoxTop = 100;
  static constexpr double kScanInterval = 0.03;
  static constexpr int kScanStep = 5;
  static constexpr const char* kKeyMarker = "&key=";
  static constexpr const char* kForeignCodeText = "请扫描Tolven平台二维码";
  static constexpr const char* kLoggingInText = "正在登录...";
  static constexpr const char* kLoggedInText = "登录成功！";
  static constexpr const char* kExpiredText = "二维码过期";
  static constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";
  static constexpr const char* kCameraDeniedText = "设置->隐私->打开相机权限";

  // The key a scanned text carries for a PC login: the part between the first "&key=" and the
  // next one (or the end). Nothing for a text without "&key=", or one that is not an http or
  // https address on one of the maker's hosts (kQRCodeLoginHosts).
  static std::optional<std::string> loginKeyFromCode(const std::string& text);

  int num() const { return num_; }
  const std::shared_ptr<platform::ImageView>& lineImgView() const { return lineImgView_; }
  const std::shared_ptr<platform::CaptureSession>& session() const { return session_; }
  const std::shared_ptr<platform::CameraPreviewLayer>& preview() const { return preview_; }
  const std::shared_ptr<platform::CaptureMetadataOutput>& output() const { return output_; }
  const std::shared_ptr<platform::Button>& torchButton() const { return torchButton_; }
  bool isScanLineRunning() const { return timer_.isValid(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void startScanner();
  void stopScanner();
  void reScanQRCode();
  void scanWithAnimation();
  void captureOutputDidOutputMetadataObjects(
      platform::CaptureMetadataOutput& output,
      const std::vector<platform::MetadataObject>& objects) override;
  void playBeep();
  bool isLightOpened() const;
  void openLight(bool open);
  void openTorchButtonTouched(platform::Control& sender);
  void QRCodeLoginWithKey(const std::string& key);

 private:
  // A forced logout ends the login without a reply: the spinner goes, scanning stays stopped.
  void loginOutWhileLoggingIn();

  int num_ = 0;
  platform::ScopedTimer timer_;
  std::shared_ptr<platform::ImageView> lineImgView_;
  std::shared_ptr<platform::CaptureSession> session_;
  std::shared_ptr<platform::CameraPreviewLayer> preview_;
  std::shared_ptr<platform::CaptureMetadataOutput> output_;
  std::shared_ptr<platform::Button> torchButton_;
  std::optional<platform::SystemSoundID> beep_;
  std::weak_ptr<platform::ProgressHUD> loginHud_;
  platform::Subscription loginOutObserver_;
};

}  // namespace varsk
