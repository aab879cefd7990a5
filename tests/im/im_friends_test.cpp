// The friend operations of the IM client against the simulated IM server: the nickname search,
// friend requests and their results, answers to requests, deletions and the notices of each,
// with what they store and report; and what happens without a connection.
#include <string>
#include <vector>

#include "im/IMHelperTool.h"
#include "platform/services/sound/SystemSounds.h"
#include "shared/im/IMFrameBuilder.h"
#include "sim/im/ImServerFrames.h"
#include "tests/im/im_session_fixture.h"

namespace {

using namespace imtest;
using sim::ImServerFrames;
using varsk::AlertMsgBean;
using varsk::IMSendResult;
using varsk::Person;

// A player that demo's store has no row for, used for the request that is refused.
constexpr std::uint32_t kCarol = 10013;
// Online and with an address, so an accepted request stores status 1 and the address as text.
const ImServerFrames::Player kBobOnline{kBob, kBobName, true, kLoopback};
// 127.0.0.1 as the store keeps it.
const std::string kLoopbackText = std::to_string(static_cast<std::int32_t>(kLoopback));

// Only the two ids are set; queryFriendExist and deleteMyFriend are given no more than this.
Person friendOfDemo(const std::string& id) {
  Person p;
  p.myID = "10001";
  p.userID = id;
  return p;
}

// What a search reply hands on: the frame from byte 8.
Bytes searchInput(const ImServerFrames::Player& found) {
  // Drops the 8-byte header, which leaves the 421 bytes that a search report carries as its data.
  Bytes frame = ImServerFrames::searchReply(found);
  return Bytes(frame.begin() + 8, frame.end());
}

// A received line of chat with a partner, stored to see whether a friend change keeps the
// conversation or drops it.
varsk::ChatBean line(const std::string& partner, const std::string& text) {
  varsk::ChatBean c;
  c.myID = "10001";
  c.userID = partner;
  c.senderTag = 2;
  c.msgTime = "1773108000";
  c.msgContentData = varsk::utf16leBytes(text);
  c.sendStatusTag = 1;
  return c;
}

class ImFriendsTest : public ImSessionTest {
 protected:
  // Demo is online and earlier reports are cleared, so each test reads only the codes that its own
  // calls produce.
  void SetUp() override {
    ImSessionTest::SetUp();
    ASSERT_TRUE(startAndWaitOnline(ssoLogin("demo", "demo1234")));
    status().reports.clear();
  }

  // The newest notice comes first: the result loop reads front() for the notice that each case has
  // just added.
  std::vector<AlertMsgBean> notices() { return store().queryAllAlertMsgWithMyId("10001"); }
  std::size_t conversationWith(const std::string& id) {
    return store().queryAllUserDetailMsgWithMyId("10001", id, 0).size();
  }
};

TEST_F(ImFriendsTest, ASearchSendsTheTypedNameAndReportsEachReplyWhole) {
  EXPECT_EQ(im().searchFriendInfoWithUserName("abc"), IMSendResult::Sent);
  EXPECT_EQ(status().codes(), std::vector<int>{imstatus::kSearchBuilt});
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::SearchUser, kDemo) == 1; }));
  // The exact 22 bytes the server received for the search of abc.
  EXPECT_EQ(lastReceived(IMCommand::SearchUser, kDemo),
            (Bytes{0x36, 0x60, 2, 0, 22, 0,    0, 0,    0x11, 0x27, 0,
                   0,    0,    0, 6, 0,  0x61, 0, 0x62, 0,    0x63, 0}));

  im().searchFriendInfoWithUserName("风之");
  ASSERT_TRUE(waitFor(imstatus::kSearchAnswered));
  const auto found = status().last(imstatus::kSearchAnswered);
  EXPECT_EQ(found.text, kAliceName);
  ASSERT_TRUE(found.data);
  // The whole reply after its header, starting with the found player's id.
  EXPECT_EQ(found.data->size(), 421u);
  EXPECT_EQ(varsk::getU32(found.data->data()), kAlice);

  // A reply too short to be asked for friendship, and one whose name is empty, come with an
  // empty name (the add-friend screen lists neither) and the reply as it came.
  Bytes shortReply = varsk::IMFrameBuilder::header(IMCommand::SearchUser, 8 + 20);
  varsk::putU32(shortReply, 8, kBob);
  ASSERT_TRUE(serve(shortReply, imstatus::kSearchAnswered));
  EXPECT_EQ(status().reports.back().text, "");
  // The data is the reply body as it was received, not padded to full length.
  EXPECT_EQ(status().reports.back().data, Bytes(shortReply.begin() + 8, shortReply.end()));
  ASSERT_TRUE(serve(ImServerFrames::searchReply({kBob, "", false, 0}), imstatus::kSearchAnswered));
  EXPECT_EQ(status().reports.back().text, "");
  EXPECT_EQ(status().reports.back().data->size(), 421u);
}

