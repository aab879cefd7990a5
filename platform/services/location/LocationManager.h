#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/services/location/Coordinate.h"

namespace platform {

class LocationManager;

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  virtual void locationManagerDidStartLocating(LocationManager& manager);
  virtual void locationManagerDidStopLocating(LocationManager& manager);
  virtual void locationManagerDidUpdateLocations(LocationManager& manager,
                                                 const std::vector<Location>& locations);
  virtual void locationManagerDidFail(LocationManager& manager, const LocationError& error);
};

// Finds the device's position. After startUpdatingLocation the delegate gets, on the main loop,
// a fix at the device position, or a failure, as the settings say (a device position that is
// no point, see isValidCoordinate, fails); while it keeps updating, a move of the device
// farther than the distance filter brings a new fix. A manager that is let go delivers nothing
// more.
//
// Settings: "location.mode" ("fix", "failure" or "silent": no answer at all; default "fix");
// "location.latitude" and "location.longitude" (the device position, default central
// Shanghai); "location.accuracy" (metres, default 10); "location.errorCode" (default 1,
// denied); "location.delay" (seconds until the first answer, default 0).
class LocationManager : public std::enable_shared_from_this<LocationManager> {
 public:
  static constexpr const char* kService = "location";
  static constexpr const char* kModeSetting = "location.mode";
  static constexpr const char* kLatitudeSetting = "location.latitude";
  static constexpr const char* kLongitudeSetting = "location.longitude";
  static constexpr const char* kAccuracySetting = "location.accuracy";
  static constexpr const char* kErrorCodeSetting = "location.errorCode";
  static constexpr const char* kDelaySetting = "location.delay";
  static constexpr Coordinate kDefaultPosition{31.2304, 121.4737};

  static std::shared_ptr<LocationManager> make();
  ~LocationManager();

  void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDistanceFilter(double metres) { distanceFilter_ = metres; }
  double distanceFilter() const { return distanceFilter_; }
  void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
  double desiredAccuracy() const { return desiredAccuracy_; }

  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdating() const { return updating_; }

  // The device's side: where the device is now (the position settings).
  static Coordinate devicePosition();
  // Moves the device; managers that are updating hear of it when they should.
  static void moveDevice(const Coordinate& position);

 private:
  LocationManager() = default;
  void answer(std::uint64_t run);
  void deliverFix(const Coordinate& position);
  void fail(int code);

  std::weak_ptr<LocationManagerDelegate> delegate_;
  double distanceFilter_ = kDistanceFilterNone;
  double desiredAccuracy_ = kLocationAccuracyBest;
  bool updating_ = false;
  std::uint64_t run_ = 0;  // which start an answer belongs to
  std::optional<Coordinate> lastFix_;
};

}  // namespace platform
