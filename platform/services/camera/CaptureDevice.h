#pragma once

#include <memory>
#include <string>

namespace platform {

enum class TorchMode { Off, On, Auto };
enum class FlashMode { Off, On, Auto };

// The phone's back camera, with its torch. There is one; its torch state lasts as long as the
// process. Changing the torch needs the device locked for configuration, as on a phone.
//
// Settings: "camera.present" (bool, default true); "camera.hasTorch" (bool, default true);
// "camera.lockFails" (bool, default false) the device refuses to be locked.
class CaptureDevice {
 public:
  static constexpr const char* kService = "camera";
  static constexpr const char* kPresentSetting = "camera.present";
  static constexpr const char* kHasTorchSetting = "camera.hasTorch";
  static constexpr const char* kLockFailsSetting = "camera.lockFails";

  // Nothing when the phone has no camera.
  static std::shared_ptr<CaptureDevice> defaultVideoDevice();
  // The camera as a fresh process finds it: torch and flash off, not locked.
  static void resetDefaultVideoDevice();

  bool hasTorch() const;
  bool hasFlash() const { return hasTorch(); }
  TorchMode torchMode() const { return torch_; }
  FlashMode flashMode() const { return flash_; }
  bool isTorchOn() const { return torch_ == TorchMode::On; }

  // False, with the reason in `error` when given, when the device cannot be locked.
  bool lockForConfiguration(std::string* error = nullptr);
  void unlockForConfiguration();
  // Throw std::logic_error when the device is not locked or has no torch: programming errors.
  void setTorchMode(TorchMode mode);
  void setFlashMode(FlashMode mode);

 private:
  TorchMode torch_ = TorchMode::Off;
  FlashMode flash_ = FlashMode::Off;
  bool locked_ = false;
};

}  // namespace platform
