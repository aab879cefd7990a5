#include <algorithm>

#include "platform/services/ServiceSettings.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureDeviceInput.h"
#include "platform/services/location/GeoSearch.h"
#include "platform/services/location/LocationManager.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/services/sound/PhoneDialer.h"

namespace platform {

const std::vector<std::string>& ServiceSettings::knownKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all = {
        PhoneDialer::kConfirmsSetting,
        ShareSheet::kInstalledSetting,
        ShareSheet::kOutcomeSetting,
        LocationManager::kModeSetting,
        LocationManager::kLatitudeSetting,
        LocationManager::kLongitudeSetting,
        LocationManager::kAccuracySetting,
        LocationManager::kErrorCodeSetting,
        LocationManager::kDelaySetting,
        GeoSearch::kAvailableSetting,
        GeoSearch::kForwardDelaySetting,
        GeoSearch::kReverseDelaySetting,
        GeoSearch::kForwardErrorSetting,
        GeoSearch::kReverseErrorSetting,
        GeoSearch::kPlacesSetting,
        PaymentApp::kResultStatusSetting,
        PaymentApp::kMemoSetting,
        PaymentApp::kResultSetting,
        PaymentApp::kReturnRoadSetting,
        PaymentApp::kAutoAnswerSetting,
        PaymentApp::kAnswerDelaySetting,
        RemoteNotifications::kAllowedSetting,
        RemoteNotifications::kRegistrationErrorSetting,
        FirstPushService::kAliasSucceedsSetting,
        CaptureDevice::kPresentSetting,
        CaptureDevice::kHasTorchSetting,
        CaptureDevice::kLockFailsSetting,
        CaptureDeviceInput::kPermittedSetting,
        // Read by the screens' picture picker (ImagePickerController::kPictureSetting), which
        // lives above the services.
        "picker.picture",
    };
    std::sort(all.begin(), all.end());
    return all;
  }();
  return keys;
}

bool ServiceSettings::isKnown(const std::string& key) {
  const auto& keys = knownKeys();
  return std::binary_search(keys.begin(), keys.end(), key);
}

}  // namespace platform
