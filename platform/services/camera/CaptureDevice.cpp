#include "platform/services/camera/CaptureDevice.h"

#include <stdexcept>

#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

namespace {
const char* name(TorchMode mode) {
  return mode == TorchMode::On ? "on" : mode == TorchMode::Auto ? "auto" : "off";
}
const char* name(FlashMode mode) {
  return mode == FlashMode::On ? "on" : mode == FlashMode::Auto ? "auto" : "off";
}

const std::shared_ptr<CaptureDevice>& theDevice() {
  static auto device = std::make_shared<CaptureDevice>();
  return device;
}
}  // namespace

std::shared_ptr<CaptureDevice> CaptureDevice::defaultVideoDevice() {
  if (!ServiceSettings::shared().flag(kPresentSetting, true)) return nullptr;
  return theDevice();
}

void CaptureDevice::resetDefaultVideoDevice() { *theDevice() = CaptureDevice(); }

bool CaptureDevice::hasTorch() const {
  return ServiceSettings::shared().flag(kHasTorchSetting, true);
}

bool CaptureDevice::lockForConfiguration(std::string* error) {
  if (ServiceSettings::shared().flag(kLockFailsSetting, false)) {
    if (error) *error = "The camera is in use by another application.";
    return false;
  }
  locked_ = true;
  return true;
}

void CaptureDevice::unlockForConfiguration() { locked_ = false; }

void CaptureDevice::setTorchMode(TorchMode mode) {
  if (!locked_) throw std::logic_error("setTorchMode without lockForConfiguration");
  if (!hasTorch()) throw std::logic_error("setTorchMode on a device without a torch");
  torch_ = mode;
  ServiceRecorder::shared().record(kService, "setTorchMode", {{"mode", name(mode)}});
}

void CaptureDevice::setFlashMode(FlashMode mode) {
  if (!locked_) throw std::logic_error("setFlashMode without lockForConfiguration");
  if (!hasFlash()) throw std::logic_error("setFlashMode on a device without a flash");
  flash_ = mode;
  ServiceRecorder::shared().record(kService, "setFlashMode", {{"mode", name(mode)}});
}

}  // namespace platform