TEST_F(ImFriendsTest, AFriendRequestGoesOutOnlyForSomeoneNotYetAFriend) {
  // Bob has no friend row in demo's store, so the request is built and sent.
  const Bytes bob = searchInput(kBobOnline);
  EXPECT_EQ(im().addFriendActionWithData(bob), IMSendResult::Sent);
  ASSERT_EQ(status().codes(), std::vector<int>{imstatus::kFriendRequestBuilt});
  // The report hands back the very input that the request was built from.
  EXPECT_EQ(status().reports[0].data, bob);
  EXPECT_EQ(status().reports[0].text, "已发出好友验证请求");
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::AddFriend, kDemo) == 1; }));
  Bytes request = lastReceived(IMCommand::AddFriend, kDemo);
  // The request is 94 bytes on the wire, with bob's id at offset 24 and a fixed 6-byte greeting at
  // the end.
  ASSERT_EQ(request.size(), 94u);
  EXPECT_EQ(varsk::getU32(&request[24]), kBob);
  EXPECT_EQ(Bytes(request.end() - 6, request.end()), (Bytes{0x60, 0x4F, 0x7D, 0x59, 0, 0}));

  // Alice is a friend already; a reply cut short cannot be asked from.
  Bytes alice = bob;
  // The same record with alice's id; she is already stored as demo's friend, so nothing goes out.
  varsk::putU32(alice, 0, kAlice);
  EXPECT_EQ(im().addFriendActionWithData(alice), IMSendResult::AlreadyFriends);
  EXPECT_EQ(status().texts(imstatus::kAlreadyFriends),
            std::vector<std::string>{"你们已经是好友关系"});
  // Cut to 43 bytes, the record cannot be read; the call returns Invalid and reports nothing, as
  // the code list below shows.
  EXPECT_EQ(im().addFriendActionWithData(Bytes(bob.begin(), bob.begin() + 43)),
            IMSendResult::Invalid);
  idle();
  // Only the first request reached the server.
  EXPECT_EQ(received(IMCommand::AddFriend, kDemo), 1u);
  EXPECT_EQ(status().codes(),
            (std::vector<int>{imstatus::kFriendRequestBuilt, imstatus::kAlreadyFriends}));
}

