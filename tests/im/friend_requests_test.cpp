// The friend-request notices: how each kind shows, what showing marks read, and answering a
// request through the IM server.
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/widgets/ChatCell_msg.h"
#include "im/friends/ShowMsgListVC.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "tests/im/im_screens_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using namespace imscreens;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using varsk::ShowMsgListVC;

// The reason text of an open request; counting from 0, its characters 14 to 17 are the four the
// cell colours red.
constexpr const char* kAsk = "邮箱玩家请求添加你为好友，快点击验证吧！";

class FriendRequests : public ImScreensTest {
 protected:
  // Restores Asia/Shanghai before the base teardown, because a test below switches the device to
  // America/New_York and that zone would otherwise carry into later tests.
  void TearDown() override {
    platform::Device::setTimeZone("Asia/Shanghai");
    ImScreensTest::TearDown();
  }
  // Taps row 0 of the table on screen, which on the messages screen is the notices entry, and
  // returns the controller that arrived on top; callers check it before use.
  std::shared_ptr<ShowMsgListVC> openNotices() {
    EXPECT_TRUE(platform::pickRow(0));
    arrive();
    return top<ShowMsgListVC>();
  }
  std::shared_ptr<varsk::ChatCell_msg> cell(ShowMsgListVC& page, int row) {
    return std::dynamic_pointer_cast<varsk::ChatCell_msg>(page.tableView()->buildCell({0, row}));
  }
};

TEST_F(FriendRequests, ShowsEachNoticeAndMarksAllButOpenRequestsRead) {
  auto home = openHomeOnline();
  const std::string removal = "掌上战神将你从好友列表中删除";
  storeNotice("10001", "3", "掌上战神", removal, kT);
  storeNotice("10001", "1", "邮箱玩家", kAsk, kT + 60);
  // Reloads the home screen so that its unread count takes in the two notices just stored.
  home->refreshAndReloadUIData();
  EXPECT_EQ(home->alertMsgNum(), 2);

  // Switched before the list opens, so that its time labels are formatted in this zone.
  platform::Device::setTimeZone("America/New_York");
  auto page = openNotices();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->dataAry().size(), 2u);
  EXPECT_EQ(page->tableView()->frame(), (platform::Rect{0, 0, 320, 504}));
  EXPECT_SCREEN_SNAPSHOT("ShowMsgListVC_notices");

  // The open request: "点击验证" in red.
  auto ask = cell(*page, 0);
  // An attributed text marks a request that is still open; an answered one shows plain text only,
  // as the next test checks.
  ASSERT_TRUE(ask->lab_top()->attributedText());
  const auto& text = *ask->lab_top()->attributedText();
  EXPECT_EQ(text.string(), kAsk);
  EXPECT_EQ(text.attributesAt(14).foregroundColor, platform::Color::red());
  EXPECT_EQ(text.attributesAt(17).foregroundColor, platform::Color::red());
  // Characters 13 and 18 lie just outside the red run, so the run is exactly characters 14 to 17.
  EXPECT_NE(text.attributesAt(13).foregroundColor, platform::Color::red());
  EXPECT_NE(text.attributesAt(18).foregroundColor, platform::Color::red());
  // In the device's time zone, unlike the system messages.
  EXPECT_EQ(
      ask->lab_bottom()->text(),
      platform::DateFormatter::withStyles(platform::DateFormatter::Style::Short,
                                          platform::DateFormatter::Style::Short, "America/New_York")
          .format(static_cast<double>(kT + 60)));
  // Shanghai gives a different string for the same moment, so the check above really depends on
  // the device's zone.
  EXPECT_NE(ask->lab_bottom()->text(), platform::DateFormatter::withStyles(
                                           platform::DateFormatter::Style::Short,
                                           platform::DateFormatter::Style::Short, "Asia/Shanghai")
                                           .format(static_cast<double>(kT + 60)));

  // Row heights: the notice's height in the bubble plus 50.
  for (int row : {0, 1}) {
    const std::string reason =
        page->dataAry()[static_cast<std::size_t>(row)].msgReason.value_or("");
    // The bubble is 240 wide; a reason measuring 40 high, for example, gives a row of 90.
    EXPECT_EQ(page->tableView()->rectForRow({0, row}).size.height,
              varsk::ChatCell_msg::textHeight(reason, 240) + 50);
  }

  // Showing the list read the removal; the request stays unread until answered.
  ASSERT_TRUE(platform::goBack());
  arrive();
  // Two unread notices became one: being shown marked the removal read, but not the request.
  EXPECT_EQ(home->alertMsgNum(), 1);
  EXPECT_EQ(store().queryAlertMsgWithMyId("10001").at(0).msgReason, kAsk);

  // Tapping the removal does nothing.
  page = openNotices();
  // Row 1 is the removal, stored with the earlier time kT; only a request opens the 好友验证 alert.
  ASSERT_TRUE(platform::pickRow(*page->tableView(), 1));
  EXPECT_THAT(screen(), testing::Not(HasSubstr("好友验证")));
}

