#pragma once

// What the chat benchmarks share: a sandbox on the manual clock with an IM account, its friend
// and a stored conversation with it, and a navigation stack on the key window to push the chat
// screen onto.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "im/IMFMDBTool.h"
#include "im/IMHelperTool.h"
#include "im/Person.h"
#include "im/chat/ChatMsgVC.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/WaitUntil.h"

namespace bench {

class ChatScreenBench {
 public:
  static constexpr const char* kMe = "10001";
  static constexpr const char* kPartner = "10011";
  static constexpr const char* kOtherPartner = "10012";

  // A conversation of `messages` both ways, every one read but the last ten received; with
  // `otherMessages`, a second one as long with another friend in the same store.
  explicit ChatScreenBench(int messages, int otherMessages = 0) {
    platform::Sandbox::setHome(home_.path());
    platform::RunLoop::resetMain();
    platform::RunLoop::main().useManualClock(testsupport::kTestEpoch);
    platform::Device::setScreen(320, 568, 2);
    platform::UserDefaults::standard().set(
        "sso_verify_2", platform::Json{{"id", kMe}, {"ST", "c3Q="}, {"userName", "demo"}});
    varsk::IMFMDBTool::instance().insertFriendDataWithData({partner(), otherPartner()}, kMe);
    const auto file = platform::Sandbox::documents() / varsk::IMFMDBTool::kFileName;
    storeConversation(file, kPartner, messages);
    if (otherMessages > 0) storeConversation(file, kOtherPartner, otherMessages);

    window_ = platform::make<platform::Window>();
    navigation_ =
        platform::make<platform::NavigationController>(platform::make<platform::ViewController>());
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    settle();
  }
  ~ChatScreenBench() {
    window_->setRootViewController(nullptr);
    platform::RunLoop::main().releasePending();
  }
  ChatScreenBench(const ChatScreenBench&) = delete;
  ChatScreenBench& operator=(const ChatScreenBench&) = delete;

  static varsk::Person partner() {
    varsk::Person p;
    p.myID = kMe;
    p.groupName = "我的好友";
    p.checkSum = "0";
    p.userID = kPartner;
    p.userName = "风之女王";
    p.userStatus = "1";
    p.userIP = "16777343";
    p.attribute = "0";
    return p;
  }

  static varsk::Person otherPartner() {
    varsk::Person p = partner();
    p.userID = kOtherPartner;
    p.userName = "铁壁守卫";
    return p;
  }

  // Pushes a new chat screen with the friend and lets it arrive.
  std::shared_ptr<varsk::ChatMsgVC> push(const varsk::Person& person = partner()) {
    auto chat = platform::make<varsk::ChatMsgVC>();
    chat->setPerson(person);
    navigation_->pushViewController(chat, false);
    settle();
    return chat;
  }
  void pop() {
    navigation_->popViewController(false);
    settle();
  }

  // Runs what is ready and moves the manual clock on until no screen is arriving or leaving.
  static void settle() {
    auto& loop = platform::RunLoop::main();
    loop.drain();
    for (int step = 0; step < 100 && testsupport::screensInTransition(); ++step) loop.advance(0.05);
    loop.drain();
  }

  const std::filesystem::path& home() const { return home_.path(); }

  // Written straight into the store's file in one transaction, whatever the store does.
  static void storeConversation(const std::filesystem::path& file, const char* partner, int count) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into userdetailmsg (myid, userid, sendertag, msgtime, "
                       "msgcontentdata, readtag, sendstatustag) values(?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
      const int senderTag = i % 2 == 0 ? 2 : 1;
      const std::string time = std::to_string(kFirstSecond + i);
      const varsk::Bytes text = varsk::IMHelperTool::changeStrToUnicodeData(
          "第" + std::to_string(i) + "条：今晚八点，老地方集合。");
      sqlite3_bind_text(insert, 1, kMe, -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, partner, -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 3, senderTag);
      sqlite3_bind_text(insert, 4, time.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_blob(insert, 5, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      sqlite3_bind_int(insert, 6, i >= count - 10 && senderTag == 2 ? 0 : 1);
      sqlite3_bind_int(insert, 7, 1);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

 private:
  static constexpr long long kFirstSecond = 1773100000;

  testsupport::TempDir home_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::NavigationController> navigation_;
};

}  // namespace bench
