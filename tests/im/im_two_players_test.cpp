// Two players who are no friends yet, each on an IM client of their own, through the simulated
// IM server: one finds the other by nickname and asks, the other agrees, they chat both ways
// online, a message waits for the other's next login, and the friendship is deleted again.
#include <string>
#include <vector>

#include "tests/im/im_session_fixture.h"

namespace {

using namespace imtest;
using varsk::IMSendResult;

std::vector<std::string> texts(const std::string& me, const std::string& partner) {
  std::vector<std::string> out;
  for (const auto& m : varsk::IMFMDBTool::instance().queryAllUserDetailMsgWithMyId(me, partner, 0))
    out.push_back(varsk::readUtf16Field(m.msgContentData->data(), m.msgContentData->size()));
  return out;
}

TEST_F(ImSessionTest, TwoPlayersBecomeFriendsChatAndPartAgain) {
  const auto demoAccount = ssoLogin("demo", "demo1234");
  const auto bobAccount = ssoLogin("bob", "bob2024pw");
  ASSERT_TRUE(startAndWaitOnline(demoAccount));
  auto& bob = startOther(bobAccount);
  auto& demo = status();

  // Demo finds bob and asks; bob is told and agrees.
  ASSERT_EQ(im().searchFriendInfoWithUserName("铁壁守卫"), IMSendResult::Sent);
  ASSERT_TRUE(waitFor(demo, imstatus::kSearchAnswered));
  const auto found = demo.last(imstatus::kSearchAnswered);
  ASSERT_EQ(found.text, kBobName);
  ASSERT_EQ(im().addFriendActionWithData(found.data.value_or(Bytes())), IMSendResult::Sent);
  ASSERT_TRUE(waitFor(*bob.status, imstatus::kFriendRequestReceived));
  EXPECT_EQ(bob.status->last(imstatus::kFriendRequestReceived).text, kDemoName);
  auto requests = store().queryAlertMsgWithMyId("10012");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].msgReason, "演示玩家请求添加你为好友，快点击验证吧！");
  ASSERT_EQ(bob.client->addedFriendReturnWithData(*requests[0].userData, 0), IMSendResult::Sent);
  EXPECT_EQ(store().queryFriendInfoWithUserID("10001", "10012").userName, kDemoName);

  ASSERT_TRUE(waitFor(demo, imstatus::kFriendRequestResult));
  EXPECT_EQ(demo.texts(imstatus::kFriendRequestResult), std::vector<std::string>{"添加好友成功"});
  EXPECT_EQ(store().queryFriendInfoWithUserID("10012", "10001").userStatus, "1");
  EXPECT_EQ(store().queryAllAlertMsgWithMyId("10001")[0].msgReason,
            "铁壁守卫通过了你的好友验证请求");
  EXPECT_EQ(imServer().friendsOf(kDemo), (std::vector<std::uint32_t>{kAlice, kBob}));

  // Online both ways, each acknowledged.
  ASSERT_EQ(im().queryInfoWithMsgStr("你好，鲍勃", "10012"), IMSendResult::Sent);
  ASSERT_TRUE(waitFor(*bob.status, imstatus::kChatReceived));
  ASSERT_TRUE(waitFor(demo, imstatus::kChatReceipt));
  loop().advance(1);
  ASSERT_EQ(bob.client->queryInfoWithMsgStr("你好！", "10001"), IMSendResult::Sent);
  ASSERT_TRUE(waitFor(demo, imstatus::kChatReceived));
  ASSERT_TRUE(waitFor(*bob.status, imstatus::kChatReceipt));
  EXPECT_EQ(texts("10001", "10012"), (std::vector<std::string>{"你好！", "你好，鲍勃"}));
  EXPECT_EQ(texts("10012", "10001"), (std::vector<std::string>{"你好！", "你好，鲍勃"}));
  for (const auto& m : store().queryAllUserDetailMsgWithMyId("10001", "10012", 0))
    EXPECT_EQ(m.sendStatusTag, 1);

  // Bob leaves; demo's next message waits at the server and reaches bob at his next login.
  bob.client->loginOutAction();
  ASSERT_TRUE(waitFor(demo, imstatus::kFriendOnlineChanged));
  EXPECT_EQ(demo.texts(imstatus::kFriendOnlineChanged).back(), std::string(kBobName) + ",离线");
  loop().advance(1);
  ASSERT_EQ(im().queryInfoWithMsgStr("下线了？", "10012"), IMSendResult::Sent);
  EXPECT_EQ(demo.reports.back().code, imstatus::kOfflineChatSent);
  ASSERT_TRUE(waitUntil([&] { return imServer().keptFor(kBob) == 1; }));
  start(*bob.client, bobAccount);
  ASSERT_TRUE(waitFor(*bob.status, imstatus::kChatReceived, 2));
  EXPECT_EQ(texts("10012", "10001").front(), "下线了？");
  EXPECT_EQ(store().queryAllUserDetailMsgWithMyId("10012", "10001", 0)[0].sendStatusTag, 3);

  // Demo deletes bob: both lose the friend and the conversation; bob is told who it was.
  ASSERT_TRUE(waitFor(demo, imstatus::kFriendOnlineChanged, 2));
  ASSERT_EQ(im().deleteFriendAction(store().queryFriendInfoWithUserID("10012", "10001")),
            IMSendResult::Sent);
  ASSERT_TRUE(waitFor(demo, imstatus::kFriendDeletionResult));
  EXPECT_EQ(demo.texts(imstatus::kFriendDeletionResult), std::vector<std::string>{"删除成功"});
  ASSERT_TRUE(waitFor(*bob.status, imstatus::kDeletedByFriend));
  EXPECT_EQ(bob.status->texts(imstatus::kDeletedByFriend), std::vector<std::string>{kDemoName});
  EXPECT_TRUE(texts("10001", "10012").empty());
  EXPECT_TRUE(texts("10012", "10001").empty());
  EXPECT_FALSE(store().queryFriendInfoWithUserID("10001", "10012").userID);
  EXPECT_EQ(imServer().friendsOf(kBob), (std::vector<std::uint32_t>{kAlice, 10013}));
}

}  // namespace