TEST_F(FriendRequests, AnAnswerGoesToTheAskerAndClosesTheRequest) {
  openHomeOnline();
  auto mailfan = startOther(ssoLogin("mailfan", "mail5678"));
  // Mailfan finds demo by nickname and then asks for friendship with the reply that the search
  // reported.
  ASSERT_EQ(mailfan.client->searchFriendInfoWithUserName("演示玩家"), varsk::IMSendResult::Sent);
  ASSERT_TRUE(waitFor(*mailfan.status, imstatus::kSearchAnswered));
  ASSERT_EQ(mailfan.client->addFriendActionWithData(
                *mailfan.status->last(imstatus::kSearchAnswered).data),
            varsk::IMSendResult::Sent);
  // The messages screen hears of it and grows its notices entry.
  ASSERT_TRUE(platform::expectOnScreen("消息通知"));

  auto page = openNotices();
  ASSERT_TRUE(page);
  ASSERT_TRUE(platform::pickRow(0));
  EXPECT_THAT(screen(), HasSubstr("alert \"好友验证\": \"邮箱玩家请求添加你为好友\""));
  ASSERT_TRUE(platform::answerAlert("拒绝"));
  ASSERT_TRUE(waitFor(*mailfan.status, imstatus::kFriendRequestResult));
  EXPECT_THAT(mailfan.status->texts(imstatus::kFriendRequestResult), ElementsAre("您被对方拒绝了"));
  // Refusing stores nothing: demo's store has no friend row for 10002.
  EXPECT_FALSE(store().queryFriendInfoWithUserID("10002", "10001").userID);

  // Answered: plain text, and a tap asks nothing.
  EXPECT_TRUE(store().queryAlertMsgWithMyId("10001").empty());
  auto shown = cell(*page, 0);
  EXPECT_EQ(shown->lab_top()->text(), kAsk);
  // No attributed text: the answered request shows plain, uncoloured text.
  EXPECT_FALSE(shown->lab_top()->attributedText());
  ASSERT_TRUE(platform::pickRow(0));
  EXPECT_THAT(screen(), testing::Not(HasSubstr("好友验证")));

  // Logged in elsewhere: back to the root.
  page->statusForIM(24, std::nullopt, std::nullopt);
  arrive();
  EXPECT_EQ(depth(), 1u);
}

// An answer that cannot go out leaves the request open for another try, and says why.
TEST_F(FriendRequests, AnAnswerWithoutTheLinkKeepsTheRequestOpen) {
  // A session is stored but no client is started, so the answer has no link to go out on.
  storeImSession({"10001", "c3Q=", "DemoPlayer"});
  varsk::AlertMsgBean ask;
  ask.myID = "10001";
  ask.userName = "邮箱玩家";
  // 72 bytes, one more than the 71 that answering rejects as invalid, so the failure here comes
  // from the missing link.
  ask.userData = Bytes(72, 0);
  ask.msgTime = std::to_string(kT);
  ask.msgReason = kAsk;
  // Type 1 is an open request, the kind that asks for an answer when tapped.
  ask.msgType = "1";
  store().addAlertMsg(ask);
  auto page = platform::make<ShowMsgListVC>();
  navigation_->pushViewController(page, false);
  arrive();
  for (const char* answer : {"同意", "拒绝"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(platform::pickRow(0));
    ASSERT_TRUE(platform::answerAlert(answer));
    EXPECT_THAT(screen(), HasSubstr("hud: \"网络错误\""));
    ASSERT_EQ(page->dataAry().size(), 1u);
    // Neither answer closes the request, so the second round can still tap it and answer.
    EXPECT_TRUE(ShowMsgListVC::isOpenRequest(page->dataAry()[0]));
    EXPECT_EQ(store().queryAlertMsgWithMyId("10001").size(), 1u) << "still unread";
    EXPECT_FALSE(store().queryFriendInfoWithUserID("10001", "0").userID);
    loop().advance(2.5);
  }
}

}  // namespace
