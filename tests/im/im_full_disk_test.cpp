// Chat on a device whose disk fills: messages the store cannot take are still shown, the player
// is told once, and they are stored, in order, as soon as there is room again.
#include <memory>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "im/IMDravTool.h"
#include "im/IMHelperTool.h"
#include "im/chat/ChatMsgVC.h"
#include "im/messages/HomeVC_third.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Toast.h"
#include "shared/im/IMChatPayload.h"
#include "sim/im/ImServerFrames.h"
#include "tests/im/full_disk_vfs.h"
#include "tests/im/im_screens_fixture.h"

namespace {

using namespace imscreens;
using ::testing::ElementsAreArray;
using varsk::ChatMsgVC;

class FullDiskChat : public ImScreensTest {
 protected:
  // A chat message from alice to demo as the IM server relays it.
  bool serveFromAlice(const std::string& text) {
    using varsk::IMChatPayload;
    const Bytes payload = IMChatPayload::payload(10011, 10001, static_cast<std::uint32_t>(kT),
                                                 varsk::IMHelperTool::changeStrToUnicodeData(text));
    return imServer().sendRaw(
        kDemo, sim::ImServerFrames::chat(relayedMessage(
                   10011, 10001, payload, static_cast<std::uint32_t>(payload.size()))));
  }
  // Demo's conversation with alice as the file holds it, oldest first.
  static std::vector<std::string> storedTexts() {
    SQLite::Database db((platform::Sandbox::documents() / "MyDatabase.db").string());
    SQLite::Statement rows(db,
                           "select msgcontentdata from userdetailmsg where myid = '10001' and "
                           "userid = '10011' order by ids");
    std::vector<std::string> texts;
    while (rows.executeStep()) {
      varsk::ChatBean message;
      const auto* bytes = static_cast<const std::uint8_t*>(rows.getColumn(0).getBlob());
      message.msgContentData = Bytes(bytes, bytes + rows.getColumn(0).getBytes());
      texts.push_back(ChatMsgVC::messageText(message));
    }
    return texts;
  }
  static std::vector<std::string> shownTexts(const ChatMsgVC& chat) {
    std::vector<std::string> texts;
    for (const auto& message : chat.dataAry()) texts.push_back(ChatMsgVC::messageText(message));
    return texts;
  }
  static long long capPages(long long pages) {
    return store()
        .connection()
        ->selectInteger("pragma max_page_count = " + std::to_string(pages))
        .value_or(0);
  }
};

// The file capped at its size stands for a full disk: a message's transaction meets SQLITE_FULL.
TEST_F(FullDiskChat, UnstoredMessagesAreShownToldOnceAndStoredInOrderOnceThereIsRoom) {
  openHomeOnline();
  auto alice = startOther(ssoLogin("alice", "alice2024"));
  auto chat = platform::make<ChatMsgVC>();
  chat->setPerson(store().queryFriendInfoWithUserID("10011", "10001"));
  navigation_->pushViewController(chat, false);
  arrive();

  std::vector<std::string> sent;
  auto say = [&](const std::string& text) {
    sent.push_back(text);
    ASSERT_EQ(alice.client->queryInfoWithMsgStr(text, "10001"), varsk::IMSendResult::Sent);
    ASSERT_TRUE(waitUntil([&] {
      return !chat->dataAry().empty() && ChatMsgVC::messageText(chat->dataAry().back()) == text;
    })) << "the chat shows "
        << text;
  };
  say("存好的第一条");
  say("存好的第二条");
  const auto storedBefore = storedTexts();
  ASSERT_EQ(storedBefore, sent);

  const long long pages = store().connection()->selectInteger("pragma page_count").value_or(0);
  ASSERT_EQ(capPages(pages), pages);
  for (int i = 0; storedTexts().size() == sent.size(); ++i) {
    ASSERT_LT(i, 400) << "the capped file kept taking messages";
    say("满了吗？第" + std::to_string(i) + "条");
  }
  ASSERT_TRUE(platform::Toast::current());
  EXPECT_EQ(platform::Toast::current()->text(), varsk::IMDravTool::kNotSavedText);
  platform::Toast::dismiss();
  for (int i = 0; i < 3; ++i) say("没存下的第" + std::to_string(i) + "条");
  EXPECT_FALSE(platform::Toast::current()) << "told once";
  const auto shown = shownTexts(*chat);
  EXPECT_THAT(shown, ElementsAreArray(sent.end() - static_cast<long>(shown.size()), sent.end()));
  const auto stored = storedTexts();
  EXPECT_EQ(stored.size(), sent.size() - 4) << "nothing after the first unstored one is stored";
  EXPECT_THAT(stored,
              ElementsAreArray(sent.begin(), sent.begin() + static_cast<long>(stored.size())))
      << "earlier rows intact";

  ASSERT_GT(capPages(1 << 20), pages);
  say("有空间了");
  EXPECT_EQ(storedTexts(), sent);
  EXPECT_FALSE(platform::Toast::current());
}

// A launch on a full disk, where even reading needs room the disk lacks: the messages screen says
// why its list is empty, a message that comes meanwhile is listed all the same, and once there
// is room the store opens and takes it beside what it held.
TEST_F(FullDiskChat, ALaunchOnAFullDiskSaysWhyTheMessagesAreMissing) {
  {
    varsk::IMFMDBTool earlier(platform::Sandbox::documents() / "MyDatabase.db");
    varsk::ChatBean message;
    message.myID = "10001";
    message.userID = "10011";
    message.senderTag = 2;
    message.msgTime = std::to_string(kT);
    message.msgContentData = varsk::IMHelperTool::changeStrToUnicodeData("上次存下的");
    message.readTag = 1;
    message.sendStatusTag = 1;
    earlier.addUserDetailMsg(message);
  }
  auto full = std::make_unique<imtest::FullDisk>();
  storeImSession(demo_ = ssoLogin("demo", "demo1234"));
  auto home = openHome();
  ASSERT_TRUE(platform::Toast::current());
  EXPECT_EQ(platform::Toast::current()->text(), varsk::HomeVC_third::kUnreadableText);
  EXPECT_TRUE(home->dataAry().empty());
  ASSERT_TRUE(platform::expectOnScreen("\"消息\""));

  ASSERT_TRUE(serveFromAlice("磁盘满时收到的"));
  ASSERT_TRUE(waitUntil([&] { return home->dataAry().size() == 1; }));
  EXPECT_EQ(platform::jsonText(home->dataAry()[0], "msgStr"), "磁盘满时收到的");
  EXPECT_EQ(platform::Toast::current()->text(), varsk::IMDravTool::kNotSavedText);

  full.reset();
  loop().advance(varsk::IMFMDBTool::kReopenSeconds);
  ASSERT_TRUE(serveFromAlice("有空间后收到的"));
  ASSERT_TRUE(waitUntil([] { return storedTexts().size() == 3; }));
  EXPECT_THAT(storedTexts(), ElementsAreArray({"上次存下的", "磁盘满时收到的", "有空间后收到的"}));
}

}  // namespace
