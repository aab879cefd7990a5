// Two players through the IM screens and the simulated IM server: demo, on the screens, adds bob
// from the add-friend page and accepts mailfan from the request list, then chats with bob on the
// chat screen while bob answers from his own IM client.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "im/chat/ChatMsgVC.h"
#include "im/friends/AddFriendVC.h"
#include "im/friends/IMFriendListVC.h"
#include "im/friends/ShowMsgListVC.h"
#include "im/messages/ChatShowListCell.h"
#include "tests/im/im_screens_fixture.h"

namespace {

using namespace imscreens;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TwoPlayersOnScreens : public ImScreensTest {};

TEST_F(TwoPlayersOnScreens, AddAcceptAndChat) {
  auto home = openHomeOnline();
  auto bob = startOther(ssoLogin("bob", "bob2024pw"));
  auto mailfan = startOther(ssoLogin("mailfan", "mail5678"));

  // Demo finds bob on the add-friend page and asks; bob agrees.
  ASSERT_TRUE(platform::tap("imaddfriend.png"));
  arrive();
  ASSERT_TRUE(platform::type("请输入要查找的用户昵称", "铁壁守卫\n"));
  ASSERT_TRUE(platform::expectOnScreen("row 0.0:"));
  ASSERT_TRUE(platform::pickRow(0));
  ASSERT_TRUE(platform::answerAlert("确定"));
  ASSERT_TRUE(waitFor(*bob.status, imstatus::kFriendRequestReceived));
  ASSERT_EQ(bob.client->addedFriendReturnWithData(
                *store().queryAlertMsgWithMyId("10012").at(0).userData, 0),
            varsk::IMSendResult::Sent);
  ASSERT_TRUE(platform::expectOnScreen("hud: \"添加好友成功\""));
  ASSERT_TRUE(platform::goBack());
  arrive();

  // Mailfan asks demo; demo accepts from the request list behind the notices entry.
  ASSERT_EQ(mailfan.client->searchFriendInfoWithUserName("演示玩家"), varsk::IMSendResult::Sent);
  ASSERT_TRUE(waitFor(*mailfan.status, imstatus::kSearchAnswered));
  ASSERT_EQ(mailfan.client->addFriendActionWithData(
                *mailfan.status->last(imstatus::kSearchAnswered).data),
            varsk::IMSendResult::Sent);
  ASSERT_TRUE(platform::expectOnScreen("消息通知"));
  ASSERT_TRUE(platform::pickRow(0));
  arrive();
  ASSERT_TRUE(top<varsk::ShowMsgListVC>());
  ASSERT_TRUE(platform::pickRow(0));
  ASSERT_TRUE(platform::answerAlert("同意"));
  ASSERT_TRUE(waitFor(*mailfan.status, imstatus::kFriendRequestResult));
  EXPECT_THAT(mailfan.status->texts(imstatus::kFriendRequestResult), ElementsAre("添加好友成功"));
  ASSERT_TRUE(platform::goBack());
  arrive();

  // All three friends are listed; bob's row opens the chat.
  ASSERT_TRUE(platform::tap("imfriend"));
  arrive();
  auto friends = top<varsk::IMFriendListVC>();
  ASSERT_TRUE(friends);
  ASSERT_TRUE(waitUntil([&] { return friends->dataAry().size() == 3; }));
  ASSERT_TRUE(platform::tap("铁壁守卫"));
  arrive();
  auto chat = top<varsk::ChatMsgVC>();
  ASSERT_TRUE(chat);
  ASSERT_TRUE(platform::type("#chatInput", "你好，鲍勃\n"));
  ASSERT_TRUE(waitFor(*bob.status, imstatus::kChatReceived));
  ASSERT_TRUE(platform::expectOnScreen("你好，鲍勃"));
  ASSERT_TRUE(waitUntil([&] {
    return !chat->dataAry().empty() && chat->dataAry().back().sendStatusTag == 1;
  })) << "bob's receipt marks it delivered";

  ASSERT_EQ(bob.client->queryInfoWithMsgStr("你好！", "10001"), varsk::IMSendResult::Sent);
  ASSERT_TRUE(platform::expectOnScreen("你好！"));
  ASSERT_EQ(chat->dataAry().size(), 2u);
  EXPECT_EQ(varsk::ChatMsgVC::messageText(chat->dataAry().back()), "你好！");

  // Back on the messages screen the conversation is listed, read.
  navigation_->popToViewController(home.get(), false);
  arrive();
  ASSERT_TRUE(platform::expectOnScreen("铁壁守卫"));
  auto row =
      std::dynamic_pointer_cast<varsk::ChatShowListCell>(home->tableView()->buildCell({0, 1}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->lab_up()->text(), "铁壁守卫");
  EXPECT_EQ(row->lab_down()->text(), "你好！");
  EXPECT_TRUE(row->lab_right_red()->isHidden());
}

}  // namespace
