/*
 * Covers the Mine tab on top of MineTest, which points the score, memoir and page-view hosts at
 * the sim before each test. MineTab adds the header view, a freshly built messages row and a tab
 * round-trip that re-shows Mine and settles its requests. The tests follow the unread count from
 * the stored id to the badge and back to zero, the logged-out and logged-in header layouts, the
 * win-rate bar for several records, and the record and activity pages. HeadImage logs in and opens
 * Mine in its SetUp. It then drives the source sheet and the image picker, and checks the upload
 * and its failure cases.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activities/activity/MyActivityListVC.h"
#include "app/login/LoginVC.h"
#include "app/widgets/HomeCell_fourth.h"
#include "home/mine/HomeView_Top.h"
#include "home/mine/OSMessageVC.h"
#include "home/mine/RecordDetailVC.h"
#include "platform/graphics/TextLayout.h"
#include "platform/services/ServiceSettings.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImagePickerController.h"
#include "shared/Base64.h"
#include "tests/home/mine_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using minetest::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::envelope;
using testsupport::kEveryTime;
using varsk::HomeView_Top;

class MineTab : public minetest::MineTest {
 protected:
  // The header is the Mine controller's userView; it holds the login invitation as well as the
  // player view.
  std::shared_ptr<HomeView_Top> header() { return mine()->userView(); }
  // Built anew on each call from section 1 row 1, so it reflects the current count, not a cached
  // cell.
  std::shared_ptr<varsk::HomeCell_fourth> messagesRow() {
    return std::dynamic_pointer_cast<varsk::HomeCell_fourth>(
        mine()->tableView()->buildCell({1, 1}));
  }
  // Shows the Mine tab again, as the player does by switching tabs.
  void comeBackToMine() {
    // Leaving and coming back re-runs Mine's appearance work, and settle() lets its new requests
    // be answered.
    ASSERT_TRUE(platform::switchTab("首页"));
    ASSERT_TRUE(platform::switchTab("我的"));
    settle();
  }
};

TEST_F(MineTab, TheUnreadCountShowsOnTheEntryAndTheTabUntilTheMessagesAreRead) {
  storeLogin("110");
  startOnMine();
  // The sim's newest message id is 112. With 110 stored, the two ids above it make a count of 2.
  EXPECT_EQ(mine()->personMsgID(), "112");
  EXPECT_EQ(mine()->red_num(), 2) << "112 and 111 are newer than 110";
  EXPECT_EQ(mineBadge(), "2");
  EXPECT_FALSE(messagesRow()->lab_right_red()->isHidden());
  EXPECT_EQ(messagesRow()->lab_right_red()->text(), "2");
  EXPECT_THAT(platform::describeScreen(), HasSubstr("tabs: 首页 资讯 百科 [我的](2)"));

  // Opening the messages page hands it the newest id, and coming back clears the count, the badge
  // and the red label.
  ASSERT_TRUE(platform::pickRow(1, 1));
  arrive();
  auto messages = top<varsk::OSMessageVC>();
  ASSERT_TRUE(messages);
  EXPECT_EQ(messages->personMsgID(), "112");
  EXPECT_TRUE(messages->hidesBottomBarWhenPushed());
  ASSERT_TRUE(platform::goBack());
  arrive();
  EXPECT_EQ(mine()->red_num(), 0);
  EXPECT_EQ(mineBadge(), std::nullopt);
  EXPECT_TRUE(messagesRow()->lab_right_red()->isHidden());
}

TEST_F(MineTab, RightAfterALoginNoCountShows) {
  // A stored id of "0" is sent as mid unchanged, and the count stays 0 although the newest id is
  // 112.
  storeLogin("0");
  startOnMine();
  EXPECT_EQ(service().lastRequest("QueryPersonMsgID")->fields.at("mid"), "0");
  EXPECT_EQ(mine()->personMsgID(), "112");
  EXPECT_EQ(mine()->red_num(), 0);
  EXPECT_EQ(mineBadge(), std::nullopt);
}

TEST_F(MineTab, AFailedUnreadQueryLeavesTheCountToThePoll) {
  storeLogin("110");
  // With the reply dropped, a failure hud shows and both the count and the id keep their starting
  // values.
  service().script("QueryPersonMsgID", testsupport::dropped());
  startOnMine();
  EXPECT_TRUE(platform::expectOnScreen("hud: \"请求失败，请稍后重试!\""));
  EXPECT_EQ(mine()->red_num(), 0);
  EXPECT_EQ(mine()->personMsgID(), "0");
}

TEST_F(MineTab, ATabLoadedLoggedOutHearsThePollOnceThePlayerLogsIn) {
  // Loaded while logged out, the tab registers one poll observer. The round-trip registers it
  // again without adding a second.
  startOnMine();
  auto& center = platform::NotificationCenter::defaultCenter();
  EXPECT_EQ(center.observerCount("PersionMsgNotification"), 1u);
  comeBackToMine();
  EXPECT_EQ(center.observerCount("PersionMsgNotification"), 1u) << "registered again, not twice";

  storeLogin("120");
  // The poll payload uses maxidkey and countkey. The values are read straight after post() with no
  // settle(), so the update happens during the post itself.
  center.post("PersionMsgNotification", Json{{"maxidkey", 125}, {"countkey", 5}});
  EXPECT_EQ(mine()->personMsgID(), "125");
  EXPECT_EQ(mine()->red_num(), 5);
  ASSERT_TRUE(platform::pickRow(1, 1));
  arrive();
  EXPECT_EQ(top<varsk::OSMessageVC>()->personMsgID(), "125");
}

TEST_F(MineTab, LoggedOutTheHeaderInvitesToLogIn) {
  startOnMine();
  auto top = header();
  EXPECT_FALSE(top->loginView()->isHidden());
  EXPECT_TRUE(top->userView()->isHidden());
  // The header starts below the 20-high status bar and is 140 tall.
  EXPECT_EQ(top->frame(), (platform::Rect{0, 20, 320, 140}));
  const auto& parts = top->loginView()->subviews();
  ASSERT_EQ(parts.size(), 2u);
  // A 70-square head at x 125 is centred on the 320-wide screen (125 + 35 = 160), and a radius of
  // half its side makes it round.
  EXPECT_EQ(parts[0]->frame(), (platform::Rect{125, 23, 70, 70}));
  EXPECT_EQ(parts[0]->layer().cornerRadius(), 35);
  // The label's y is 23 + 70 + 12 = 105, and its x of 110 with width 100 centres it on 160.
  EXPECT_EQ(parts[1]->frame(), (platform::Rect{110, 105, 100, 18}))
      << "12 below the head, centred on it";
  EXPECT_EQ(mineBadge(), std::nullopt);
  EXPECT_TEXT_SNAPSHOT("HomeVC_fourth_loggedOut", platform::describeScreen());

  // Both the login button and the default head picture push LoginVC and hide the tab bar, and
  // going back must succeed before the next target.
  for (const char* target : {"登录", "userHeadDefalut.png"}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(platform::tap(target));
    arrive();
    ASSERT_TRUE(this->top<varsk::LoginVC>());
    EXPECT_TRUE(delegate_->tabBarVC()->isTabBarHidden());
    ASSERT_TRUE(platform::goBack());
    arrive();
  }
}

TEST_F(MineTab, LoggedInTheHeaderShowsThePlayerAndTheBattleStatistics) {
  storeLogin("0");
  startOnMine();
  // The win rate only appears once the score reply is handled, so the layout is checked after it.
  ASSERT_TRUE(platform::expectOnScreen("\"胜率55%\""));
  auto top = header();
  EXPECT_TRUE(top->loginView()->isHidden());
  EXPECT_FALSE(top->userView()->isHidden());
  EXPECT_EQ(top->userNameLab()->text(), "demo");
  EXPECT_EQ(top->headImg()->frame().origin.y, 35);
  // The head's centre sits a third of the way across the left half plus 10, about 63.33.
  EXPECT_NEAR(top->headImg()->center().x, 160.0 / 3 + 10, 1e-9);
  const double nameWidth = platform::measureText("demo", platform::Font::system(14)).width;
  // The VIP badge follows the measured name: with a name width w it sits at x = w + 135 and y =
  // 39.5 + 4.5 = 44, sized 32 by 12.
  EXPECT_EQ(top->vipImg()->frame(), (platform::Rect{nameWidth + 130 + 5, 39.5 + 4.5, 32, 12}));
  EXPECT_EQ(testsupport::pictureName(top->vipImg()->image()), "VIP3.png");
  EXPECT_EQ(service().lastRequest("vrkscore")->fields.at("uid"), "10001");
  EXPECT_THAT(eventIds(),
              ::testing::IsSupersetOf({"event_PersonRecord", "event_PersonRecordSuccess"}));
  EXPECT_TEXT_SNAPSHOT("HomeVC_fourth_loggedIn", platform::describeScreen());

  // A stored record with level 0 makes the badge disappear on the next appearance.
  Json beginner = shelltest::userRecord();
  beginner["level"] = 0;
  defaults().set("baseInfo", beginner);
  comeBackToMine();
  EXPECT_TRUE(top->vipImg()->isHidden()) << "no badge below level 1";

  // A forced logout brings the invitation back.
  defaults().remove("baseInfo");
  platform::NotificationCenter::defaultCenter().post("loginOutNotification_fourth");
  EXPECT_FALSE(top->loginView()->isHidden());
}

TEST_F(MineTab, TheWinRateBarGrowsToTheShareOfWins) {
  storeLogin("0");
  startOnMine();
  struct Case {
    int total, wins;
    double width;
    const char* rate;
  };
  // The bar's width is half the screen times wins over total. For 2 of 3 that is 160 * 2/3, about
  // 106.667, and the rate rounds to 67%. 0 of 0 gives width 0 and 0%, and 6 wins of 4 gives 240
  // and 150%.
  for (const auto& c : {Case{0, 0, 0, "胜率0%"}, Case{3, 2, 320 * 0.5 * (2.0f / 3.0f), "胜率67%"},
                        Case{8, 8, 160, "胜率100%"}, Case{4, 6, 240, "胜率150%"}}) {
    SCOPED_TRACE(c.rate);
    service().patchAccount("10001", {{"battles", {{"TL", c.total}, {"Win", c.wins}}}});
    comeBackToMine();
    auto top = header();
    // The totals update as soon as the tab re-appears, but the percentage text is only checked
    // after the bar's animation time has passed.
    EXPECT_EQ(top->leftLab()->text(), "总场次：" + std::to_string(c.total)) << "at once";
    EXPECT_EQ(top->rightLab()->text(), "胜场：" + std::to_string(c.wins));
    EXPECT_NEAR(top->progress_view()->frame().size.width, c.width, 1e-4);
    loop().advance(HomeView_Top::kBarAnimationDuration);
    EXPECT_EQ(top->progressLab()->text(), c.rate) << "once the bar has grown";
    EXPECT_FALSE(top->progressLab()->isHidden());
  }
  // A rate above 1 makes the bar wider than its track, so the track clips it.
  EXPECT_TRUE(header()->progress_view()->superview()->clipsToBounds())
      << "a rate above 1 is cut at the bar's end";
}

TEST_F(MineTab, TheRecordButtonAndTheHomeTileOpenTheSameRecordPage) {
  storeLogin("0");
  startOnMine();
  // The record button on Mine and the fun_7 tile on Home both push RecordDetailVC with the tab bar
  // hidden. The Home copy loads recordURL().
  ASSERT_TRUE(platform::tap("btn_next.png"));
  arrive();
  auto fromMine = top<varsk::RecordDetailVC>();
  ASSERT_TRUE(fromMine);
  EXPECT_TRUE(fromMine->hidesBottomBarWhenPushed());
  ASSERT_TRUE(platform::goBack());
  arrive();
  ASSERT_TRUE(platform::switchTab("首页"));
  ASSERT_TRUE(platform::tap("fun_7.png"));
  arrive();
  auto fromHome = top<varsk::RecordDetailVC>(0);
  ASSERT_TRUE(fromHome);
  EXPECT_EQ(fromHome->webView()->request().url, varsk::RecordDetailVC::recordURL());
}

TEST_F(MineTab, TheActivitiesEntryOpensThePlayersJoinedActivities) {
  storeLogin("0");
  startOnMine();
  // Section 2 row 0 is the activities entry, and its page lists the three activities the sim's
  // demo player joined.
  ASSERT_TRUE(platform::pickRow(2, 0));
  arrive();
  auto page = top<varsk::MyActivityListVC>();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->hidesBottomBarWhenPushed());
  EXPECT_TRUE(platform::expectOnScreen("navigation: [back.png] \"我的活动\" [more.png]"));
  EXPECT_EQ(page->dataAry().size(), 3u) << "the demo player joined three";
}

class HeadImage : public MineTab {
 protected:
  // Every HeadImage test starts logged in with stored id "0" and the Mine tab already shown.
  void SetUp() override {
    MineTab::SetUp();
    storeLogin("0");
    startOnMine();
  }
  void openSheet() {
    // The head image is tapped by its identifier, and the sheet carries a title, two sources and a
    // cancel button.
    ASSERT_TRUE(platform::tap("#headImg"));
    EXPECT_THAT(platform::describeScreen(),
                HasSubstr("sheet: [请选择图片来源] [照相机] [相册] [取消]"));
  }
  std::shared_ptr<platform::ImagePickerController> picker() {
    return std::dynamic_pointer_cast<platform::ImagePickerController>(
        delegate_->window()->topPresentedViewController());
  }
  ::testing::AssertionResult pickerArrives() {
    // The picker counts as arrived only once it is presented and no screen is still moving.
    return testsupport::waitUntil(
        [this] { return picker() && !testsupport::screensInTransition(); });
  }
  // Picks the picture the picker shows.
  void pickFrom(const char* source) {
    openSheet();
    ASSERT_TRUE(platform::answerAlert(source));
    ASSERT_TRUE(pickerArrives());
    // Tapping the picker's choose button takes whatever picture it shows.
    ASSERT_TRUE(platform::tap(platform::ImagePickerController::kChooseTitle));
  }
};

TEST_F(HeadImage, OnlyTheTwoSourcesOpenThePicker) {
  // Answering with the sheet's title or with cancel must not present a picker, even after a full
  // transition's time.
  for (const char* button : {"请选择图片来源", "取消"}) {
    SCOPED_TRACE(button);
    openSheet();
    ASSERT_TRUE(platform::answerAlert(button));
    loop().advance(platform::kScreenTransitionDuration);
    EXPECT_FALSE(picker());
  }
  openSheet();
  ASSERT_TRUE(platform::answerAlert("照相机"));
  ASSERT_TRUE(pickerArrives());
  EXPECT_EQ(picker()->sourceType(), platform::ImagePickerSourceType::Camera);
  EXPECT_TRUE(picker()->allowsEditing());
  EXPECT_THAT(picker()->mediaTypes(), ElementsAre("public.image"));
  EXPECT_EQ(platform::Application::shared().statusBarStyle(),
            platform::StatusBarStyle::LightContent);
  ASSERT_TRUE(platform::tap("取消"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  EXPECT_FALSE(picker());

  // With the camera reported as absent, the same camera choice opens the photo library instead and
  // useCamera() is false.
  platform::ServiceSettings::shared().set("camera.present", false);
  openSheet();
  ASSERT_TRUE(platform::answerAlert("照相机"));
  ASSERT_TRUE(pickerArrives());
  EXPECT_FALSE(mine()->useCamera());
  EXPECT_EQ(picker()->sourceType(), platform::ImagePickerSourceType::PhotoLibrary)
      << "without a camera the library opens";
}

TEST_F(HeadImage, APickedPictureIsUploadedAsA300PixelPng) {
  pickFrom("相册");
  EXPECT_TRUE(platform::expectOnScreen("hud: \"上传头像成功！\""));
  auto sent = service().lastRequest("UploadImageFile");
  ASSERT_TRUE(sent);
  for (const char* field : {"UserId", "ST", "platform", "srv_id", "userName"})
    EXPECT_TRUE(sent->fields.count(field)) << field;
  EXPECT_EQ(sent->fields.at("UserId"), "10001");
  // The data field must be strict Base64 of a PNG, checked by its signature, whose pixels are 300
  // by 300.
  auto bytes = varsk::Base64::decodeStrict(sent->fields.at("data"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 4), "\x89PNG");
  auto picture = platform::Image::fromData(*bytes);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixels().width, 300);
  EXPECT_EQ(picture->pixels().height, 300);

  // The stored UserImage is the address from the service's reply, under the sim's uploads path for
  // this user.
  const std::string stored = defaults().dictionary("baseInfo").value("UserImage", "");
  EXPECT_THAT(stored, ::testing::StartsWith(sim().baseUrl() + "/uploads/head/10001_"))
      << "the address the service answered with";
  EXPECT_EQ(header()->headImg()->image()->pixels().width, 300);
  EXPECT_THAT(eventIds(),
              ::testing::IsSupersetOf({"dravChangeHeadImg", "dravChangeHeadImgSuccess"}));
  ASSERT_TRUE(testsupport::waitForTransitions());
  EXPECT_FALSE(picker()) << "the picker has gone";
  // After 2.5 more time units only the Mine controller remains on its navigation stack.
  loop().advance(2.5);
  EXPECT_EQ(mineNavigation().viewControllers().size(), 1u);
}

TEST_F(HeadImage, AFailedUploadKeepsTheOldPicture) {
  struct Case {
    sim::ScriptedReply reply;
    const char* toast;
  };
  // Both an error envelope from the service and a dropped request must each show their own toast.
  for (const auto& c :
       {Case{envelope(9999, "服务器繁忙", nullptr, kEveryTime), "上传头像失败，请稍后重试!"},
        Case{testsupport::dropped(), "请求失败，请稍后重试!"}}) {
    SCOPED_TRACE(c.toast);
    service().script("UploadImageFile", c.reply);
    pickFrom("相册");
    EXPECT_TRUE(platform::expectOnScreen(std::string("hud: \"") + c.toast + "\""));
    // A failure stores no UserImage, keeps the default head picture and leaves no uploading hud
    // behind.
    EXPECT_FALSE(defaults().dictionary("baseInfo").contains("UserImage"));
    EXPECT_EQ(testsupport::pictureName(header()->headImg()->image()),
              HomeView_Top::kDefaultHeadImage);
    EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("正在上传...")));
    // The loop runs 2.5 more time units, as after a success, before the next case picks again.
    loop().advance(2.5);
  }
}

}  // namespace
