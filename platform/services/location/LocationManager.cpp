#include "platform/services/location/LocationManager.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/location/Geodesy.h"

namespace platform {

namespace {
// Managers that are updating, so that a move of the device reaches them.
std::vector<std::weak_ptr<LocationManager>>& updatingManagers() {
  static std::vector<std::weak_ptr<LocationManager>> managers;
  return managers;
}
}  // namespace

void LocationManagerDelegate::locationManagerDidStartLocating(LocationManager&) {}
void LocationManagerDelegate::locationManagerDidStopLocating(LocationManager&) {}
void LocationManagerDelegate::locationManagerDidUpdateLocations(LocationManager&,
                                                                const std::vector<Location>&) {}
void LocationManagerDelegate::locationManagerDidFail(LocationManager&, const LocationError&) {}

std::shared_ptr<LocationManager> LocationManager::make() {
  return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() {
  auto& managers = updatingManagers();
  managers.erase(std::remove_if(managers.begin(), managers.end(),
                                [](const auto& weak) { return weak.expired(); }),
                 managers.end());
}

Coordinate LocationManager::devicePosition() {
  const auto& settings = ServiceSettings::shared();
  return {settings.number(kLatitudeSetting, kDefaultPosition.latitude),
          settings.number(kLongitudeSetting, kDefaultPosition.longitude)};
}

void LocationManager::startUpdatingLocation() {
  ServiceRecorder::shared().record(
      kService, "startUpdatingLocation",
      {{"distanceFilter", distanceFilter_}, {"desiredAccuracy", desiredAccuracy_}});
  if (updating_) return;
  updating_ = true;
  lastFix_.reset();
  std::uint64_t run = ++run_;
  updatingManagers().push_back(weak_from_this());
  std::weak_ptr<LocationManager> weak = weak_from_this();
  dispatchMain([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate()) delegate->locationManagerDidStartLocating(*self);
  });
  dispatchAfter(ServiceSettings::shared().number(kDelaySetting, 0), [weak, run] {
    if (auto self = weak.lock()) self->answer(run);
  });
}

void LocationManager::stopUpdatingLocation() {
  ServiceRecorder::shared().record(kService, "stopUpdatingLocation");
  if (!updating_) return;
  updating_ = false;
  ++run_;
  auto& managers = updatingManagers();
  managers.erase(std::remove_if(managers.begin(), managers.end(),
                                [this](const auto& weak) {
                                  auto manager = weak.lock();
                                  return !manager || manager.get() == this;
                                }),
                 managers.end());
  std::weak_ptr<LocationManager> weak = weak_from_this();
  dispatchMain([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate()) delegate->locationManagerDidStopLocating(*self);
  });
}

void LocationManager::answer(std::uint64_t run) {
  if (!updating_ || run != run_) return;
  auto mode = ServiceSettings::shared().text(kModeSetting, "fix");
  if (mode == "silent") return;
  if (mode == "failure") {
    fail(static_cast<int>(
        ServiceSettings::shared().number(kErrorCodeSetting, kLocationErrorDenied)));
    return;
  }
  const Coordinate position = devicePosition();
  // A position off the globe (or not a number) is no fix: the service knows no position.
  if (!isValidCoordinate(position)) {
    fail(kLocationErrorUnknown);
    return;
  }
  deliverFix(position);
}

void LocationManager::fail(int code) {
  LocationError error{code, "The location service could not find the device's position."};
  ServiceRecorder::shared().record(kService, "fail", {{"code", error.code}});
  if (auto delegate = this->delegate()) delegate->locationManagerDidFail(*this, error);
}

void LocationManager::deliverFix(const Coordinate& position) {
  lastFix_ = position;
  Location location{position, ServiceSettings::shared().number(kAccuracySetting, 10),
                    RunLoop::main().now()};
  ServiceRecorder::shared().record(
      kService, "fix", {{"latitude", position.latitude}, {"longitude", position.longitude}});
  if (auto delegate = this->delegate())
    delegate->locationManagerDidUpdateLocations(*this, {location});
}

void LocationManager::moveDevice(const Coordinate& position) {
  auto& settings = ServiceSettings::shared();
  settings.set(kLatitudeSetting, position.latitude);
  settings.set(kLongitudeSetting, position.longitude);
  // The device lost its position: nothing to tell a manager until it has one again.
  if (!isValidCoordinate(position)) return;
  for (const auto& weak : updatingManagers()) {
    auto manager = weak.lock();
    // A manager still waiting for its first answer will find the new position then.
    if (!manager || !manager->updating_ || !manager->lastFix_) continue;
    if (manager->distanceFilter_ > 0 &&
        Geodesy::distance(*manager->lastFix_, position) < manager->distanceFilter_)
      continue;
    std::weak_ptr<LocationManager> target = manager;
    std::uint64_t run = manager->run_;
    dispatchMain([target, run, position] {
      auto self = target.lock();
      if (self && self->updating_ && self->run_ == run) self->deliverFix(position);
    });
  }
}

}  // namespace platform