TEST_F(ImFriendsTest, ResultsOfMyRequestReportTheirTextAndStoreWhatTheySay) {
  struct Case {
    std::uint8_t code;
    std::string text;
    std::string noticeType;  // empty: none
  };
  // Codes 0 to 5 each have their own text and 9 has none; only acceptance (0) and refusal (1)
  // leave a notice, of type 4 and type 2.
  const Case cases[] = {
      {0, "添加好友成功", "4"},
      {1, "您被对方拒绝了", "2"},
      {2, "对方目前不在线", ""},
      {3, "您的好友数已达上限", ""},
      {4, "对方好友数已达上限", ""},
      {5, "添加好友过于频繁", ""},
      {9, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    // Notices pile up across the cases, so each case counts against the number that was there
    // before it.
    const std::size_t noticesBefore = notices().size();
    ASSERT_TRUE(serve(ImServerFrames::friendRequestResult(kDemo, 0, c.code, kBobOnline),
                      imstatus::kFriendRequestResult));
    EXPECT_EQ(status().reports.back().text, c.text);
    // Only acceptance stores bob; every other code leaves him absent.
    EXPECT_EQ(store().queryFriendExist(friendOfDemo("10012")), c.code == 0 ? 1 : 0);
    if (c.noticeType.empty()) {
      EXPECT_EQ(notices().size(), noticesBefore);
      continue;
    }
    ASSERT_EQ(notices().size(), noticesBefore + 1);
    const AlertMsgBean notice = notices().front();
    EXPECT_EQ(notice.msgType, c.noticeType);
    EXPECT_EQ(notice.userName, kBobName);
    EXPECT_EQ(notice.msgReason,
              c.code == 0 ? "铁壁守卫通过了你的好友验证请求" : "铁壁守卫拒绝了你的好友请求");
    EXPECT_EQ(notice.msgTime, "1773108000");
    EXPECT_EQ(notice.readTag, "0");
    // A result's notice keeps no record, so there is nothing to answer from it.
    EXPECT_FALSE(notice.userData);
    // Bob's stored row takes its name, status and address from the result's player record, and
    // goes into group myfriend.
    if (c.code == 0) {
      Person bob = store().queryFriendInfoWithUserID("10012", "10001");
      EXPECT_EQ(bob.userName, kBobName);
      EXPECT_EQ(bob.groupName, "myfriend");
      EXPECT_EQ(bob.userStatus, "1");
      EXPECT_EQ(bob.userIP, kLoopbackText);
      EXPECT_EQ(bob.checkSum, "");
      // Removed again for the next case.
      store().deleteMyFriend(friendOfDemo("10012"));
    }
  }

  // Accepted by someone already stored: the row is written again, the conversation stays.
  store().addUserDetailMsg(line("10011", "还在"));
  // Alice is already stored; acceptance rewrites her row and leaves the line just added to her
  // conversation.
  ASSERT_TRUE(serve(ImServerFrames::friendRequestResult(kDemo, 0, 0, {kAlice, kAliceName}),
                    imstatus::kFriendRequestResult));
  EXPECT_EQ(store().queryFriendExist(friendOfDemo("10011")), 1);
  EXPECT_EQ(conversationWith("10011"), 1u);
}

TEST_F(ImFriendsTest, TruncatedResultsAreDroppedNotTakenForSuccess) {
  // Each frame is cut short and its length field at offset 4 is set to the cut size, so the frame
  // length agrees and only the body falls short: 72, 24, 3 and 71 bytes after the 20-byte header.
  Bytes added = ImServerFrames::friendRequestResult(kDemo, 0, 0, kBobOnline);
  added.resize(20 + 72);
  varsk::putU32(added, 4, 20 + 72);
  Bytes deleted = ImServerFrames::deleteFriendResult(kDemo, 0, kAlice, 0);
  deleted.resize(20 + 24);
  varsk::putU32(deleted, 4, 20 + 24);
  Bytes deletedMe = ImServerFrames::friendDeletedMe(kDemo, 0, kAlice);
  deletedMe.resize(20 + 3);
  varsk::putU32(deletedMe, 4, 20 + 3);
  Bytes asked = ImServerFrames::friendRequest(kDemo, 0, kBobOnline, {});
  asked.resize(20 + 71);
  varsk::putU32(asked, 4, 20 + 71);
  serveIgnored({added, deleted, deletedMe, asked});
  // kCommonMessage is the only code reported; none of the four frames produces a report of its
  // own.
  EXPECT_EQ(status().codes(), std::vector<int>{imstatus::kCommonMessage});
  EXPECT_EQ(store().queryFriendExist(friendOfDemo("10012")), 0);
  // Alice stays, because the cut deletion result was not taken as success.
  EXPECT_EQ(store().queryFriendExist(friendOfDemo("10011")), 1);
  EXPECT_TRUE(notices().empty());
}

TEST_F(ImFriendsTest, ARequestToMeIsKeptWholeAndAnsweredOnce) {
  const Bytes greeting = {0x60, 0x4F, 0x7D, 0x59, 0, 0};
  const std::size_t sounds = platform::SystemSounds::played().size();
  // The report carries the first 72 bytes of the body that starts at byte 20, while the notice
  // keeps the body whole, greeting included.
  const Bytes frame = ImServerFrames::friendRequest(kDemo, 0, kBobOnline, greeting);
  ASSERT_TRUE(serve(frame, imstatus::kFriendRequestReceived));
  const Bytes input(frame.begin() + 20, frame.end());
  EXPECT_EQ(status().reports.back().data, Bytes(input.begin(), input.begin() + 72));
  EXPECT_EQ(status().reports.back().text, kBobName);
  ASSERT_EQ(platform::SystemSounds::played().size(), sounds + 1);
  EXPECT_EQ(platform::SystemSounds::played().back().sound, varsk::IMHelperTool::kMessageSound);
  ASSERT_EQ(notices().size(), 1u);
  const AlertMsgBean notice = notices().front();
  EXPECT_EQ(notice.msgType, "1");
  EXPECT_EQ(notice.msgReason, "铁壁守卫请求添加你为好友，快点击验证吧！");
  EXPECT_EQ(notice.userData, input);
  // A request stores nothing until it is answered.
  EXPECT_EQ(store().queryFriendExist(friendOfDemo("10012")), 0);

  // Agreed: bob is stored as the record says, and the answer echoes the record.
  EXPECT_EQ(im().addedFriendReturnWithData(*notice.userData, 0), IMSendResult::Sent);
  EXPECT_EQ(status().texts(imstatus::kFriendAnswerBuilt), std::vector<std::string>{"同意"});
  // Agreeing stores bob at once, taking his details from the request's record.
  Person bob = store().queryFriendInfoWithUserID("10012", "10001");
  EXPECT_EQ(bob.userName, kBobName);
  EXPECT_EQ(bob.userStatus, "1");
  EXPECT_EQ(bob.userIP, kLoopbackText);
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::AddFriendAnswer, kDemo) == 1; }));
  Bytes answer = lastReceived(IMCommand::AddFriendAnswer, kDemo);
  // The 120-byte answer holds the choice at offset 100 (0 to agree, 1 to refuse) and bob's id from
  // offset 101.
  ASSERT_EQ(answer.size(), 120u);
  EXPECT_EQ(answer[100], 0);
  EXPECT_EQ(varsk::getU32(&answer[101]), kBob);

  // Bob is a friend now: answering again sends nothing.
  EXPECT_EQ(im().addedFriendReturnWithData(*notice.userData, 0), IMSendResult::AlreadyFriends);
  // Reports kAlreadyFriends, as a request to a friend does.
  EXPECT_EQ(status().reports.back().code, imstatus::kAlreadyFriends);

  // Refused: nothing stored, the refusal goes out.
  const Bytes carol = ImServerFrames::friendRequest(kDemo, 0, {kCarol, "夜影刺客"}, greeting);
  ASSERT_TRUE(serve(carol, imstatus::kFriendRequestReceived));
  // Answer 1 refuses: the refusal is sent and carol is not stored.
  EXPECT_EQ(im().addedFriendReturnWithData(Bytes(carol.begin() + 20, carol.end()), 1),
            IMSendResult::Sent);
  EXPECT_EQ(status().texts(imstatus::kFriendAnswerBuilt).back(), "拒绝");
  EXPECT_EQ(store().queryFriendExist(friendOfDemo("10013")), 0);
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::AddFriendAnswer, kDemo) == 2; }));
  EXPECT_EQ(lastReceived(IMCommand::AddFriendAnswer, kDemo)[100], 1);

  // 71 bytes are one byte short of the 72-byte record, so nothing is sent.
  EXPECT_EQ(im().addedFriendReturnWithData(Bytes(71, 0), 0), IMSendResult::Invalid);
}

