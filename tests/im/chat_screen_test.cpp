// The chat screen and its bubble cell: ten messages a page with older pages pulled down, row
// heights from the text, the delivery state of the account's own messages, sending within 150
// units, and the reports that reload or close the conversation.
#include <memory>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "im/chat/ChatMsgCell.h"
#include "im/chat/ChatMsgVC.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TextView.h"
#include "tests/im/im_screens_fixture.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace imscreens;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::ChatMsgCell;
using varsk::ChatMsgVC;

class ChatScreen : public ImScreensTest {
 protected:
  // The chat with alice pushed over the messages screen, demo online.
  std::shared_ptr<ChatMsgVC> openChat(const std::string& partner = "10011") {
    openHomeOnline();
    // The account's head image, fetched once the friend list is in, shows on its own messages.
    EXPECT_TRUE(waitUntil([] { return !store().queryUserHeadImg("10001").empty(); }));
    return pushChat(partner);
  }
  std::shared_ptr<ChatMsgVC> pushChat(const std::string& partner = "10011") {
    auto chat = platform::make<ChatMsgVC>();
    chat->setPerson(store().queryFriendInfoWithUserID(partner, "10001"));
    navigation_->pushViewController(chat, false);
    arrive();
    loop().drain();
    return chat;
  }
  static std::vector<std::string> texts(const ChatMsgVC& chat) {
    std::vector<std::string> out;
    for (const auto& m : chat.dataAry()) out.push_back(ChatMsgVC::messageText(m));
    return out;
  }
  // Received messages, unread.
  static void storeConversation(int count, const std::string& partner = "10011") {
    for (int i = 0; i < count; ++i)
      storeMessage("10001", partner, 2, kT + i, "消息" + std::to_string(i), 0);
  }
  void pull(ChatMsgVC& chat) {
    ASSERT_TRUE(platform::pullToRefresh());
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return !chat.tableView()->header()->isRefreshing(); }));
  }
};

TEST_F(ChatScreen, PagesTenAtATimeOldestFirst) {
  struct Case {
    int stored;
    std::vector<std::size_t> shownAfterPulls;  // after opening, then after each pull
    bool endsWithNoMore;
  };
  for (const Case& c : {Case{10, {10, 10}, false}, Case{9, {9, 9}, true},
                        Case{25, {10, 20, 25, 25}, true}, Case{0, {0, 0}, false}}) {
    if (depth() == 1) openHomeOnline();
    SCOPED_TRACE(c.stored);
    storeConversation(c.stored);
    auto chat = pushChat();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->dataAry().size(), c.shownAfterPulls[0]);
    for (std::size_t pulls = 1; pulls < c.shownAfterPulls.size(); ++pulls) {
      pull(*chat);
      EXPECT_EQ(chat->dataAry().size(), c.shownAfterPulls[pulls]) << "pull " << pulls;
    }
    EXPECT_EQ(chat->canNotRefresh(), c.endsWithNoMore);
    if (c.stored > 0) {
      EXPECT_EQ(texts(*chat).back(), "消息" + std::to_string(c.stored - 1)) << "newest last";
      EXPECT_EQ(texts(*chat).front(), "消息" + std::to_string(c.stored - chat->dataAry().size()));
    }
    // The rows on screen are read.
    screen();
    if (c.stored > 0) {
      EXPECT_LT(store().queryUserDetailMsgUnReadWithMyId("10001", "10011").size(),
                static_cast<std::size_t>(c.stored));
    }
    store().deleteUserMsgDetailWithUserID("10011", "10001");
    navigation_->popViewController(false);
    arrive();
  }
}

