#include "platform/services/location/Geodesy.h"

#include <limits>

#include <GeographicLib/Geodesic.hpp>

namespace platform {

double Geodesy::distance(const Coordinate& from, const Coordinate& to) {
  if (!isValidCoordinate(from) || !isValidCoordinate(to))
    return std::numeric_limits<double>::infinity();
  double metres = 0;
  GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude,
                                           metres);
  return metres;
}

}  // namespace platform