TEST_F(ImFriendsTest, ADeletedFriendGoesOnlyWithASuccessfulResult) {
  store().addUserDetailMsg(line("10011", "再见"));
  Person alice = store().queryFriendInfoWithUserID("10011", "10001");
  // Sending the deletion keeps alice in the store until the server's result comes back.
  EXPECT_EQ(im().deleteFriendAction(alice), IMSendResult::Sent);
  EXPECT_EQ(status().texts(imstatus::kFriendDeletionBuilt), std::vector<std::string>{kAliceName});
  EXPECT_EQ(store().queryFriendExist(alice), 1);
  ASSERT_TRUE(waitFor(imstatus::kFriendDeletionResult));
  EXPECT_EQ(status().reports.back().text, "删除成功");
  EXPECT_EQ(store().queryFriendExist(alice), 0);
  // Success also drops her conversation, and the server no longer lists her among demo's friends.
  EXPECT_EQ(conversationWith("10011"), 0u);
  EXPECT_TRUE(imServer().friendsOf(kDemo).empty());

  // A failed deletion changes nothing.
  store().addMyFriend(alice);
  // Code 1 in a result means failure: the text says so and the stored friend stays.
  ASSERT_TRUE(serve(ImServerFrames::deleteFriendResult(kDemo, 0, kAlice, 1),
                    imstatus::kFriendDeletionResult));
  EXPECT_EQ(status().reports.back().text, "删除失败");
  EXPECT_EQ(store().queryFriendExist(alice), 1);
}

