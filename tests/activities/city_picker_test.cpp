/*
 * Drives the city picker inside a sandboxed window: each test pushes a picker from a bare root
 * page, picks rows or taps the locate button, advances the main run loop, and then reads the
 * picker's rows, the navigation stack, the stored user city and the city-selected notifications.
 * SetUp resets the shared service settings and call recorder, so a test sees default location and
 * geocoding unless it sets a key itself. The citys table is counted directly to check what the
 * picker stores.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activities/location/CityViewController.h"
#include "app/database/FMDBTool.h"
#include "app/kit/Navigation.h"
#include "app/location/UserLocation.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/location/GeoSearch.h"
#include "platform/services/location/LocationManager.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/Snapshot.h"

namespace {

using ::testing::HasSubstr;
using varsk::CityViewController;

// The picker pushed from a plain root page, as the home tab pushes it.
class CityPickerTest : public testsupport::SandboxTest {
 protected:
  // Settings and recorded calls live in shared singletons, so they are cleared before the window
  // is built and a key left by another test does not apply here.
  void SetUp() override {
    SandboxTest::SetUp();
    platform::ServiceSettings::shared().reset();
    platform::ServiceRecorder::shared().clear();
    root_ = platform::make<platform::ViewController>();
    navigation_ = platform::make<platform::NavigationController>(root_);
    window_ = platform::make<platform::Window>();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    // Each city-selected notification's object is appended to announced_, so a test can count
    // announcements and read the city each one carried.
    selected_ = platform::NotificationCenter::defaultCenter().addObserver(
        "Notification_citySelected",
        [this](const platform::Notification& n) { announced_.push_back(n.object); });
  }

  // Pushes through the app's own push helper, then advances the run loop one second so the push
  // finishes and the rows are loaded before the test reads them.
  std::shared_ptr<CityViewController> open() {
    auto picker = platform::make<CityViewController>();
    varsk::pushPage(*root_, picker);
    settle();
    return picker;
  }
  static void settle(double seconds = 1) { platform::RunLoop::main().advance(seconds); }
  // Null when the top page is not a picker, as after a selection pops back to the root; rows()
  // dereferences it, so call it only while a picker is on top.
  std::shared_ptr<CityViewController> top() const {
    return std::dynamic_pointer_cast<CityViewController>(navigation_->topViewController());
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> names;
    for (const auto& entry : top()->dataAry()) names.push_back(platform::jsonText(entry, "name"));
    return names;
  }
  // A name not in the list gives rows().size(), one past the last row.
  int rowOf(const std::string& name) const {
    const auto names = rows();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  }
  static long long cityRows() {
    return varsk::FMDBTool::instance().getTableItemCountWithName("citys");
  }

  std::shared_ptr<platform::ViewController> root_;
  std::shared_ptr<platform::NavigationController> navigation_;
  std::shared_ptr<platform::Window> window_;
  platform::Subscription selected_;
  std::vector<platform::Json> announced_;
};

// The first level shows 34 entries starting with 北京市, while the table holds more than 34 rows;
// going back and opening again must leave that count unchanged.
TEST_F(CityPickerTest, ListsTheProvincesOnceTheCityListIsStored) {
  auto picker = open();
  EXPECT_SCREEN_SNAPSHOT("CityViewController_provinces");
  EXPECT_EQ(picker->title(), "城市选择");
  ASSERT_EQ(rows().size(), 34u);
  EXPECT_EQ(rows().front(), "北京市");
  const long long stored = cityRows();
  EXPECT_GT(stored, 34);
  ASSERT_TRUE(platform::goBack());
  settle();
  open();
  EXPECT_EQ(cityRows(), stored) << "a second opening inserts nothing";
}

// Picking a province pushes a second level, making three pages. Its city rows carry no " >" mark,
// and picking one posts exactly one notification with the city name and pops both levels back to
// the root, leaving the stored city unset.
TEST_F(CityPickerTest, AProvincesCityIsAnnouncedAndBothLevelsClose) {
  open();
  ASSERT_TRUE(platform::pickRow(rowOf("广东省")));
  settle();
  ASSERT_EQ(navigation_->viewControllers().size(), 3u);
  EXPECT_TRUE(top()->isSecond());
  EXPECT_EQ(top()->cityId(), 440000);
  EXPECT_EQ(rows().front(), "广州市");
  EXPECT_THAT(platform::describeScreen(), ::testing::Not(HasSubstr("广州市 >")));
  ASSERT_TRUE(platform::pickRow(rowOf("深圳市")));
  settle();
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_EQ(announced_[0], "深圳市");
  EXPECT_EQ(navigation_->topViewController(), root_);
  EXPECT_FALSE(varsk::UserLocation::stored()) << "the page that listens stores the city";
}

// For each fixed id a second level is built and pushed without animation and shows one row named
// after the place itself; the second half reaches the same case through the first level.
TEST_F(CityPickerTest, PlacesWithoutCitiesOfferThemselves) {
  const std::pair<long long, const char*> fixed[] = {
      {110000, "北京市"}, {120000, "天津市"}, {310000, "上海市"}, {500000, "重庆市"},
      {710000, "台湾"},   {810000, "香港"},   {820000, "澳门"},
  };
  for (const auto& [id, name] : fixed) {
    auto second = platform::make<CityViewController>();
    second->setIsSecond(true);
    second->setCityId(id);
    navigation_->pushViewController(second, false);
    EXPECT_EQ(rows(), std::vector<std::string>{name}) << id;
    navigation_->popToRootViewController(false);
  }

  open();
  ASSERT_TRUE(platform::pickRow(rowOf("上海市")));
  settle();
  ASSERT_TRUE(platform::pickRow(0));
  settle();
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_EQ(announced_[0], "上海市");
  EXPECT_EQ(navigation_->topViewController(), root_);
}

// While locating, the right bar button is disabled; the city found is stored without any
// notification, and three seconds later the picker has closed to the root.
TEST_F(CityPickerTest, LocatingStoresTheCityItFinds) {
  platform::ServiceSettings::shared().set(platform::LocationManager::kLatitudeSetting, 30.5728);
  platform::ServiceSettings::shared().set(platform::LocationManager::kLongitudeSetting, 104.0668);
  auto picker = open();
  ASSERT_TRUE(platform::tap("location_yerar.png"));
  EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem()->isEnabled());
  EXPECT_TRUE(platform::expectOnScreen("定位成功"));
  EXPECT_EQ(varsk::UserLocation::stored(), "成都市");
  EXPECT_TRUE(announced_.empty());
  settle(3);
  EXPECT_EQ(navigation_->topViewController(), root_);
}

// A refused request, a failed fix and a failed city lookup all say so and set the default city
// in place of the one the player chose before.
TEST_F(CityPickerTest, AFailedLocateSetsTheDefaultCity) {
  struct Case {
    const char* key;
    platform::Json value;
  };
  const Case cases[] = {
      {platform::LocationManager::kModeSetting, "failure"},
      {platform::GeoSearch::kReverseErrorSetting, platform::kGeoSearchNetworkError},
      {platform::GeoSearch::kAvailableSetting, false},
  };
  // Each case starts from a stored 北京市 so the change to 上海市 shows, removes its key at the end so
  // the next case fails only its own way, and relies on settle(3) returning to the root before the
  // next open().
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    varsk::UserLocation::store("北京市");
    platform::ServiceSettings::shared().set(c.key, c.value);
    open();
    ASSERT_TRUE(platform::tap("location_yerar.png"));
    EXPECT_TRUE(platform::expectOnScreen("定位失败，请稍后重试"));
    EXPECT_EQ(varsk::UserLocation::stored(), "上海市");
    EXPECT_TRUE(announced_.empty());
    settle(3);
    EXPECT_EQ(navigation_->topViewController(), root_);
    platform::ServiceSettings::shared().remove(c.key);
  }
}

}  // namespace
