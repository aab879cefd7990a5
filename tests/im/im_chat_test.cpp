// Chat messages of the IM client against the simulated IM server: sending to an online and to
// an offline friend with their store rows and statuses, receiving with the receipt, the length
// checks that drop a received frame without a trace, and the send-status life cycle.
#include <string>
#include <vector>

#include "im/IMHelperTool.h"
#include "platform/services/sound/SystemSounds.h"
#include "shared/im/IMChatFrames.h"
#include "shared/im/IMChatPayload.h"
#include "shared/im/IMFrameDispatcher.h"
#include "sim/im/ImServerFrames.h"
#include "tests/im/im_session_fixture.h"

namespace {

using namespace imtest;
using sim::ImServerFrames;
using varsk::ChatBean;
using varsk::IMChatPayload;
using varsk::IMHelperTool;
using varsk::IMSendResult;

constexpr std::uint32_t kSent = 1773108000;  // the test clock's start

std::vector<ChatBean> conversation(const std::string& me, const std::string& partner) {
  return varsk::IMFMDBTool::instance().queryAllUserDetailMsgWithMyId(me, partner, 0);
}

Bytes relayedReceipt(std::uint32_t sender, std::uint32_t receiver, const Bytes& trailer) {
  Bytes compressed = *IMHelperTool::encodeSendData(trailer);
  Bytes relayed(24, 0);
  IMChatPayload::putRouting(
      relayed, 0, {static_cast<std::uint16_t>(compressed.size() + 24), 2, 2, sender, receiver});
  varsk::putU32(relayed, 16, 8);
  varsk::putU32(relayed, 20, static_cast<std::uint32_t>(compressed.size()));
  relayed.insert(relayed.end(), compressed.begin(), compressed.end());
  return relayed;
}

Bytes trailerOf(std::uint32_t time) {
  Bytes trailer(8);
  varsk::putU32(trailer, 0, time);
  varsk::putU32(trailer, 4, time);
  return trailer;
}

class ImChatTest : public ImSessionTest {
 protected:
  void SetUp() override {
    ImSessionTest::SetUp();
    demo_ = ssoLogin("demo", "demo1234");
    ASSERT_TRUE(startAndWaitOnline(demo_));
  }

  // Marks alice online in demo's store, as her online notice would.
  void aliceSeemsOnline() {
    varsk::Person alice;
    alice.myID = "10001";
    alice.userID = "10011";
    alice.userStatus = "1";
    alice.userIP = std::to_string(kLoopback);
    store().updateMyFriend(alice);
  }

  ImAccount demo_;
};

TEST_F(ImChatTest, AMessageToAnOnlineFriendIsDeliveredAndAcknowledged) {
  auto& alice = startOther(ssoLogin("alice", "alice2024"));
  ASSERT_TRUE(waitFor(imstatus::kFriendOnlineChanged));
  status().reports.clear();
  const std::size_t sounds = platform::SystemSounds::played().size();

  EXPECT_EQ(im().queryInfoWithMsgStr("你好", "10011"), IMSendResult::Sent);
  ASSERT_EQ(status().codes(), std::vector<int>{imstatus::kOnlineChatSent});
  EXPECT_EQ(status().reports[0].text, "发送在线消息给好友");
  auto sent = conversation("10001", "10011");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].senderTag, 1);
  EXPECT_EQ(sent[0].sendStatusTag, 0);
  EXPECT_EQ(sent[0].msgTime, std::to_string(kSent));
  EXPECT_EQ(sent[0].msgContentData, varsk::utf16leBytes("你好"));

  // On the wire: the payload of 124 bytes, compressed behind a routing record that counts it.
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::OnlineChat, kDemo) == 1; }));
  const Bytes frame = lastReceived(IMCommand::OnlineChat, kDemo);
  const std::size_t c = frame.size() - 52;
  EXPECT_EQ(varsk::getU32(&frame[20]), kLoopback);
  EXPECT_EQ(IMChatPayload::readRouting(&frame[28]).length, c + 20);
  EXPECT_EQ(varsk::getU32(&frame[44]), 124u);
  const Bytes payload = *IMHelperTool::decodeRecData(Bytes(frame.begin() + 48, frame.end() - 4));
  EXPECT_EQ(payload, IMChatPayload::payload(kDemo, kAlice, kSent, varsk::utf16leBytes("你好")));

  // Alice stores it, beeps, and answers with a receipt that marks it delivered.
  ASSERT_TRUE(waitFor(*alice.status, imstatus::kChatReceived));
  auto got = conversation("10011", "10001");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].senderTag, 2);
  EXPECT_EQ(got[0].sendStatusTag, 1);
  EXPECT_EQ(got[0].msgContentData, (Bytes{0x60, 0x4F, 0x7D, 0x59, 0, 0}));
  EXPECT_EQ(got[0].msgTime, std::to_string(kSent));
  EXPECT_EQ(platform::SystemSounds::played().size(), sounds + 1);
  ASSERT_TRUE(waitFor(imstatus::kChatReceipt));
  EXPECT_EQ(conversation("10001", "10011")[0].sendStatusTag, 1);
  EXPECT_EQ(im().IMSendChatMsgId(), 1);
}

