/*
 * Wraps the platform location manager and geo search in one shared object whose results go to a
 * weakly held delegate as code and text pairs. A location start makes a new manager, and its first
 * update or failure stops it. A fix reports codes 1 and 7, then starts a reverse geocode of that
 * same fix. Geocode and reverse geocode each make a new GeoSearch in searcher_, and each answer
 * clears that searcher's delegate before reporting. Coordinates travel as text written by
 * coordinateText and read back by readCoordinate.
 */
#include "app/location/LBSTool.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Text.h"
#include "platform/services/location/Geodesy.h"

namespace varsk {

namespace {

constexpr double kDistanceFilter = 10;

// A coordinate text read as the service's texts are read: each part as a single-precision
// number, whatever follows the digits ignored; a missing part counts as 0.
platform::Coordinate readCoordinate(const std::string& text) {
  const auto parts = platform::split(text, ",");
  auto part = [&parts](std::size_t i) {
    // strtof gives 0 for a part with no number; e.g. "31.5" alone reads as 31.5,0.
    return i < parts.size() ? static_cast<double>(std::strtof(parts[i].c_str(), nullptr)) : 0.0;
  };
  return {part(0), part(1)};
}

}  // namespace

// Owned by a shared_ptr because the manager and searcher are handed weak_from_this, which would be
// empty for an object no shared_ptr owns.
LBSTool& LBSTool::instance() {
  // Made once even when first asked for from two threads.
  static const std::shared_ptr<LBSTool> shared = std::make_shared<LBSTool>();
  return *shared;
}

std::string LBSTool::coordinateText(const platform::Coordinate& coordinate) {
  char text[96];
  // e.g. {31.23, 121.47} gives "31.230000,121.470000".
  std::snprintf(text, sizeof text, "%f,%f", coordinate.latitude, coordinate.longitude);
  return text;
}

void LBSTool::report(int code, const std::string& msg) {
  if (auto d = delegate_.lock()) d->locationResult(code, msg);
}

void LBSTool::startLocationAction() {
  locService_ = platform::LocationManager::make();
  locService_->setDelegate(weak_from_this());
  locService_->setDistanceFilter(kDistanceFilter);
  locService_->setDesiredAccuracy(platform::kLocationAccuracyNearestTenMeters);
  locService_->startUpdatingLocation();
}

void LBSTool::stopLocationAction() {
  if (locService_) locService_->stopUpdatingLocation();
}

void LBSTool::locationManagerDidUpdateLocations(platform::LocationManager&,
                                                const std::vector<platform::Location>& locations) {
  // Stopped on the first update, so one start yields at most one fix; an empty list ends the
  // request without any report.
  stopLocationAction();
  if (locations.empty()) return;
  const platform::Coordinate fix = locations.back().coordinate;
  // The delegate may start a request of its own here; the city is asked for after it.
  report(kCodeLocated, kLocatedText);
  report(kCodePosition, coordinateText(fix));
  startReverseGeocoderWithLat(fix.latitude, fix.longitude);
}

void LBSTool::locationManagerDidFail(platform::LocationManager&, const platform::LocationError&) {
  stopLocationAction();
  report(kCodeLocateFailed, kLocateFailedText);
}

platform::GeoSearch& LBSTool::newSearcher() {
  searcher_ = platform::GeoSearch::make();
  searcher_->setDelegate(weak_from_this());
  return *searcher_;
}

void LBSTool::startGeocoderWithCity(const std::string& city, const std::string& address) {
  if (!newSearcher().geoCode(city, address)) report(kCodeRefused, kRefusedText);
}

void LBSTool::startReverseGeocoderWithLat(double lat, double lon) {
  if (!newSearcher().reverseGeoCode({lat, lon})) report(kCodeRefused, kRefusedText);
}

void LBSTool::stopGeocoderAction() {
  if (searcher_) searcher_->setDelegate({});
}

void LBSTool::onGetGeoCodeResult(platform::GeoSearch&, const platform::GeoCodeResult& result,
                                 int error) {
  // Cleared before reporting: a request the delegate starts from its handler gets a new searcher,
  // whose delegate clearing afterwards would silence.
  stopGeocoderAction();
  if (error != platform::kGeoSearchNoError)
    report(kCodeCoordinateFailed, kCoordinateFailedText);
  else
    report(kCodeCoordinate, coordinateText(result.location));
}

void LBSTool::onGetReverseGeoCodeResult(platform::GeoSearch&,
                                        const platform::ReverseGeoCodeResult& result, int error) {
  stopGeocoderAction();
  if (error != platform::kGeoSearchNoError)
    report(kCodeCityFailed, kCityFailedText);
  else
    report(kCodeCity, result.addressDetail.city);
}

double LBSTool::compareLocation(const std::string& first, const std::string& second) const {
  return platform::Geodesy::distance(readCoordinate(first), readCoordinate(second));
}

}  // namespace varsk