// The store is written once for each list the screen loads, never for a row it draws.
TEST_F(ChatScreen, LoadingAPageMarksItReadAndDrawingRowsWritesNothing) {
  storeConversation(15);
  auto chat = openChat();
  auto unread = [] { return store().queryUserDetailMsgUnReadWithMyId("10001", "10011").size(); };
  EXPECT_EQ(unread(), 5u) << "the ten shown are read, the five older ones not yet";

  {
    SQLite::Database db((platform::Sandbox::documents() / "MyDatabase.db").string(),
                        SQLite::OPEN_READWRITE);
    db.exec("update userdetailmsg set readtag = 0");
  }
  chat->tableView()->reloadData();
  screen();
  EXPECT_EQ(unread(), 15u) << "drawing the rows again wrote to the store";

  pull(*chat);
  EXPECT_EQ(unread(), 0u) << "the whole list is read once the older page is in";
  storeMessage("10001", "10011", 2, kT + 100, "新消息", 0);
  chat->statusForIM(28, std::nullopt, std::nullopt);
  EXPECT_EQ(unread(), 0u) << "a message arriving on screen is read";
}

TEST_F(ChatScreen, BubblesShowTheSideTheTimeAndTheDeliveryState) {
  const std::string longText(60, 'w');
  storeMessage("10001", "10011", 2, kT, "短句", 0);
  storeMessage("10001", "10011", 1, kT + 60, longText, 1, 3);
  auto chat = openChat();
  ASSERT_EQ(chat->dataAry().size(), 2u);
  EXPECT_EQ(chat->navigationItem()->title(), "风之女王 - 离线");
  ASSERT_TRUE(platform::expectOnScreen("picture 128x128"));
  EXPECT_SCREEN_SNAPSHOT("ChatMsgVC_conversation");

  auto& table = *chat->tableView();
  EXPECT_EQ(table.rectForRow({0, 0}).size.height, 80);
  platform::TextView measure;
  measure.setFont(platform::Font::system(15));
  measure.setText(longText);
  const double wrapped = measure.sizeThatFits({208, 10000}).height;
  EXPECT_EQ(table.rectForRow({0, 1}).size.height, wrapped + 43);
  EXPECT_GT(wrapped + 43, 80);

  auto theirs = std::dynamic_pointer_cast<ChatMsgCell>(table.buildCell({0, 0}));
  ASSERT_TRUE(theirs);
  EXPECT_FALSE(theirs->imageView_left()->isHidden());
  EXPECT_TRUE(theirs->imageView_right()->isHidden());
  EXPECT_TRUE(theirs->lab_bottom()->isHidden());
  EXPECT_EQ(theirs->textView_chat()->text(), "短句");
  EXPECT_EQ(theirs->lab_top()->text(), "03/10 07:46");
  theirs->layoutIfNeeded();
  EXPECT_EQ(theirs->imageView_chat()->frame(), (platform::Rect{50, 25, 220, 40}));
  EXPECT_EQ(theirs->textView_chat()->frame().size.width, 208);

  auto mine = std::dynamic_pointer_cast<ChatMsgCell>(table.buildCell({0, 1}));
  EXPECT_FALSE(mine->imageView_right()->isHidden());
  EXPECT_TRUE(mine->imageView_left()->isHidden());
  EXPECT_EQ(mine->lab_bottom()->text(), "离线消息");

  // The state label by send status, for the account's messages only.
  struct Case {
    int type, status;
    bool shown;
    std::string text;
  };
  for (const Case& c :
       {Case{1, 0, true, "发送中..."}, Case{1, 1, false, ""}, Case{1, 2, true, "发送失败"},
        Case{1, 3, true, "离线消息"}, Case{2, 0, false, ""}, Case{2, 2, false, ""}}) {
    mine->refreshCellWithString("x", c.type, c.status);
    EXPECT_EQ(!mine->lab_bottom()->isHidden(), c.shown) << c.type << "/" << c.status;
    EXPECT_EQ(mine->lab_bottom()->text(), c.text) << c.type << "/" << c.status;
  }
  EXPECT_FALSE(mine->textViewShouldBeginEditing(*mine->textView_chat()));
}

