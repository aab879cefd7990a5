/*
 * Exercises the shared location tool through a listener that records each (code, message) report
 * sent to its delegate. SetUp clears the shared service settings and recorder and sets a faked
 * position, so starting location yields a fix at 23.1291, 113.2644 unless a test adds a failure or
 * delay key. Each test starts location or geocoding, advances the main run loop five seconds by
 * default, and compares the reports or the recorded geocoder calls.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/location/LBSTool.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/location/GeoSearch.h"
#include "platform/services/location/LocationManager.h"
#include "tests/support/SandboxTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using varsk::LBSTool;

using Report = std::pair<int, std::string>;

// Keeps every report; may geocode an address when it hears of the fix, as the check-in does.
class Listener : public varsk::LBSToolDelegate {
 public:
  // The report is stored before any geocode is started here, so that geocode's own report always
  // comes after the one that triggered it.
  void locationResult(int code, const std::string& msg) override {
    reports.emplace_back(code, msg);
    if (code == LBSTool::kCodePosition && geocodeOnFix)
      LBSTool::instance().startGeocoderWithCity("广州市", "天河路208号");
  }
  std::vector<Report> reports;
  bool geocodeOnFix = false;
};

class LocationToolTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    platform::ServiceSettings::shared().reset();
    platform::ServiceRecorder::shared().clear();
    setting(platform::LocationManager::kLatitudeSetting, 23.1291);
    setting(platform::LocationManager::kLongitudeSetting, 113.2644);
    // The tool is a singleton, so each test hands it a fresh listener; a test that clears the
    // delegate keeps this one to show nothing more reaches it.
    listener_ = std::make_shared<Listener>();
    LBSTool::instance().setDelegate(listener_);
  }
  static void setting(const char* key, platform::Json value) {
    platform::ServiceSettings::shared().set(key, std::move(value));
  }
  static void run(double seconds = 5) { platform::RunLoop::main().advance(seconds); }

  std::shared_ptr<Listener> listener_;
};

// The SetUp position printed with six decimals: 23.1291 becomes 23.129100.
const std::string kFix = "23.129100,113.264400";

// One start reports success, the fix text and the city, in that order, and leaves updating
// stopped; the service is set to a 10 m distance filter and nearest-ten-metre accuracy.
TEST_F(LocationToolTest, AFixIsReportedThenItsCity) {
  auto& tool = LBSTool::instance();
  tool.startLocationAction();
  ASSERT_TRUE(tool.locService());
  EXPECT_EQ(tool.locService()->distanceFilter(), 10);
  EXPECT_EQ(tool.locService()->desiredAccuracy(), platform::kLocationAccuracyNearestTenMeters);
  run();
  EXPECT_THAT(listener_->reports,
              ElementsAre(Pair(1, "定位成功"), Pair(7, kFix), Pair(3, "广州市")));
  EXPECT_FALSE(tool.locService()->isUpdating()) << "one start gives one fix";
}

TEST_F(LocationToolTest, FailuresReportTheirOwnCodes) {
  struct Case {
    const char* key;
    platform::Json value;
    std::vector<Report> expected;
  };
  const Case cases[] = {
      {platform::LocationManager::kModeSetting, "failure", {{2, "定位失败"}}},
      {platform::GeoSearch::kReverseErrorSetting,
       platform::kGeoSearchNetworkError,
       {{1, "定位成功"}, {7, kFix}, {4, "获取地址失败"}}},
      {platform::GeoSearch::kAvailableSetting,
       false,
       {{1, "定位成功"}, {7, kFix}, {0, LBSTool::kRefusedText}}},
  };
  // Reports are cleared per case and the failure key removed after it, so each case sees only its
  // own failure. A failed fix stops at code 2, while both geocoding failures still report the fix
  // first.
  for (const auto& c : cases) {
    setting(c.key, c.value);
    listener_->reports.clear();
    LBSTool::instance().startLocationAction();
    run();
    EXPECT_EQ(listener_->reports, c.expected) << c.key;
    platform::ServiceSettings::shared().remove(c.key);
  }
}

// With no delegate nothing is reported, yet one reverse geocode call is recorded, so the city
// lookup runs without a listener.
TEST_F(LocationToolTest, WithoutADelegateTheFixStillAsksForItsCity) {
  LBSTool::instance().setDelegate({});
  LBSTool::instance().startLocationAction();
  run();
  EXPECT_TRUE(listener_->reports.empty());
  EXPECT_EQ(platform::ServiceRecorder::shared().calls("geocoder", "reverseGeoCode").size(), 1u);
}

// A forward geocode reports code 5 with a coordinate text within 50000 m of the expected one; once
// the not-found error is set, the next attempt ends with code 6.
TEST_F(LocationToolTest, GeocodingAnAddressReportsItsCoordinateOrFailure) {
  auto& tool = LBSTool::instance();
  tool.startGeocoderWithCity("上海市", "人民大道200号");
  run();
  ASSERT_EQ(listener_->reports.size(), 1u);
  EXPECT_EQ(listener_->reports[0].first, 5);
  EXPECT_LT(tool.compareLocation(listener_->reports[0].second, "31.230400,121.473700"), 50000);

  setting(platform::GeoSearch::kForwardErrorSetting, platform::kGeoSearchNotFound);
  tool.startGeocoderWithCity("上海市", "人民大道200号");
  run();
  EXPECT_EQ(listener_->reports.back(), Report(6, "获取坐标失败"));
}

// The address geocoded while the fix is handled overlaps the fix's own city request.
TEST_F(LocationToolTest, AnAddressGeocodedOnTheFixIsReportedWhicheverAnswersFirst) {
  struct Case {
    double forwardDelay, reverseDelay;
    std::vector<int> codes;
  };
  const Case cases[] = {
      // The city request replaced the address request, whose answer detaches it.
      {0, 1, {1, 7, 5}},
      {1, 0, {1, 7, 3, 5}},
  };
  // Delay keys are overwritten each case and stay set afterwards. With the address answering at
  // once and the city after a second, no city report (3) appears; with the delays swapped, the
  // city comes first and the address still follows.
  for (const auto& c : cases) {
    setting(platform::GeoSearch::kForwardDelaySetting, c.forwardDelay);
    setting(platform::GeoSearch::kReverseDelaySetting, c.reverseDelay);
    listener_->reports.clear();
    listener_->geocodeOnFix = true;
    LBSTool::instance().startLocationAction();
    run();
    std::vector<int> codes;
    for (const auto& report : listener_->reports) codes.push_back(report.first);
    EXPECT_EQ(codes, c.codes) << "forward after " << c.forwardDelay;
  }
}

TEST_F(LocationToolTest, DistancesBetweenCoordinateTexts) {
  const auto& tool = LBSTool::instance();
  EXPECT_EQ(tool.compareLocation(kFix, kFix), 0.0);
  // 0.009 degrees of latitude there are just under 1000 m; 0.0091 just over.
  const double inside = tool.compareLocation("31.230400,121.473700", "31.239400,121.473700");
  const double outside = tool.compareLocation("31.230400,121.473700", "31.239500,121.473700");
  EXPECT_GT(inside, 990);
  EXPECT_LT(inside, 1000);
  EXPECT_GT(outside, 1000);
  EXPECT_LT(outside, 1015);
  // 31.2394 - 31.2304 = 0.009 and 31.2395 - 31.2304 = 0.0091 with longitude unchanged; the bounds
  // put each within 15 m of 1000, and swapping arguments must give the same distance.
  EXPECT_EQ(tool.compareLocation("31.230400,121.473700", "31.239500,121.473700"),
            tool.compareLocation("31.239500,121.473700", "31.230400,121.473700"));
}

}  // namespace