TEST_F(ImChatTest, AMessageToAnOfflineFriendIsKeptByTheServerUntilItsLogin) {
  status().reports.clear();
  EXPECT_EQ(im().queryInfoWithMsgStr("晚安", "10011"), IMSendResult::Sent);
  EXPECT_EQ(status().texts(imstatus::kOfflineChatSent),
            std::vector<std::string>{"发送离线消息给好友"});
  auto sent = conversation("10001", "10011");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].sendStatusTag, 3);
  EXPECT_EQ(varsk::IMFMDBTool::instance().chatOfflineMsgWithMyID("10001").size(), 0u);  // read

  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::OfflineChatRequest, kDemo) == 1; }));
  const Bytes frame = lastReceived(IMCommand::OfflineChatRequest, kDemo);
  EXPECT_EQ(varsk::getU32(&frame[16]), kSent);
  EXPECT_EQ(varsk::readUtf16Field(&frame[24], 32), kAliceName);
  EXPECT_EQ(varsk::getU32(&frame[56]), kAlice);
  EXPECT_TRUE(waitUntil([&] { return imServer().keptFor(kAlice) == 1; }));

  // Alice gets it once her friend list is through, kept offline: stored so, and no receipt.
  auto& alice = startOther(ssoLogin("alice", "alice2024"));
  ASSERT_TRUE(waitFor(*alice.status, imstatus::kChatReceived));
  auto got = conversation("10011", "10001");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sendStatusTag, 3);
  EXPECT_EQ(got[0].msgContentData, (Bytes{0x5A, 0x66, 0x89, 0x5B, 0, 0}));
  idle();
  EXPECT_EQ(received(IMCommand::OnlineChat, kAlice), 0u);
  EXPECT_EQ(conversation("10001", "10011")[0].sendStatusTag, 3);
}

TEST_F(ImChatTest, TextsAreOneTo150UnitsToAStoredFriend) {
  status().reports.clear();
  const std::string longest(150, 'x');
  struct Case {
    std::string text, partner;
    IMSendResult result;
  };
  const Case cases[] = {
      {"", "10011", IMSendResult::Invalid},
      {longest + "y", "10011", IMSendResult::Invalid},
      // Someone the store has no friend row for: nothing to send to and nowhere to keep it.
      {"hi", "10012", IMSendResult::NotAFriend},
      {"hi", "", IMSendResult::NotAFriend},
  };
  for (const auto& c : cases)
    EXPECT_EQ(im().queryInfoWithMsgStr(c.text, c.partner), c.result) << c.text << c.partner;
  EXPECT_TRUE(status().reports.empty());
  EXPECT_TRUE(store().queryUserDetailMsgWithMyId("10001").empty());

  // 150 units go, a character outside the basic plane counting two.
  EXPECT_EQ(im().queryInfoWithMsgStr(longest, "10011"), IMSendResult::Sent);
  EXPECT_EQ(im().queryInfoWithMsgStr(std::string(148, 'x') + "😀", "10011"), IMSendResult::Sent);
  EXPECT_EQ(im().queryInfoWithMsgStr(std::string(149, 'x') + "😀", "10011"), IMSendResult::Invalid);
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::OfflineChatRequest, kDemo) == 2; }));
}

TEST_F(ImChatTest, AMessageStillSendingFailsAtTheNextOneAndWithoutALinkAtOnce) {
  // Alice looks online but is not: the server drops the message and no receipt comes.
  aliceSeemsOnline();
  EXPECT_EQ(im().queryInfoWithMsgStr("一", "10011"), IMSendResult::Sent);
  EXPECT_EQ(conversation("10001", "10011")[0].sendStatusTag, 0);
  loop().advance(1);
  EXPECT_EQ(im().queryInfoWithMsgStr("二", "10011"), IMSendResult::Sent);
  auto rows = conversation("10001", "10011");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].sendStatusTag, 0);
  EXPECT_EQ(rows[1].sendStatusTag, 2);

  // Without a connection the message is kept as failed, and reported so the chat shows it.
  im().loginOutAction();
  status().reports.clear();
  loop().advance(1);
  EXPECT_EQ(im().queryInfoWithMsgStr("三", "10011"), IMSendResult::NotConnected);
  EXPECT_EQ(status().codes(), std::vector<int>{imstatus::kOnlineChatSent});
  rows = conversation("10001", "10011");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].sendStatusTag, 2);
  EXPECT_EQ(rows[1].sendStatusTag, 2);
  idle();
  EXPECT_EQ(received(IMCommand::OnlineChat, kDemo), 2u);
}

