#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activities/activity/ActivityDetailVC.h"
#include "activities/activity/ActivityListVC.h"
#include "app/location/UserLocation.h"
#include "tests/activities/welfare_fixture.h"

namespace {

using ::testing::HasSubstr;
using varsk::ActivityDetailVC;
using varsk::ActivityListVC;

// The player's own sign-up and cancel show in the activity's head count: on the detail page at
// once, and on the list's card and the detail page when they are opened again.
class ActivitySignUpCount : public welfaretest::WelfareTest {
 protected:
  void SetUp() override {
    WelfareTest::SetUp();
    service().patchAccount(welfaretest::kUserId, {{"IsBindMobile", 1}, {"Mobile", "13800138000"}});
    varsk::UserLocation::store("上海市");
  }

  // The city list opened anew from the page under it; its first card is the open activity
  // 春季5V5友谊赛.
  void openListAndFirstActivity() {
    openLoaded(platform::make<ActivityListVC>());
    ASSERT_TRUE(platform::expectOnScreen("春季5V5友谊赛"));
    listed = screen();
    ASSERT_TRUE(platform::pickRow(0));
    transition();
    settle();
    loop().drain();
    ASSERT_TRUE(topAs<ActivityDetailVC>());
  }
  void backToTheStart() {
    back();
    back();
  }

  std::string listed;
};

TEST_F(ActivitySignUpCount, ASignUpCountsAndACancelUncounts) {
  openListAndFirstActivity();
  EXPECT_THAT(listed, HasSubstr("\"6/20人\""));
  EXPECT_THAT(screen(), HasSubstr("\"报名人数：6/20人\""));
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kSignUpTitle));
  ASSERT_TRUE(platform::expectOnScreen("\"报名成功\""));
  EXPECT_THAT(screen(), HasSubstr("\"报名人数：7/20人\""));
  advance(2.5);
  backToTheStart();

  openListAndFirstActivity();
  EXPECT_THAT(listed, HasSubstr("\"7/20人\""));
  EXPECT_THAT(screen(), HasSubstr("\"报名人数：7/20人\""));
  ASSERT_TRUE(platform::tap(ActivityDetailVC::kCancelTitle));
  ASSERT_TRUE(platform::answerAlert("确定"));
  ASSERT_TRUE(platform::expectOnScreen("\"取消操作成功\""));
  EXPECT_THAT(screen(), HasSubstr("\"报名人数：6/20人\""));
  advance(2.5);
  backToTheStart();

  openListAndFirstActivity();
  EXPECT_THAT(listed, HasSubstr("\"6/20人\""));
  EXPECT_THAT(screen(), HasSubstr("\"报名人数：6/20人\""));
}

}  // namespace
