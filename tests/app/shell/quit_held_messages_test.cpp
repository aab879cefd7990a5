// The app's end is the last chance to store the chat messages a full disk left in memory: what
// it stores is said nowhere, what it cannot store is told with its number.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppDelegate.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Toast.h"
#include "shared/im/IMWire.h"
#include "tests/app/shell/delegate_fixture.h"
#include "tests/im/full_disk_vfs.h"

namespace shelltest::delegate {
namespace {

using varsk::IMFMDBTool;

class QuitTest : public ShellTest {
 protected:
  static IMFMDBTool& store() { return IMFMDBTool::instance(); }
  void receive() {
    varsk::ChatBean message;
    message.myID = "10001";
    message.userID = "10011";
    message.senderTag = 2;
    message.msgTime = std::to_string(1773108000 + ++received_);
    message.msgContentData = varsk::utf16leBytes("第" + std::to_string(received_) + "条");
    message.readTag = 0;
    message.sendStatusTag = 1;
    store().addUserDetailMsg(message);
  }
  // Three messages the full file did not take.
  void holdThree() {
    receive();
    imtest::fillTheDisk(store(), [this] { receive(); });
    while (store().unsavedCount() < 3) receive();
  }
  int received_ = 0;
};

TEST_F(QuitTest, TellsHowManyChatMessagesTheEndCouldNotStore) {
  struct Row {
    const char* name;
    std::function<void()> before;  // what the run leaves held, and the disk at the end
    std::optional<std::string> told;
  };
  const std::vector<Row> rows{
      {"nothing held", [this] { receive(); }, std::nullopt},
      {"held, room again at the end",
       [this] {
         holdThree();
         imtest::makeRoom(store());
       },
       std::nullopt},
      {"held, the disk still full at the end", [this] { holdThree(); },
       std::string("3") + varsk::AppDelegate::kHeldMessagesLostText},
  };
  launch();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::TempDir home;
    platform::Sandbox::setHome(home.path());
    platform::Toast::dismiss();
    row.before();
    app().terminate();
    const auto toast = platform::Toast::current();
    EXPECT_EQ(toast ? std::optional<std::string>(toast->text()) : std::nullopt, row.told);
    if (!row.told) {
      EXPECT_EQ(store().unsavedCount(), 0u) << "stored at the end";
    }
  }
}

}  // namespace
}  // namespace shelltest::delegate
