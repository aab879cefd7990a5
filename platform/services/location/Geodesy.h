#pragma once

#include "platform/services/location/Coordinate.h"

namespace platform {

// Distances on the WGS-84 ellipsoid (geodesics, through GeographicLib).
class Geodesy {
 public:
  // Metres along the shortest path on the ellipsoid; infinity when either end is no point
  // (isValidCoordinate), so that no distance ever passes for near.
  static double distance(const Coordinate& from, const Coordinate& to);
};

}  // namespace platform