TEST_F(ChatScreen, SendsUpTo150UnitsAndRefusesLongerOnes) {
  auto chat = openChat();
  const std::string text150(150, 'a');
  chat->msgField()->setText(text150);
  ASSERT_TRUE(platform::tap("发送"));
  ASSERT_TRUE(waitUntil([&] { return chat->dataAry().size() == 1; }));
  EXPECT_EQ(ChatMsgVC::messageText(chat->dataAry()[0]), text150);
  EXPECT_EQ(chat->dataAry()[0].sendStatusTag, 3) << "alice is offline";
  EXPECT_EQ(chat->msgField()->text(), "");

  // Spaces are a text; return sends too.
  ASSERT_TRUE(platform::typeInto(*chat->msgField(), "   \n"));
  ASSERT_TRUE(waitUntil([&] { return chat->dataAry().size() == 2; }));
  EXPECT_EQ(ChatMsgVC::messageText(chat->dataAry()[1]), "   ");

  // 151 units (a character outside the basic plane counts two): refused, and the text is gone.
  chat->msgField()->setText(std::string(149, 'b') + "😀");
  ASSERT_TRUE(platform::tap("发送"));
  EXPECT_THAT(screen(), HasSubstr("hud: \"内容超长，请分条发送\""));
  EXPECT_EQ(chat->msgField()->text(), "");
  idle();
  EXPECT_EQ(store().queryAllUserDetailMsgWithMyId("10001", "10011", 0).size(), 2u);

  // Empty: nothing at all.
  loop().advance(3);
  ASSERT_TRUE(platform::tap("发送"));
  idle();
  EXPECT_EQ(store().queryAllUserDetailMsgWithMyId("10001", "10011", 0).size(), 2u);
}

TEST_F(ChatScreen, ReportsReloadTheNewestPageRetitleOrLeave) {
  storeConversation(15);
  auto chat = openChat();
  pull(*chat);
  ASSERT_EQ(chat->dataAry().size(), 15u);

  // A message of another friend still reloads this conversation's newest page.
  storeMessage("10001", "10012", 2, kT + 500, "别人的消息", 0);
  chat->statusForIM(28, std::nullopt, std::nullopt);
  EXPECT_EQ(chat->dataAry().size(), 10u) << "older pages dropped";
  EXPECT_EQ(chat->page_num(), 1);
  pull(*chat);
  EXPECT_EQ(chat->dataAry().size(), 15u) << "pulling loads them again from the second page";

  // A message still sending when the screen comes into view shows as failed.
  storeMessage("10001", "10011", 1, kT + 600, "发不出去", 1, 0);
  navigation_->pushViewController(platform::make<platform::ViewController>(), false);
  arrive();
  navigation_->popViewController(false);
  arrive();
  loop().drain();
  ASSERT_FALSE(chat->dataAry().empty());
  EXPECT_EQ(chat->dataAry().back().sendStatusTag, 2);

  // Presence: the title follows the stored friend.
  auto alice = store().queryFriendInfoWithUserID("10011", "10001");
  alice.userStatus = "1";
  store().updateMyFriend(alice);
  chat->statusForIM(23, std::nullopt, std::nullopt);
  EXPECT_EQ(chat->navigationItem()->title(), "风之女王 - 在线");

  // A restarted connection leaves for the root.
  chat->statusForIM(1, std::nullopt, std::nullopt);
  arrive();
  EXPECT_EQ(depth(), 1u);
}

TEST_F(ChatScreen, TheInputBarRisesWithTheKeyboard) {
  auto chat = openChat();
  EXPECT_EQ(chat->bgView()->frame(), (platform::Rect{0, 0, 320, 504}));
  ASSERT_TRUE(platform::typeInto(*chat->msgField(), "在"));
  const auto raised = platform::AffineTransform::translation(0, -216);
  EXPECT_TRUE(testsupport::waitUntil([&] { return chat->bgView()->transform() == raised; }));
  // Dragging the table puts the keyboard away.
  ASSERT_TRUE(platform::scroll(*chat->tableView(), 0, 50));
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return chat->bgView()->transform() == platform::AffineTransform::identity(); }));
  EXPECT_FALSE(chat->msgField()->isFirstResponder());
}

}  // namespace
