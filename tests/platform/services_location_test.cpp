/*
 * Tests the simulated location services: Geodesy distances, the Gazetteer built from the bundled
 * city list, LocationManager updates driven by ServiceSettings and moveDevice, and GeoSearch
 * forward and reverse geocoding. LocationListener is the delegate for both services and flattens
 * each callback into one log string, so whole sequences can be compared. Delegate calls arrive
 * only when the main run loop is drained or advanced. The last tests check how long a request
 * lives and whom it answers once its owner or delegate is gone.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/location/Gazetteer.h"
#include "platform/services/location/GeoSearch.h"
#include "platform/services/location/Geodesy.h"
#include "platform/services/location/LocationManager.h"
#include "tests/support/SandboxTest.h"

using namespace platform;
using nlohmann::json;

namespace {

class ServicesLocationTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ServiceSettings::shared().reset();
    ServiceRecorder::shared().clear();
  }
};

// Keeps every answer in order, as "kind:detail".
class LocationListener : public LocationManagerDelegate, public GeoSearchDelegate {
 public:
  void locationManagerDidUpdateLocations(LocationManager&,
                                         const std::vector<Location>& fixes) override {
    // to_string prints six decimals; the first seven characters keep four, e.g. 39.9042 →
    // "39.904200" → "39.9042".
    for (const auto& fix : fixes)
      log.push_back("fix:" + std::to_string(fix.coordinate.latitude).substr(0, 7));
  }
  void locationManagerDidFail(LocationManager&, const LocationError& error) override {
    log.push_back("fail:" + std::to_string(error.code));
  }
  void onGetGeoCodeResult(GeoSearch&, const GeoCodeResult& result, int error) override {
    // Five characters keep two decimals, e.g. 31.2291 → "31.22".
    log.push_back(error ? "forward:error"
                        : "forward:" + std::to_string(result.location.latitude).substr(0, 5));
    // Kept even on error, so indexes here line up with the forward entries in log.
    forward.push_back(result.location);
  }
  void onGetReverseGeoCodeResult(GeoSearch&, const ReverseGeoCodeResult& result,
                                 int error) override {
    log.push_back(error ? "reverse:error" : "reverse:" + result.addressDetail.city);
    // Kept even on error, lining up with the reverse entries in log.
    provinces.push_back(result.addressDetail.province);
  }
  std::vector<std::string> log;
  std::vector<Coordinate> forward;
  std::vector<std::string> provinces;
};

}  // namespace

TEST_F(ServicesLocationTest, DistancesMatchGeographicLibsOwnExamples) {
  struct Case {
    Coordinate from, to;
    double metres, tolerance;
  };
  // From GeographicLib's documentation: Wellington to Salamanca (nearly antipodal) and the
  // JFK to Heathrow example of its C++ examples ("5551.76 km").
  const Case cases[] = {
      {{-41.32, 174.81}, {40.96, -5.50}, 19959679.267, 0.001},
      {{40.6, -73.8}, {51.6, -0.5}, 5551760.0, 5.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Geodesy::distance(c.from, c.to), c.metres, c.tolerance);
    // Each case is checked in both directions, so the distance must not depend on argument order.
    EXPECT_NEAR(Geodesy::distance(c.to, c.from), c.metres, c.tolerance);
  }
  // The same point gives exactly zero, not merely a small number.
  EXPECT_EQ(Geodesy::distance({31.2304, 121.4737}, {31.2304, 121.4737}), 0.0);
}

TEST_F(ServicesLocationTest, TheGazetteerHoldsEveryPlaceOfTheCityList) {
  auto cityList = readFile(Sandbox::resource("city_json3.json"));
  ASSERT_TRUE(cityList);
  const auto& gazetteer = Gazetteer::shared();
  auto cities = json::parse(*cityList);
  // One place per entry of the city list, and each is found by its exact name with the same id.
  ASSERT_EQ(gazetteer.places().size(), cities.size());
  for (const auto& city : cities) {
    const Place* place = gazetteer.find(city["name"].get<std::string>());
    ASSERT_TRUE(place) << city["name"];
    EXPECT_EQ(place->id, city["id"]);
    // Every seat lies in or near China.
    EXPECT_TRUE(place->centre.latitude > 15 && place->centre.latitude < 54) << place->name;
    EXPECT_TRUE(place->centre.longitude > 73 && place->centre.longitude < 136) << place->name;
  }
  // A bare name without its suffix resolves to the city, not the province of the same name.
  EXPECT_EQ(gazetteer.find("吉林")->name, "吉林市") << "a city before the province of its name";
  EXPECT_EQ(gazetteer.find("广州")->name, "广州市");
  // The city is picked out of a full address string.
  EXPECT_EQ(gazetteer.findInText("上海市浦东新区世纪大道100号")->name, "上海市");
  // The nearest city centre within the given radius in metres.
  EXPECT_EQ(gazetteer.nearestCity({23.13, 113.27}, 50'000)->name, "广州市");
  EXPECT_EQ(gazetteer.nearestCity({31.24, 121.50}, 50'000)->name, "上海市");
  // A point in the open ocean has no city within 600 km.
  EXPECT_EQ(gazetteer.nearestCity({0, -140}, 600'000), nullptr);
}

TEST_F(ServicesLocationTest, OneStartGivesAFixAtTheDevicePositionOrAFailure) {
  auto listener = std::make_shared<LocationListener>();
  auto manager = LocationManager::make();
  manager->setDelegate(listener);
  manager->setDistanceFilter(10);
  manager->setDesiredAccuracy(kLocationAccuracyNearestTenMeters);
  ServiceSettings::shared().set(LocationManager::kLatitudeSetting, 39.9042);
  ServiceSettings::shared().set(LocationManager::kLongitudeSetting, 116.4074);
  manager->startUpdatingLocation();
  // Nothing is delivered inside startUpdatingLocation; the first update comes at the drain.
  EXPECT_TRUE(listener->log.empty());
  RunLoop::main().drain();
  EXPECT_EQ(listener->log, std::vector<std::string>{"fix:39.9042"});
  auto started =
      ServiceRecorder::shared().calls(LocationManager::kService, "startUpdatingLocation");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].args["distanceFilter"], 10);
  // kLocationAccuracyNearestTenMeters is recorded as 10.
  EXPECT_EQ(started[0].args["desiredAccuracy"], 10);
  manager->stopUpdatingLocation();

  ServiceSettings::shared().set(LocationManager::kModeSetting, "failure");
  manager->startUpdatingLocation();
  RunLoop::main().drain();
  // Failure mode reports error code 1.
  EXPECT_EQ(listener->log.back(), "fail:1");
  manager->stopUpdatingLocation();

  ServiceSettings::shared().set(LocationManager::kModeSetting, "silent");
  manager->startUpdatingLocation();
  // Silent mode gives neither an update nor a failure, even after 600 of run-loop time.
  RunLoop::main().advance(600);
  EXPECT_EQ(listener->log.size(), 2u);
}

TEST_F(ServicesLocationTest, APositionOffTheGlobeIsNoFixAndNoDistance) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Coordinate shanghai{31.2304, 121.4737};
  const Coordinate notPoints[] = {{1000, 121}, {-90.5, 0}, {31, 180.5}, {31, -200},
                                  {nan, 121},  {31, nan},  {inf, 0},    {0, -inf}};
  for (const auto& point : notPoints) {
    SCOPED_TRACE(std::to_string(point.latitude) + "," + std::to_string(point.longitude));
    EXPECT_FALSE(isValidCoordinate(point));
    // Any invalid end gives an infinite distance, in either order.
    EXPECT_EQ(Geodesy::distance(point, shanghai), inf);
    EXPECT_EQ(Geodesy::distance(shanghai, point), inf);
  }
  for (const Coordinate& edge : {Coordinate{90, 180}, Coordinate{-90, -180}})
    EXPECT_TRUE(isValidCoordinate(edge));

  auto listener = std::make_shared<LocationListener>();
  auto manager = LocationManager::make();
  manager->setDelegate(listener);
  ServiceSettings::shared().set(LocationManager::kLatitudeSetting, 1000);
  manager->startUpdatingLocation();
  RunLoop::main().drain();
  // An invalid starting position is reported as error code 0, unlike the code 1 of failure mode.
  EXPECT_EQ(listener->log, std::vector<std::string>{"fail:0"});
  manager->stopUpdatingLocation();

  // Updating from a real position: a move off the globe brings nothing, a move back a fix.
  LocationManager::moveDevice(shanghai);
  manager->startUpdatingLocation();
  RunLoop::main().drain();
  ASSERT_EQ(listener->log.size(), 2u);
  LocationManager::moveDevice({1000, 121.4737});
  RunLoop::main().drain();
  // A move off the globe while updating gives neither an update nor a failure.
  EXPECT_EQ(listener->log.size(), 2u);
  LocationManager::moveDevice({31.3, 121.5});
  RunLoop::main().drain();
  EXPECT_EQ(listener->log.back(), "fix:31.3000");
}

TEST_F(ServicesLocationTest, MovesPastTheDistanceFilterBringNewFixesUntilStopped) {
  auto listener = std::make_shared<LocationListener>();
  auto manager = LocationManager::make();
  manager->setDelegate(listener);
  manager->setDistanceFilter(10);
  manager->startUpdatingLocation();
  RunLoop::main().drain();
  ASSERT_EQ(listener->log.size(), 1u);

  LocationManager::moveDevice({31.23045, 121.4737});  // about 5.5 m north
  RunLoop::main().drain();
  // About 5.5 m is under the 10 m filter, so nothing is delivered.
  EXPECT_EQ(listener->log.size(), 1u);
  LocationManager::moveDevice({31.2306, 121.4737});  // about 22 m from the last fix
  RunLoop::main().drain();
  EXPECT_EQ(listener->log.size(), 2u);

  manager->stopUpdatingLocation();
  LocationManager::moveDevice({31.3, 121.5});
  RunLoop::main().drain();
  // After stopUpdatingLocation, moves are ignored.
  EXPECT_EQ(listener->log.size(), 2u);

  manager->startUpdatingLocation();
  // Released right after starting, the manager delivers nothing at the drain.
  manager.reset();  // a manager let go answers nothing
  RunLoop::main().drain();
  EXPECT_EQ(listener->log.size(), 2u);
}

TEST_F(ServicesLocationTest, TheGeocoderAnswersFromTheGazetteerAndItsPlaces) {
  auto listener = std::make_shared<LocationListener>();
  auto search = GeoSearch::make();
  search->setDelegate(listener);
  // A known place keyed by city and address joined with "|", answered with these exact
  // coordinates.
  ServiceSettings::shared().set(GeoSearch::kPlacesSetting,
                                {{"上海市|人民大道200号", json::array({31.2291, 121.4687})}});

  ASSERT_TRUE(search->geoCode("上海市", "人民大道200号"));
  ASSERT_TRUE(search->geoCode("广州", "天河路1号"));
  ASSERT_TRUE(search->geoCode("", "浙江省杭州市西湖区"));
  ASSERT_TRUE(search->geoCode("不存在", "某处"));
  ASSERT_TRUE(search->reverseGeoCode({31.2291, 121.4687}));
  ASSERT_TRUE(search->reverseGeoCode({22.55, 114.06}));
  ASSERT_TRUE(search->reverseGeoCode({-30, -150}));
  // Every call returns true at once, even those that will answer with an error; all answers come
  // at the drain, in call order.
  EXPECT_TRUE(listener->log.empty());
  RunLoop::main().drain();

  // An exact match uses the known place; "广州" falls back to the gazetteer's city centre, an empty
  // city to the city named in the address, and an unknown place gives an error. Reverse lookups
  // name the nearest city, or fail in the open ocean.
  EXPECT_EQ(listener->log, (std::vector<std::string>{
                               "forward:31.22", "forward:23.12", "forward:30.27", "forward:error",
                               "reverse:上海市", "reverse:深圳市", "reverse:error"}));
  EXPECT_DOUBLE_EQ(listener->forward[0].longitude, 121.4687);
  // The second reverse answer also carries its province.
  EXPECT_EQ(listener->provinces[1], "广东省");
}

TEST_F(ServicesLocationTest, ARefusedRequestFailsAtOnceAndAFailingOneAnswersWithItsError) {
  auto listener = std::make_shared<LocationListener>();
  auto search = GeoSearch::make();
  search->setDelegate(listener);
  ServiceSettings::shared().set(GeoSearch::kAvailableSetting, false);
  // With the service unavailable, both calls return false and no answer is ever queued.
  EXPECT_FALSE(search->geoCode("上海市", "人民大道200号"));
  EXPECT_FALSE(search->reverseGeoCode({31.23, 121.47}));
  RunLoop::main().drain();
  EXPECT_TRUE(listener->log.empty());

  ServiceSettings::shared().set(GeoSearch::kAvailableSetting, true);
  ServiceSettings::shared().set(GeoSearch::kReverseErrorSetting, kGeoSearchNetworkError);
  // The request is accepted, then answers with an error.
  EXPECT_TRUE(search->reverseGeoCode({31.23, 121.47}));
  RunLoop::main().drain();
  EXPECT_EQ(listener->log, std::vector<std::string>{"reverse:error"});
}

// Two requests in flight, the later one replacing the earlier in its owner's hands: each is
// kept alive until it answers, and answers the delegate it has then, in whichever order the
// service answers.
TEST_F(ServicesLocationTest, TwoRequestsInFlightAnswerInEitherOrder) {
  for (bool reverseFirst : {false, true}) {
    auto listener = std::make_shared<LocationListener>();
    // Forward and reverse answer after their own delays; swapping 1 and 2 swaps the order of the
    // answers.
    ServiceSettings::shared().set(GeoSearch::kForwardDelaySetting, reverseFirst ? 2.0 : 1.0);
    ServiceSettings::shared().set(GeoSearch::kReverseDelaySetting, reverseFirst ? 1.0 : 2.0);

    auto searcher = GeoSearch::make();
    searcher->setDelegate(listener);
    searcher->geoCode("北京市", "长安街1号");
    std::weak_ptr<GeoSearch> forward = searcher;
    // The new GeoSearch replaces the only owning handle, yet the forward request stays alive.
    searcher = GeoSearch::make();  // the owner drops the forward request
    searcher->setDelegate(listener);
    searcher->reverseGeoCode({39.9, 116.4});
    EXPECT_FALSE(forward.expired()) << "a request lives until it has answered";

    RunLoop::main().advance(1.5);
    // 2.5 in all, past both delays, so both have answered and the forward one is freed.
    RunLoop::main().advance(1.0);
    EXPECT_TRUE(forward.expired());
    auto expected = reverseFirst ? std::vector<std::string>{"reverse:北京市", "forward:39.90"}
                                 : std::vector<std::string>{"forward:39.90", "reverse:北京市"};
    EXPECT_EQ(listener->log, expected) << (reverseFirst ? "reverse first" : "forward first");
  }
}

TEST_F(ServicesLocationTest, ARequestWithoutADelegateAnswersNobody) {
  auto listener = std::make_shared<LocationListener>();
  auto search = GeoSearch::make();
  search->setDelegate(listener);
  search->reverseGeoCode({39.9, 116.4});
  // Clearing the delegate before the drain means the answer reaches nobody.
  search->setDelegate({});
  RunLoop::main().drain();
  EXPECT_TRUE(listener->log.empty());
  // The request still finishes, leaving the search no longer waiting.
  EXPECT_FALSE(search->isWaiting());
}
