// Chat on a device whose disk fills: messages the store cannot take are still shown, the player
// is told once, and they are stored, in order, as soon as there is room again: with the next
// message, on a timer, when the app leaves the front or quits; what is still held at the end is
// told.
#include <memory>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/shell/AppDelegate.h"
#include "app/shell/AppEntry.h"
#include "im/IMDravTool.h"
#include "im/IMHelperTool.h"
#include "im/chat/ChatMsgVC.h"
#include "im/messages/HomeVC_third.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Toast.h"
#include "shared/im/IMChatPayload.h"
#include "sim/im/ImServerFrames.h"
#include "tests/im/full_disk_vfs.h"
#include "tests/im/im_screens_fixture.h"
#include "tests/support/SandboxTest.h"

namespace {

using namespace imscreens;
using ::testing::ElementsAreArray;
using varsk::ChatMsgVC;
using varsk::IMFMDBTool;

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

// Messages from alice held by the shared store, which a full disk kept from opening, and what
// the app's end leaves of them in the file.
class HeldMessages : public testsupport::SandboxTest {
 protected:
  void TearDown() override {
    full_.reset();
    SandboxTest::TearDown();
  }

  static IMFMDBTool& store() { return IMFMDBTool::instance(); }
  void makeRoom() { full_.reset(); }
  static void advance(double seconds) { platform::RunLoop::main().advance(seconds); }

  // A message arrives and is stored as the IM client stores it; the player is told when the
  // store says messages are no longer saved.
  void arrive() {
    varsk::ChatBean message;
    message.myID = kMe;
    message.userID = kAlice;
    message.senderTag = 2;
    message.msgTime = std::to_string(kT + static_cast<long long>(arrived_.size()));
    arrived_.push_back("第" + std::to_string(arrived_.size()) + "条");
    message.msgContentData = varsk::utf16leBytes(arrived_.back());
    message.readTag = 0;
    message.sendStatusTag = 1;
    store().transaction([&] { store().addUserDetailMsg(message); });
    if (store().newlyOutOfSpace()) ++told_;
  }
  static std::string text(const varsk::ChatBean& message) {
    return varsk::readUtf16Field(message.msgContentData->data(), message.msgContentData->size());
  }
  // The conversation's newest and oldest messages as the chat reads them, pages of ten from the
  // newest on.
  static std::pair<std::string, std::string> shownEnds(std::size_t count) {
    auto newest = store().queryAllUserDetailMsgWithMyId(kMe, kAlice, 0);
    auto oldest = store().queryAllUserDetailMsgWithMyId(kMe, kAlice, static_cast<int>(count - 1));
    if (newest.empty() || oldest.empty()) return {};
    return {text(newest.front()), text(oldest.front())};
  }
  // The conversation as the file holds it, oldest first.
  static std::vector<std::string> stored() {
    const auto file = platform::Sandbox::documents() / IMFMDBTool::kFileName;
    if (!std::filesystem::exists(file)) return {};
    SQLite::Database db(file.string());
    if (!db.tableExists("userdetailmsg")) return {};
    SQLite::Statement rows(db, "select msgcontentdata from userdetailmsg order by ids");
    std::vector<std::string> texts;
    while (rows.executeStep()) {
      const auto* bytes = static_cast<const std::uint8_t*>(rows.getColumn(0).getBlob());
      texts.push_back(varsk::readUtf16Field(bytes, rows.getColumn(0).getBytes()));
    }
    return texts;
  }
  void quit() { app_->applicationWillTerminate(platform::Application::shared()); }

  static constexpr const char* kMe = "10001";
  static constexpr const char* kAlice = "10011";
  std::unique_ptr<imtest::FullDisk> full_;
  std::shared_ptr<platform::ApplicationDelegate> app_ = varsk::makeAppDelegate();
  std::vector<std::string> arrived_;
  int told_ = 0;
};

TEST_F(HeldMessages, AreStoredAsSoonAsThereIsRoomAndWhatTheEndLosesIsTold) {
  const double first = IMFMDBTool::kRetryFirstSeconds;
  const std::size_t cap = IMFMDBTool::kMaxUnsaved;
  // What the quit leaves in the file: every message that arrived, every one but those the cap
  // dropped, or nothing.
  enum class Stored { All, BelowTheCap, Nothing };
  struct Row {
    const char* name;
    std::size_t held;
    std::function<void()> next;  // after they are held, before the quit
    std::optional<std::size_t> storedBeforeQuit;
    Stored atQuit;
    int told = 1;
  };
  const std::vector<Row> rows{
      {"room again: the timer's first try stores them", 3,
       [&] {
         makeRoom();
         advance(first);
       },
       3, Stored::All},
      {"room again, the app quits before the timer's first try", 3,
       [&] {
         makeRoom();
         advance(first - 0.1);
       },
       0, Stored::All},
      {"room again, the app goes to the background", 3,
       [&] {
         makeRoom();
         app_->applicationDidEnterBackground(platform::Application::shared());
       },
       3, Stored::All},
      {"room after two failed tries: the third, its delay doubled again, stores them", 3,
       [&] {
         advance(first + 2 * first);
         makeRoom();
         advance(4 * first - 0.1);
         EXPECT_TRUE(stored().empty()) << "tried before its delay";
         advance(0.1);
       },
       3, Stored::All},
      {"no room at the end: the quit says how many are lost", 3, [&] { advance(first * 20); }, 0,
       Stored::Nothing},
      {"held at the cap", cap, [&] { makeRoom(); }, 0, Stored::All},
      {"one past the cap: the oldest goes, from the chat as from the store", cap + 1,
       [&] { makeRoom(); }, 0, Stored::BelowTheCap},
      {"a second full disk after storing resumed is told again", 3,
       [&] {
         makeRoom();
         advance(first);
         ASSERT_EQ(stored().size(), 3u);
         imtest::fillTheDisk(store(), [&] { arrive(); });
         imtest::makeRoom(store());
       },
       std::nullopt, Stored::All, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::TempDir home;
    platform::Sandbox::setHome(home.path());
    arrived_.clear();
    told_ = 0;
    full_.reset();
    full_ = std::make_unique<imtest::FullDisk>();
    platform::Toast::dismiss();
    for (std::size_t i = 0; i < row.held; ++i) arrive();
    ASSERT_EQ(store().unsavedCount(), std::min(row.held, cap));
    const std::size_t dropped = row.held - store().unsavedCount();
    std::vector<std::string> kept(arrived_.begin() + static_cast<long>(dropped), arrived_.end());
    EXPECT_EQ(shownEnds(kept.size()), std::make_pair(kept.back(), kept.front()));

    row.next();
    if (row.storedBeforeQuit) {
      EXPECT_EQ(stored().size(), *row.storedBeforeQuit);
    }
    quit();
    if (row.atQuit == Stored::Nothing) {
      EXPECT_TRUE(stored().empty());
      ASSERT_TRUE(platform::Toast::current());
      EXPECT_EQ(platform::Toast::current()->text(),
                std::to_string(row.held) + varsk::AppDelegate::kHeldMessagesLostText);
    } else {
      EXPECT_EQ(stored(), row.atQuit == Stored::All ? arrived_ : kept);
      EXPECT_FALSE(platform::Toast::current()) << "nothing lost, nothing to tell";
      EXPECT_EQ(shownEnds(kept.size()).first, arrived_.back());
    }
    EXPECT_EQ(told_, row.told);
  }
}

}  // namespace
