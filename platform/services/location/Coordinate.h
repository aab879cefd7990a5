#pragma once

#include <cmath>
#include <string>

namespace platform {

// Degrees on the WGS-84 ellipsoid, the one coordinate system of the location service.
struct Coordinate {
  double latitude = 0;
  double longitude = 0;
};

// Whether a coordinate names a point: finite, latitude in [-90, 90], longitude in [-180, 180].
inline bool isValidCoordinate(const Coordinate& c) {
  return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 &&
         c.latitude <= 90 && c.longitude >= -180 && c.longitude <= 180;
}

struct Location {
  Coordinate coordinate;
  double horizontalAccuracy = 0;  // metres
  double timestamp = 0;           // platform clock
};

struct LocationError {
  int code = 0;
  std::string description;
};

// Desired accuracies, in metres.
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyNearestTenMeters = 10;
inline constexpr double kLocationAccuracyHundredMeters = 100;
inline constexpr double kLocationAccuracyKilometer = 1000;
// A distance filter that lets every movement through.
inline constexpr double kDistanceFilterNone = -1;

// The errors a location fix can fail with.
inline constexpr int kLocationErrorUnknown = 0;
inline constexpr int kLocationErrorDenied = 1;
inline constexpr int kLocationErrorNetwork = 2;

}  // namespace platform
