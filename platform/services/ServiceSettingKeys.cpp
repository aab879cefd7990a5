#include <algorithm>
#include <map>

#include "platform/services/ServiceSettings.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureDeviceInput.h"
#include "platform/services/location/Coordinate.h"
#include "platform/services/location/GeoSearch.h"
#include "platform/services/location/LocationManager.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/share/ShareRequest.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/services/sound/PhoneDialer.h"

namespace platform {

namespace {

// Every key the stand-ins read, with the answer each gives while the key is not set.
const std::map<std::string, nlohmann::json>& defaults() {
  static const std::map<std::string, nlohmann::json> all = {
      {PhoneDialer::kConfirmsSetting, true},
      {ShareSheet::kInstalledSetting,
       {kShareWeChatSession, kShareWeChatTimeline, kShareQQ, kShareQzone}},
      {ShareSheet::kOutcomeSetting, "success"},
      {LocationManager::kModeSetting, "fix"},
      {LocationManager::kLatitudeSetting, LocationManager::kDefaultPosition.latitude},
      {LocationManager::kLongitudeSetting, LocationManager::kDefaultPosition.longitude},
      {LocationManager::kAccuracySetting, 10},
      {LocationManager::kErrorCodeSetting, kLocationErrorDenied},
      {LocationManager::kDelaySetting, 0},
      {GeoSearch::kAvailableSetting, true},
      {GeoSearch::kForwardDelaySetting, 0},
      {GeoSearch::kReverseDelaySetting, 0},
      {GeoSearch::kForwardErrorSetting, kGeoSearchNoError},
      {GeoSearch::kReverseErrorSetting, kGeoSearchNoError},
      // No places of its own: the geocoder knows the built-in ones.
      {GeoSearch::kPlacesSetting, nullptr},
      {PaymentApp::kResultStatusSetting, "9000"},
      {PaymentApp::kMemoSetting, ""},
      {PaymentApp::kResultSetting, ""},
      {PaymentApp::kReturnRoadSetting, "callback"},
      {PaymentApp::kAutoAnswerSetting, true},
      {PaymentApp::kAnswerDelaySetting, 0},
      {RemoteNotifications::kAllowedSetting, true},
      {RemoteNotifications::kRegistrationErrorSetting, ""},
      {FirstPushService::kAliasSucceedsSetting, true},
      {CaptureDevice::kPresentSetting, true},
      {CaptureDevice::kHasTorchSetting, true},
      {CaptureDevice::kLockFailsSetting, false},
      {CaptureDeviceInput::kPermittedSetting, true},
      // Read by the screens' picture picker (ImagePickerController::kPictureSetting), which
      // lives above the services; empty: the picker has no picture to hand over.
      {"picker.picture", ""},
  };
  return all;
}

}  // namespace

const std::vector<std::string>& ServiceSettings::knownKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const auto& [key, value] : defaults()) all.push_back(key);
    return all;
  }();
  return keys;
}

nlohmann::json ServiceSettings::defaultValue(const std::string& key) {
  auto it = defaults().find(key);
  return it == defaults().end() ? nlohmann::json() : it->second;
}

nlohmann::json ServiceSettings::valueInForce(const std::string& key) const {
  auto set = value(key);
  return set.is_null() ? defaultValue(key) : set;
}

bool ServiceSettings::isKnown(const std::string& key) {
  const auto& keys = knownKeys();
  return std::binary_search(keys.begin(), keys.end(), key);
}

}  // namespace platform