TEST_F(ImFriendsTest, AFriendWhoDeletedMeLeavesANoticeWithTheStoredName) {
  store().addUserDetailMsg(line("10011", "再见"));
  // The report and the notice take alice's name from demo's store.
  ASSERT_TRUE(serve(ImServerFrames::friendDeletedMe(kDemo, 0, kAlice), imstatus::kDeletedByFriend));
  EXPECT_EQ(status().reports.back().text, kAliceName);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].msgType, "3");
  EXPECT_EQ(notices()[0].userName, kAliceName);
  // Type 3 is the removal notice, and its reason is built from the stored name.
  EXPECT_EQ(notices()[0].msgReason, "风之女王和你解除了好友关系");
  EXPECT_EQ(store().queryFriendExist(friendOfDemo("10011")), 0);
  EXPECT_EQ(conversationWith("10011"), 0u);
}

TEST_F(ImFriendsTest, WithoutAConnectionNothingIsSentStoredOrReported) {
  // After logout, every operation below returns NotConnected.
  im().loginOutAction();
  status().reports.clear();
  const Bytes bob = searchInput(kBobOnline);
  const Bytes asked = ImServerFrames::friendRequest(kDemo, 0, kBobOnline, {});
  EXPECT_EQ(im().searchFriendInfoWithUserName("铁壁"), IMSendResult::NotConnected);
  EXPECT_EQ(im().addFriendActionWithData(bob), IMSendResult::NotConnected);
  EXPECT_EQ(im().addedFriendReturnWithData(Bytes(asked.begin() + 20, asked.end()), 0),
            IMSendResult::NotConnected);
  EXPECT_EQ(im().deleteFriendAction(store().queryFriendInfoWithUserID("10011", "10001")),
            IMSendResult::NotConnected);
  // No call reported anything, and the store is as it was: bob absent, alice present.
  EXPECT_TRUE(status().reports.empty());
  EXPECT_EQ(store().queryFriendExist(friendOfDemo("10012")), 0);
  EXPECT_EQ(store().queryFriendExist(friendOfDemo("10011")), 1);
  idle();
  // After idling, the server has received none of the four commands.
  EXPECT_EQ(received(IMCommand::SearchUser, kDemo) + received(IMCommand::AddFriend, kDemo) +
                received(IMCommand::AddFriendAnswer, kDemo) +
                received(IMCommand::DeleteFriend, kDemo),
            0u);
}

}  // namespace