TEST_F(ImChatTest, AOneCharacterMessageIsStoredWithItsZeroUnitAndAnswered) {
  status().reports.clear();
  const Bytes payload = IMChatPayload::payload(kAlice, kDemo, kSent, {0x41, 0});
  ASSERT_EQ(payload.size(), 122u);
  loop().advance(30);
  ASSERT_TRUE(serve(ImServerFrames::chat(relayedMessage(kAlice, kDemo, payload, 122)),
                    imstatus::kChatReceived));
  auto got = conversation("10001", "10011");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msgContentData, (Bytes{0x41, 0, 0, 0}));
  EXPECT_EQ(got[0].msgTime, std::to_string(kSent + 30));
  EXPECT_EQ(got[0].senderTag, 2);
  EXPECT_EQ(got[0].sendStatusTag, 1);

  // The receipt goes to alice (offline in the store: address 0), echoing the trailer.
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::OnlineChat, kDemo) == 1; }));
  const Bytes receipt = lastReceived(IMCommand::OnlineChat, kDemo);
  EXPECT_EQ(varsk::getU32(&receipt[20]), 0u);
  EXPECT_EQ(varsk::getU32(&receipt[24]), kAlice);
  auto routing = IMChatPayload::readRouting(&receipt[28]);
  EXPECT_EQ(routing.kind, 2);
  EXPECT_EQ(routing.sender, kDemo);
  EXPECT_EQ(routing.receiver, kAlice);
  EXPECT_EQ(*IMHelperTool::decodeRecData(Bytes(receipt.begin() + 52, receipt.end() - 4)),
            trailerOf(kSent));

  // Kept offline (0x6033): stored as such, no receipt.
  Bytes relayed = relayedMessage(kAlice, kDemo, payload, 122);
  ASSERT_TRUE(serve(ImServerFrames::offlineChat(kDemo, 0, kSent, {kAlice, kAliceName}, relayed),
                    imstatus::kChatReceived));
  EXPECT_EQ(conversation("10001", "10011")[0].sendStatusTag, 3);
  idle();
  EXPECT_EQ(received(IMCommand::OnlineChat, kDemo), 1u);
}

TEST_F(ImChatTest, FramesWhosePayloadDoesNotOpenAreDroppedWithoutATrace) {
  status().reports.clear();
  const std::size_t sounds = platform::SystemSounds::played().size();
  const Bytes one = IMChatPayload::payload(kAlice, kDemo, kSent, {0x41, 0});
  // The block's own length field says 123.
  Bytes damaged = ImServerFrames::chat(relayedMessage(kAlice, kDemo, one, 122));
  damaged[8 + 20] ^= 0x01;
  Bytes receiptOfSeven = ImServerFrames::chat(relayedReceipt(kAlice, kDemo, Bytes(7, 1)));
  serveIgnored({
      // An empty text (120 bytes).
      ImServerFrames::chat(
          relayedMessage(kAlice, kDemo, IMChatPayload::payload(kAlice, kDemo, kSent, {}), 120)),
      // Announced one byte longer than it decompresses to.
      ImServerFrames::chat(relayedMessage(kAlice, kDemo, one, 123)),
      damaged,
      // A block that is no block.
      ImServerFrames::chat([&] {
        Bytes relayed = relayedMessage(kAlice, kDemo, one, 122);
        relayed.resize(20 + 3);
        varsk::putU16(relayed, 0, 23);
        return relayed;
      }()),
      // A kept receipt, and a receipt whose trailer is not 8 bytes.
      ImServerFrames::offlineChat(kDemo, 0, kSent, {kAlice, kAliceName},
                                  relayedReceipt(kAlice, kDemo, trailerOf(kSent))),
      receiptOfSeven,
  });
  EXPECT_EQ(status().codes(), std::vector<int>{imstatus::kCommonMessage});
  EXPECT_TRUE(store().queryUserDetailMsgWithMyId("10001").empty());
  EXPECT_EQ(platform::SystemSounds::played().size(), sounds);
  EXPECT_EQ(received(IMCommand::OnlineChat, kDemo), 0u);
}

TEST_F(ImChatTest, AReceiptMarksTheMessageOfItsPartnerInThatSecond) {
  for (const char* partner : {"10011", "10012"}) {
    ChatBean sending;
    sending.myID = "10001";
    sending.userID = partner;
    sending.senderTag = 1;
    sending.msgTime = std::to_string(kSent);
    sending.msgContentData = varsk::utf16leBytes("同一秒");
    store().addUserDetailMsg(sending);
  }
  ASSERT_TRUE(serve(ImServerFrames::chat(relayedReceipt(kAlice, kDemo, trailerOf(kSent))),
                    imstatus::kChatReceipt));
  EXPECT_EQ(conversation("10001", "10011")[0].sendStatusTag, 1);
  EXPECT_EQ(conversation("10001", "10012")[0].sendStatusTag, 0);

  // A receipt for a second no message was sent in still reports, and changes nothing.
  ASSERT_TRUE(serve(ImServerFrames::chat(relayedReceipt(kBob, kDemo, trailerOf(kSent + 9))),
                    imstatus::kChatReceipt));
  EXPECT_EQ(conversation("10001", "10012")[0].sendStatusTag, 0);
}

}  // namespace
