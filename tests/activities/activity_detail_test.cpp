/*
 * Tests the activity detail page against the simulated service. Opening the page asks for the
 * player's sign-up state, and that answer, with the activity's status and start time, decides the
 * bottom button: sign up, cancel, check in, checked in, or none. The fixture fetches an item the
 * way the city list gets it, pushes a page and lets its request and transition finish, and
 * searches for a device position at a chosen measured distance from the venue. Each flow is driven
 * by tapping button titles and answering alerts. Scripted replies and location settings cover
 * refusals, dropped connections, the distance limit and locating failures.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/AccountOperationVC_mob.h"
#include "activities/activity/ActivityAdminVC.h"
#include "activities/activity/ActivityDetailVC.h"
#include "activities/activity/ActivityListVC.h"
#include "activities/activity/ActivityRecords.h"
#include "app/location/LBSTool.h"
#include "app/location/UserLocation.h"
#include "app/service/AFNetWorkTool.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/location/Gazetteer.h"
#include "platform/services/location/GeoSearch.h"
#include "platform/services/location/LocationManager.h"
#include "tests/activities/welfare_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using platform::Json;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::envelope;
using varsk::ActivityDetailVC;
using varsk::LBSTool;

// Activities of the sim's Shanghai list and the demo player's part in them.
constexpr long long kOpenNotJoined = 1001;  // sign-up open, not signed up
constexpr long long kFormedJoined = 1002;   // formed, signed up
constexpr long long kRunningJoined = 1003;  // under way since 09:00, signed up, not checked in

// Builds a service reply body. Data defaults to null, which is what refusals and the not-signed-up
// state carry.
Json reply(int code, Json data = nullptr, const std::string& message = "") {
  return Json{{"ResponseCode", code}, {"ResponseMessage", message}, {"ResponseData", data}};
}

// Formats seconds as milliseconds in the service's date text, rounded to the nearest unit; for
// example 1.5 s gives "/Date(1500)/".
std::string dateText(double seconds) {
  return "/Date(" + std::to_string(std::llround(seconds * 1000)) + ")/";
}

// Every test starts logged in as the demo player, whose mobile is bound both in the stored record
// and on the service.
class ActivityDetail : public welfaretest::WelfareTest {
 protected:
  void SetUp() override {
    // Runs the base setup first, so the service exists before its account is patched.
    WelfareTest::SetUp();
    // The logged-in record says the demo player has a mobile bound; so does the service.
    service().patchAccount(welfaretest::kUserId, {{"IsBindMobile", 1}, {"Mobile", "13800138000"}});
  }

  // The item as the city list receives it.
  Json activity(long long id) {
    // Set from inside the callback; if the id appears more than once, the last match wins.
    std::optional<Json> found;
    // Asks for the first 20 of Shanghai's activities. The trailing false and the empty failure
    // callback leave found unset if the request fails.
    varsk::AFNetWorkTool::sharedClient().allActivityWithCity(
        "上海市", 1, 20,
        [&](const Json& content, bool) {
          for (const auto& item : varsk::ActivityRecords::responseList(content))
            if (varsk::ActivityRecords::actId(item) == id) found = item;
        },
        [](const std::string&) {}, false);
    // Lets the request answer and runs what it queued, so found has been written before it is
    // read. A missing id fails the expectation and yields an empty object.
    settle();
    loop().drain();
    EXPECT_TRUE(found) << id;
    return found.value_or(Json::object());
  }

  // Shows the item with act type 1, as the city list does. Settling the sign-up state request and
  // then finishing the push means the returned page already has its button decided.
  std::shared_ptr<ActivityDetailVC> openDetail(const Json& item) {
    auto page = platform::make<ActivityDetailVC>();
    page->setDataDic(item);
    page->setActType(1);
    // The sign-up state is answered at the clock time the page was made.
    varsk::pushPage(*nav().topViewController(), page);
    settle();
    loop().drain();
    transition();
    return page;
  }
  std::shared_ptr<ActivityDetailVC> openDetail(long long id) { return openDetail(activity(id)); }

  // A missing button and a hidden one both give "", so the case tables can use "" for "no button".
  static std::string buttonTitle(const ActivityDetailVC& page) {
    const auto& button = page.bottomBtn();
    if (!button || button->isHidden()) return "";
    return button->currentTitle();
  }

  // The venue of the sim's Shanghai activities as the geocoder places it.
  static platform::Coordinate venue() {
    const auto* city = platform::Gazetteer::shared().find("上海市");
    EXPECT_TRUE(city);
    return city ? city->centre : platform::Coordinate{};
  }
  // A device position due north of the venue whose distance, as the locator measures it from
  // the two coordinate texts it reports, is within half a metre of `metres`.
  static platform::Coordinate northOfVenue(double metres) {
    const auto& tool = LBSTool::instance();
    const platform::Coordinate at = venue();
    const std::string venueText = LBSTool::coordinateText(at);
    auto distance = [&](double lat) {
      return tool.compareLocation(LBSTool::coordinateText({lat, at.longitude}), venueText);
    };
    // The bracket runs from the venue's own latitude up to 0.02 degrees north. The search assumes
    // the measured distance grows with latitude inside it.
    double low = at.latitude, high = at.latitude + 0.02;
    // Sixty halvings shrink the 0.02-degree bracket by a factor of 2^60, which is far below any
    // step the texts can show.
    for (int i = 0; i < 60; ++i) {
      const double mid = (low + high) / 2;
      (distance(mid) < metres ? low : high) = mid;
    }
    // The texts make distance a step function, so neither bound need measure exactly metres. The
    // one measuring closer is kept, and it must lie within half a metre.
    const double lat =
        std::abs(distance(low) - metres) < std::abs(distance(high) - metres) ? low : high;
    EXPECT_NEAR(distance(lat), metres, 0.5);
    return {lat, at.longitude};
  }

  // Taps the check-in and lets the locator answer.
  void checkIn() {
    ASSERT_TRUE(platform::tap(ActivityDetailVC::kCheckInTitle));
    loop().drain();
    advance(0.1);
  }
};

TEST_F(ActivityDetail, ShowsTheActivityAndTheCheckInOfAJoinedRunningOne) {
  auto page = openDetail(kRunningJoined);
  // The sign-up state request carries the activity id and the logged-in player's id.
  EXPECT_EQ(lastFields("actgetsignupinfo").at("actid"), "1003");
  EXPECT_EQ(lastFields("actgetsignupinfo").at("uid"), welfaretest::kUserId);
  EXPECT_EQ(page->title(), "活动详情");
  EXPECT_EQ(buttonTitle(*page), ActivityDetailVC::kCheckInTitle);
  EXPECT_FALSE(page->isCancelBaoMing());
  EXPECT_EQ(page->scrollView()->contentSize().height, 504) << "a one-line remark";
  // The button is pinned to the bottom of a 568-point screen under a 64-point bar: y = 568 - 64 -
  // 50 = 454, at full width 320 and height 50.
  EXPECT_EQ(page->bottomBtn()->frame(), platform::Rect(0, 568 - 64 - 50, 320, 50));
  EXPECT_SCREEN_SNAPSHOT("ActivityDetailVC");
}

TEST_F(ActivityDetail, ALongRemarkLengthensThePage) {
  // The prize list is emptied so that only the remark adds height beyond the fixed 454, and so the
  // prize heading disappears.
  Json item = activity(kOpenNotJoined);
  item["ActInfo"]["Remark"] = std::string(200, 'x');
  item["ActiveAwardList"] = Json::array();
  // The remark height comes from the page's own measuring function; the assertion makes sure 200
  // characters wrap past a single line.
  const double h = ActivityDetailVC::calculationViewHeightWithStr(std::string(200, 'x'));
  ASSERT_GT(h, 50);
  auto page = openDetail(item);
  EXPECT_EQ(page->scrollView()->contentSize().height, h + 454);
  EXPECT_THAT(screen(), Not(HasSubstr("活动奖品：")));
  // A single short character measures 25, the one-line height.
  EXPECT_EQ(ActivityDetailVC::calculationViewHeightWithStr("短"), 25);
}

TEST_F(ActivityDetail, TheButtonFollowsTheSignUpAndTheStatus) {
  // SignIn 0 means signed up but not yet checked in; SignIn 1 means checked in.
  const Json signedUp = {{"ActId", 1}, {"SignIn", 0}};
  const Json checkedIn = {{"ActId", 1}, {"SignIn", 1}};
  struct Case {
    long long status;
    double startedAgo;
    Json data;
    const char* title;  // "" no button
  };
  // Statuses 2 and 3 offer sign-up, or cancel once signed up. Status 4 offers sign-up only until
  // 28800 s after the start: 28799 s still shows the button and 28800 s does not. A negative
  // startedAgo means the start is still ahead. Once signed up, status 4 gives check-in or
  // checked-in depending on SignIn. Statuses 1, 5 and 7 never show a button.
  const Case cases[] = {
      {2, 3600, nullptr, ActivityDetailVC::kSignUpTitle},
      {3, 3600, nullptr, ActivityDetailVC::kSignUpTitle},
      {4, 28799, nullptr, ActivityDetailVC::kSignUpTitle},
      {4, 28800, nullptr, ""},
      {4, -3600, nullptr, ActivityDetailVC::kSignUpTitle},
      {1, -3600, nullptr, ""},
      {5, 3600, nullptr, ""},
      {7, -3600, nullptr, ""},
      {2, 3600, signedUp, ActivityDetailVC::kCancelTitle},
      {3, 3600, signedUp, ActivityDetailVC::kCancelTitle},
      {4, 3600, signedUp, ActivityDetailVC::kCheckInTitle},
      {4, 3600, checkedIn, ActivityDetailVC::kCheckedInTitle},
      {1, 3600, signedUp, ""},
      {5, 3600, checkedIn, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status << ", started " << c.startedAgo
                                    << " s ago, " << c.data.dump());
    // The start time is placed relative to the loop clock, because the page judges the sign-up
    // window at the clock time it is made.
    const double now = loop().now();
    Json item = {{"ActInfo",
                  {{"ActId", 77},
                   {"ActName", "测试活动"},
                   {"ActStatus", c.status},
                   {"StartTime", dateText(now - c.startedAgo)},
                   {"EndTime", dateText(now)}}}};
    // A null data field means the player has not signed up.
    service().script("actgetsignupinfo", envelope(0, {}, reply(0, c.data)));
    auto page = openDetail(item);
    // The checks below use the button: a missing one ends the test here.
    ASSERT_EQ(buttonTitle(*page), c.title);
    const std::string title = c.title;
    // The page reports itself in cancel mode only when the button says cancel.
    EXPECT_EQ(page->isCancelBaoMing(), title == ActivityDetailVC::kCancelTitle);
    if (title == ActivityDetailVC::kCheckedInTitle) {
      // A checked-in button is disabled and grey; every other shown button is red 250, 97, 99.
      EXPECT_THAT(screen(), HasSubstr("[已经签到] (disabled)"));
      EXPECT_EQ(page->bottomBtn()->backgroundColor(), platform::Color::lightGray());
    } else if (!title.empty()) {
      EXPECT_EQ(page->bottomBtn()->backgroundColor(), platform::Color::rgb(250, 97, 99));
    }
    // Pops the page so that the next case pushes onto the same base.
    back();
  }
}

TEST_F(ActivityDetail, AnUnansweredSignUpStateGivesNoButton) {
  struct Case {
    sim::ScriptedReply answer;
    const char* toast;
  };
  // A refusal inside a successful envelope shows the service's own message. A failed envelope or a
  // dropped connection shows the page's generic request-failed text.
  const Case cases[] = {
      {envelope(0, {}, reply(-1, nullptr, "活动不存在")), "活动不存在"},
      {envelope(1, "服务繁忙"), ActivityDetailVC::kRequestFailedText},
      {testsupport::dropped(), ActivityDetailVC::kRequestFailedText},
  };
  // Fetched once, before any script is set, so the list request is not affected.
  const Json item = activity(kOpenNotJoined);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    service().script("actgetsignupinfo", c.answer);
    auto page = openDetail(item);
    EXPECT_TRUE(platform::expectOnScreen(std::string("\"") + c.toast + "\""));
    EXPECT_FALSE(page->bottomBtn());
    back();
    // Waits out the toast so that the next case's toast is not confused with this one.
    advance(2.5);
  }
}

TEST_F(ActivityDetail, SignUpWithABoundMobileGoesStraightToTheService) {
  // The stored city is sent as the sign-up's area.
  varsk::UserLocation::store("上海市");
  auto page = openDetail(kOpenNotJoined);
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
  EXPECT_TRUE(platform::expectOnScreen("\"报名成功\""));
  EXPECT_EQ(lastFields("actreg").at("actid"), "1001");
  EXPECT_EQ(lastFields("actreg").at("area"), "上海市");
  EXPECT_EQ(requestCount("GetUserLoginInfo"), 0u) << "a bound mobile is not asked for again";
  EXPECT_THAT(screen(), HasSubstr("[已经报名] (disabled)"));
  // The signed-up button is disabled, so the tap finds nothing to press.
  EXPECT_FALSE(platform::tap(ActivityDetailVC::kSignedUpTitle));
}

TEST_F(ActivityDetail, SignUpWithoutABoundMobileBindsFirst) {
  Json user = testsupport::demo::userRecord();
  user["IsBindMobile"] = 0;
  login(user);
  // The logged-in record and the service both report no bound mobile, so the page checks the login
  // info once as it opens.
  service().patchAccount(welfaretest::kUserId, {{"IsBindMobile", 0}, {"Mobile", ""}});
  auto page = openDetail(kOpenNotJoined);
  EXPECT_EQ(requestCount("GetUserLoginInfo"), 1u);
  EXPECT_EQ(lastFields("GetUserLoginInfo").at("kind"), "-1");

  ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
  ASSERT_TRUE(platform::expectOnScreen(
      "alert \"提示\": \"您的Varsk账号尚未绑定手机号\\n只有绑定才能报名喔~~\" [取消] [现在就去]"));
  // Declining the alert keeps the detail page on top and sends no sign-up.
  ASSERT_TRUE(platform::answerAlert("取消"));
  transition();
  EXPECT_EQ(topAs<ActivityDetailVC>(), page);

  ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
  ASSERT_TRUE(platform::answerAlert("现在就去"));
  transition();
  auto binding = topAs<varsk::AccountOperationVC_mob>();
  ASSERT_TRUE(binding);
  // The binding page is marked as a first binding and hides the tab bar.
  EXPECT_EQ(binding->isFirstBandMob(), 1);
  EXPECT_TRUE(binding->hidesBottomBarWhenPushed());
  EXPECT_EQ(requestCount("actreg"), 0u);

  // The player binds a number on that page; coming back, the page asks again.
  service().patchAccount(welfaretest::kUserId, {{"IsBindMobile", 1}, {"Mobile", "13700137001"}});
  // Returning to the detail page asks for the login info again, and picks up the now-bound mobile
  // before the next tap.
  back();
  loop().drain();
  EXPECT_EQ(requestCount("GetUserLoginInfo"), 2u);
  EXPECT_EQ(page->isBindMobile(), 1);
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
  EXPECT_TRUE(platform::expectOnScreen("\"报名成功\""));
  EXPECT_EQ(requestCount("actreg"), 1u);
}

TEST_F(ActivityDetail, ARefusedOrFailedSignUp) {
  struct Case {
    sim::ScriptedReply answer;
    const char* toast;
    bool buttonStays;
  };
  // A refusal shows the service message and removes the button. A failure shows the generic text
  // and leaves sign-up available for another try.
  const Case cases[] = {
      {envelope(0, {}, reply(2, nullptr, "报名人数已满")), "报名人数已满", false},
      {envelope(1, "服务繁忙"), ActivityDetailVC::kSignUpFailedText, true},
      {testsupport::dropped(), ActivityDetailVC::kSignUpFailedText, true},
  };
  const Json item = activity(kOpenNotJoined);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    auto page = openDetail(item);
    service().script("actreg", c.answer);
    ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
    EXPECT_TRUE(platform::expectOnScreen(std::string("\"") + c.toast + "\""));
    EXPECT_EQ(buttonTitle(*page), c.buttonStays ? ActivityDetailVC::kSignUpTitle : "");
    back();
    advance(2.5);
  }
}

TEST_F(ActivityDetail, CancelAnswers) {
  // A fresh sign-up on an open activity can be cancelled; the formed one no longer.
  auto page = openDetail(kOpenNotJoined);
  // Signs up first so that reopening the page shows the cancel button.
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
  ASSERT_TRUE(platform::expectOnScreen("\"报名成功\""));
  back();
  advance(2.5);

  page = openDetail(kOpenNotJoined);
  ASSERT_EQ(buttonTitle(*page), ActivityDetailVC::kCancelTitle);
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kCancelTitle));
  ASSERT_TRUE(platform::expectOnScreen(
      "alert \"提示\": \"您确定现在就取消该活动的报名吗？\" [取消] [确定]"));
  // Declining the confirmation sends nothing.
  ASSERT_TRUE(platform::answerAlert("取消"));
  EXPECT_EQ(requestCount("actcancelreg"), 0u);
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kCancelTitle));
  ASSERT_TRUE(platform::answerAlert("确定"));
  EXPECT_TRUE(platform::expectOnScreen("\"取消操作成功\""));
  EXPECT_EQ(lastFields("actcancelreg").at("actid"), "1001");
  // A successful cancel turns the page back into sign-up mode without reopening it.
  EXPECT_EQ(buttonTitle(*page), ActivityDetailVC::kSignUpTitle);
  EXPECT_FALSE(page->isCancelBaoMing());
  advance(2.5);  // the toast covers the page while it shows
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
  EXPECT_TRUE(platform::expectOnScreen("\"报名成功\"")) << "signed up again at once";
  // The count of two covers both sign-ups made in this test.
  EXPECT_EQ(requestCount("actreg"), 2u);
  back();
  advance(2.5);

  struct Case {
    sim::ScriptedReply answer;
    const char* toast;  // nullptr: none
  };
  const Case cases[] = {
      {{}, ActivityDetailVC::kCancelRefusedText},  // the sim's own -2 for a formed activity
      {envelope(0, {}, reply(-1, nullptr, "未知")), nullptr},
      {testsupport::dropped(), ActivityDetailVC::kCancelFailedText},
  };
  const Json formed = activity(kFormedJoined);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast ? c.toast : "no toast");
    page = openDetail(formed);
    // Scripts only a real code or a dropped connection. An empty reply has neither, so the service
    // answers by itself.
    if (c.answer.code || c.answer.dropConnection) service().script("actcancelreg", c.answer);
    ASSERT_TRUE(platform::tap(ActivityDetailVC::kCancelTitle));
    ASSERT_TRUE(platform::answerAlert("确定"));
    settle();
    loop().drain();
    if (c.toast) {
      EXPECT_TRUE(platform::expectOnScreen(std::string("\"") + c.toast + "\""));
    } else {
      // A -1 refusal from the service shows no message at all.
      EXPECT_THAT(screen(), Not(HasSubstr("hud:")));
    }
    // In each case the cancel fails, so the page stays in cancel mode.
    EXPECT_EQ(buttonTitle(*page), ActivityDetailVC::kCancelTitle);
    EXPECT_TRUE(page->isCancelBaoMing());
    back();
    advance(2.5);
  }
}

TEST_F(ActivityDetail, ChecksInOnlyWithinAThousandMetresOfTheVenue) {
  // Just beyond the limit: the device is placed 1001 measured metres north of the venue.
  platform::LocationManager::moveDevice(northOfVenue(1001));
  auto page = openDetail(kRunningJoined);
  checkIn();
  EXPECT_TRUE(platform::expectOnScreen("\"请到活动地点签到\""));
  // Even when the device is too far, the page has kept the venue's coordinate text as the locator
  // reported it.
  EXPECT_EQ(page->code_str2(), LBSTool::coordinateText(venue()));
  advance(3);
  EXPECT_EQ(requestCount("actsign"), 0u);
  EXPECT_EQ(buttonTitle(*page), ActivityDetailVC::kCheckInTitle);

  // Just within the limit: 999 metres.
  platform::LocationManager::moveDevice(northOfVenue(999));
  checkIn();
  EXPECT_THAT(screen(), HasSubstr("\"定位成功\""));
  // The check-in request is sent only after the located toast has shown.
  EXPECT_EQ(requestCount("actsign"), 0u) << "the request waits for the toast";
  EXPECT_TRUE(platform::expectOnScreen("\"签到成功\""));
  EXPECT_EQ(lastFields("actsign").at("actid"), "1003");
  EXPECT_THAT(screen(), HasSubstr("[已经签到] (disabled)"));
  // A successful check-in is also recorded locally under the activity id.
  EXPECT_NE(varsk::FMDBTool::instance().queryActivityWithAcId(kRunningJoined), 0);
}

// A thousand metres exactly is near enough; the least bit more is not. No two six-decimal
// positions lie exactly that far apart as the locator measures them, so the locator stays
// silent and the page gets its two reports from the test, in finer texts.
TEST_F(ActivityDetail, AVenueExactlyAThousandMetresAwayIsNearEnough) {
  // A silent locator reports nothing by itself, so only the two reports fed in below reach the
  // page.
  auto& settings = platform::ServiceSettings::shared();
  settings.set(platform::LocationManager::kModeSetting, "silent");
  // The venue the page asks for answers long after the test's own report.
  settings.set(platform::GeoSearch::kForwardDelaySetting, 600);
  const std::string venueAt = "0,0.00898315199";
  const std::string exactly = "9.63570335e-10,-8.54000148e-10";
  const std::string beyond = "9.63570668e-10,-8.54000148e-10";
  const auto& tool = LBSTool::instance();
  // The exact text measures precisely the limit, and the beyond text measures the next double
  // above it, so the test pins down that the limit itself is allowed.
  ASSERT_EQ(tool.compareLocation(exactly, venueAt), ActivityDetailVC::kCheckInMetres);
  ASSERT_EQ(tool.compareLocation(beyond, venueAt),
            std::nextafter(ActivityDetailVC::kCheckInMetres, 2000.0));

  auto page = openDetail(kRunningJoined);
  // Taps check-in and then hands the page the device position and the venue coordinate, as the
  // locator would report them.
  auto locate = [&](const std::string& device) {
    checkIn();
    page->locationResult(LBSTool::kCodePosition, device);
    page->locationResult(LBSTool::kCodeCoordinate, venueAt);
  };
  locate(beyond);
  EXPECT_TRUE(platform::expectOnScreen(std::string("\"") + ActivityDetailVC::kTooFarText + "\""));
  advance(3);
  EXPECT_EQ(requestCount("actsign"), 0u);

  locate(exactly);
  EXPECT_TRUE(platform::expectOnScreen("\"签到成功\""));
  EXPECT_EQ(requestCount("actsign"), 1u);
  EXPECT_THAT(screen(), HasSubstr("[已经签到] (disabled)"));
}

TEST_F(ActivityDetail, APositionOffTheGlobeIsNoDistanceToCheckInFrom) {
  const Json item = activity(kRunningJoined);
  const Json info = item.value("ActInfo", Json::object());
  // The place search keys venues by the activity's area and address joined with "|".
  const std::string venueKey =
      platform::jsonText(info, "Area") + "|" + platform::jsonText(info, "Address");
  auto& settings = platform::ServiceSettings::shared();
  struct Case {
    const char* where;
    const char* key;
    Json value;
    const char* toast;
  };
  // An impossible device latitude or longitude fails the locating step. An impossible venue
  // latitude gets through locating, but yields no distance near enough, so the too-far text shows.
  const Case cases[] = {
      {"the device at latitude 1000", platform::LocationManager::kLatitudeSetting, 1000.0,
       ActivityDetailVC::kLocateFailedText},
      {"the device at longitude -200", platform::LocationManager::kLongitudeSetting, -200.0,
       ActivityDetailVC::kLocateFailedText},
      {"the venue at latitude 1000", platform::GeoSearch::kPlacesSetting,
       Json{{venueKey, {1000.0, venue().longitude}}}, ActivityDetailVC::kTooFarText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    settings.set(c.key, c.value);
    auto page = openDetail(item);
    checkIn();
    EXPECT_TRUE(platform::expectOnScreen(std::string("\"") + c.toast + "\""));
    advance(3);
    EXPECT_THAT(screen(), Not(HasSubstr("\"定位成功\"")));
    EXPECT_EQ(requestCount("actsign"), 0u);
    EXPECT_EQ(buttonTitle(*page), ActivityDetailVC::kCheckInTitle);
    back();
    // Clears this case's setting so it cannot affect the next case.
    settings.remove(c.key);
  }
}

TEST_F(ActivityDetail, ARefusedOrFailedCheckInIsNotRecorded) {
  struct Case {
    sim::ScriptedReply answer;
    const char* toast;
    bool buttonStays;
  };
  // A refused check-in shows the service message and removes the button. A dropped one shows the
  // generic text and keeps the check-in button. Neither is recorded locally.
  const Case cases[] = {
      {envelope(0, {}, reply(3, nullptr, "活动未在进行中，无法签到")), "活动未在进行中，无法签到",
       false},
      {testsupport::dropped(), ActivityDetailVC::kCheckInFailedText, true},
  };
  const Json item = activity(kRunningJoined);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    auto page = openDetail(item);
    service().script("actsign", c.answer);
    checkIn();
    EXPECT_TRUE(platform::expectOnScreen(std::string("\"") + c.toast + "\""));
    EXPECT_EQ(buttonTitle(*page), c.buttonStays ? ActivityDetailVC::kCheckInTitle : "");
    EXPECT_EQ(varsk::FMDBTool::instance().queryActivityWithAcId(kRunningJoined), 0);
    back();
    advance(2.5);
  }
}

TEST_F(ActivityDetail, ThePageGoneBeforeTheToastEndsSendsNothing) {
  // Held weakly, so that leaving the page can release it while the toast is still showing.
  std::weak_ptr<ActivityDetailVC> page = openDetail(kRunningJoined);
  checkIn();
  ASSERT_THAT(screen(), HasSubstr("\"定位成功\""));
  back();
  advance(3);
  // The delayed send did not keep the page alive, and once the page was gone nothing was sent.
  EXPECT_TRUE(page.expired());
  EXPECT_EQ(requestCount("actsign"), 0u);
}

TEST_F(ActivityDetail, ADeviceChecksInToAnActivityOnceWhateverTheAccount) {
  auto page = openDetail(kRunningJoined);
  checkIn();
  advance(2.5);
  ASSERT_TRUE(platform::expectOnScreen("\"签到成功\""));
  back();
  advance(2.5);

  // Another player logs in on this phone, signs up for the same running activity and checks in.
  const std::string other = "10002";
  // A second account is logged in on the same device by writing its session and user record into
  // the defaults and registering its ticket with the service.
  auto session = testsupport::demo::session();
  session["id"] = other;
  session["userName"] = "bWFpbGZhbg==";
  session["ST"] = "T3RoZXJUaWNrZXQ=";
  service().tickets().add(other, "bWFpbGZhbg==", "T3RoZXJUaWNrZXQ=");
  auto user = testsupport::demo::userRecord("mailfan");
  user["UserId"] = other;
  platform::UserDefaults::standard().set("sso_verify", session);
  platform::UserDefaults::standard().set("baseInfo", user);

  const Json item = activity(kRunningJoined);
  page = openDetail(item);
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
  ASSERT_TRUE(platform::expectOnScreen("\"报名成功\""));
  back();
  advance(2.5);
  page = openDetail(item);
  ASSERT_EQ(buttonTitle(*page), ActivityDetailVC::kCheckInTitle);
  checkIn();
  advance(2.5);
  EXPECT_TRUE(platform::expectOnScreen("\"该设备已签到过该活动\""));
  // The second account's check-in is refused before any request is sent, and its button stays as
  // it was.
  EXPECT_EQ(requestCount("actsign"), 1u) << "only the first account's";
  EXPECT_EQ(buttonTitle(*page), ActivityDetailVC::kCheckInTitle);
}

TEST_F(ActivityDetail, ALocatingFailureEndsTheAttempt) {
  struct Case {
    const char* key;
    Json value;
    const char* toast;
  };
  const Case cases[] = {
      {platform::LocationManager::kModeSetting, "failure", ActivityDetailVC::kLocateFailedText},
      {platform::GeoSearch::kForwardErrorSetting, platform::kGeoSearchNotFound,
       ActivityDetailVC::kVenueFailedText},
      {platform::GeoSearch::kAvailableSetting, false, ActivityDetailVC::kLocateFailedText},
  };
  auto& settings = platform::ServiceSettings::shared();
  // The venue lookup answers after 1 s, so the spinner can be seen before any answer arrives.
  settings.set(platform::GeoSearch::kForwardDelaySetting, 1);
  const Json item = activity(kRunningJoined);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    settings.set(c.key, c.value);
    auto page = openDetail(item);
    ASSERT_TRUE(platform::tap(ActivityDetailVC::kCheckInTitle));
    EXPECT_THAT(screen(), HasSubstr("hud: spinner \"定位中...\""));
    // By 1.5 s the failure has replaced the spinner with its toast.
    advance(1.5);
    EXPECT_THAT(screen(), HasSubstr(std::string("\"") + c.toast + "\""));
    EXPECT_THAT(screen(), Not(HasSubstr("spinner")));
    advance(3);
    EXPECT_THAT(screen(), Not(HasSubstr("\"定位成功\"")));
    EXPECT_THAT(screen(), Not(HasSubstr("请到活动地点签到")));
    EXPECT_EQ(requestCount("actsign"), 0u);
    back();
    settings.remove(c.key);
  }
}

// The locator looks up the city of the device's own position beside the venue's coordinate;
// that lookup failing first neither ends the attempt nor shows a failure.
TEST_F(ActivityDetail, TheDevicesOwnCityLookupFailingDoesNotStopTheCheckIn) {
  auto& settings = platform::ServiceSettings::shared();
  settings.set(platform::GeoSearch::kForwardDelaySetting, 1);
  settings.set(platform::GeoSearch::kReverseErrorSetting, platform::kGeoSearchNetworkError);
  auto page = openDetail(kRunningJoined);
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kCheckInTitle));
  // At 0.5 s the device's city lookup has already failed, yet the spinner remains and no failure
  // is shown.
  loop().advance(0.5);
  EXPECT_THAT(screen(), HasSubstr("hud: spinner \"定位中...\""));
  EXPECT_THAT(screen(), Not(HasSubstr(ActivityDetailVC::kLocateFailedText)));
  // At 1.1 s the venue lookup has answered after its 1 s delay, and locating succeeds.
  loop().advance(0.6);
  EXPECT_THAT(screen(), HasSubstr("\"定位成功\""));
  EXPECT_THAT(screen(), Not(HasSubstr("spinner")));
  EXPECT_TRUE(platform::expectOnScreen("\"签到成功\""));
  EXPECT_EQ(requestCount("actsign"), 1u);
}

TEST_F(ActivityDetail, TheCityListOpensTheDetailOfATappedActivity) {
  auto list = openLoaded(platform::make<varsk::ActivityListVC>());
  ASSERT_TRUE(platform::pickRow(0));
  transition();
  settle();
  loop().drain();
  auto page = topAs<ActivityDetailVC>();
  ASSERT_TRUE(page);
  // The detail page receives the tapped row's item unchanged, with act type 1.
  EXPECT_EQ(page->dataDic(), list->dataAry()[0]);
  EXPECT_EQ(page->actType(), 1);
  EXPECT_TRUE(page->hidesBottomBarWhenPushed());
  EXPECT_EQ(buttonTitle(*page), ActivityDetailVC::kSignUpTitle);
}

TEST_F(ActivityDetail, TheCreatorsHeadOpensTheirSpace) {
  Json item = activity(kOpenNotJoined);
  // With no picture, the head keeps its placeholder image, so the tap can find it by that image's
  // name.
  item["ActInfo"]["CreateUserPic"] = nullptr;  // the placeholder stays, so the head can be named
  auto page = openDetail(item);
  ASSERT_TRUE(platform::tap("userHead.png"));
  transition();
  settle();
  loop().drain();
  auto space = topAs<varsk::ActivityAdminVC>();
  ASSERT_TRUE(space);
  EXPECT_TRUE(space->hidesBottomBarWhenPushed());
  // The creator's page is handed the same activity info and asks the service for the creator's
  // record by user id.
  EXPECT_EQ(space->ActInfo(), page->ActInfo());
  EXPECT_EQ(lastFields("actgetcreate").at("uid"),
            std::to_string(item["ActInfo"]["UserId"].get<long long>()));
}

}  // namespace
