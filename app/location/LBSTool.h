#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services/location/GeoSearch.h"
#include "platform/services/location/LocationManager.h"

namespace varsk {

class LBSToolDelegate {
 public:
  virtual ~LBSToolDelegate() = default;
  // One report of the locator: a result code (LBSTool::kCode...) and its text.
  virtual void locationResult(int code, const std::string& msg) = 0;
};

// The application's one locator: the device's position, the city of a coordinate, the
// coordinate of a city and address, and the distance between two coordinate texts. Every
// result goes to the one delegate set last, whichever page started the request. Coordinate
// texts are "latitude,longitude", each with six decimals. Main loop only.
class LBSTool : public platform::LocationManagerDelegate,
                public platform::GeoSearchDelegate,
                public std::enable_shared_from_this<LBSTool> {
 public:
  static constexpr int kCodeRefused = 0;
  static constexpr int kCodeLocated = 1;
  static constexpr int kCodeLocateFailed = 2;
  static constexpr int kCodeCity = 3;
  static constexpr int kCodeCityFailed = 4;
  static constexpr int kCodeCoordinate = 5;
  static constexpr int kCodeCoordinateFailed = 6;
  static constexpr int kCodePosition = 7;

  static constexpr const char* kRefusedText = "定位服务暂不可用";
  static constexpr const char* kLocatedText = "定位成功";
  static constexpr const char* kLocateFailedText = "定位失败";
  static constexpr const char* kCityFailedText = "获取地址失败";
  static constexpr const char* kCoordinateFailedText = "获取坐标失败";

  static LBSTool& instance();

  std::shared_ptr<LBSToolDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LBSToolDelegate> delegate) { delegate_ = std::move(delegate); }

  // One start gives one fix (codes 1 and 7, then the fix's city: 3 or 4) or one failure (2).
  void startLocationAction();
  void stopLocationAction();
  // Codes 5 or 6; 0 when the service refuses the request.
  void startGeocoderWithCity(const std::string& city, const std::string& address);
  // Codes 3 or 4; 0 when the service refuses the request.
  void startReverseGeocoderWithLat(double lat, double lon);
  // The request started last answers nobody.
  void stopGeocoderAction();
  // Metres between two coordinate texts as codes 5 and 7 give them.
  double compareLocation(const std::string& first, const std::string& second) const;

  static std::string coordinateText(const platform::Coordinate& coordinate);

  const std::shared_ptr<platform::LocationManager>& locService() const { return locService_; }
  const std::shared_ptr<platform::GeoSearch>& searcher() const { return searcher_; }

  void locationManagerDidUpdateLocations(platform::LocationManager& manager,
                                         const std::vector<platform::Location>& locations) override;
  void locationManagerDidFail(platform::LocationManager& manager,
                              const platform::LocationError& error) override;
  void onGetGeoCodeResult(platform::GeoSearch& search, const platform::GeoCodeResult& result,
                          int error) override;
  void onGetReverseGeoCodeResult(platform::GeoSearch& search,
                                 const platform::ReverseGeoCodeResult& result, int error) override;

 private:
  void report(int code, const std::string& msg);
  // A new request object in `searcher`; the one before keeps answering until it has answered.
  platform::GeoSearch& newSearcher();

  std::weak_ptr<LBSToolDelegate> delegate_;
  std::shared_ptr<platform::LocationManager> locService_;
  std::shared_ptr<platform::GeoSearch> searcher_;
};

}  // namespace varsk
