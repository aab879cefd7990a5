#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "app/database/IntegrityCheck.h"
#include "app/database/Salvage.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "tests/support/FileDamage.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/Stderr.h"

namespace {

namespace fs = std::filesystem;
using varsk::FMDBTool;

fs::path dbFile() { return platform::Sandbox::documents() / "MyDatabase.db"; }

using testsupport::overwrite;

// What the documents folder holds besides the database.
std::vector<std::string> setAside() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(platform::Sandbox::documents())) {
    auto name = entry.path().filename().string();
    if (name.rfind("MyDatabase.db.corrupt-", 0) == 0) names.push_back(name);
  }
  return names;
}

class FmdbCorruptTest : public testsupport::SandboxTest {};

// A database broken between two launches is set aside at the second, which then reads and
// writes a new one holding what still read of the broken one.
TEST_F(FmdbCorruptTest, ABrokenFileIsSetAsideAndANewDatabaseServes) {
  struct Case {
    const char* name;
    std::function<void()> breakIt;
    bool rowsKept;  // the notifications' page still reads, in the file or in its log
  };
  // The rows written since the last checkpoint are in the write-ahead log, which the breaks
  // of the file itself leave as it is.
  const std::vector<Case> cases{
      {"truncated", [] { fs::resize_file(dbFile(), 2048); }, true},
      {"random bytes",
       [] { std::ofstream(dbFile(), std::ios::binary) << std::string(8192, '\x5a'); }, true},
      {"damaged pages", [] { overwrite(dbFile(), 4096, std::string(8192, '\xff')); }, true},
      {"a folder in its place",
       [] {
         fs::remove(dbFile());
         fs::create_directories(dbFile() / "inside");
       },
       false},
  };
  long long uid = 10000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++uid;
    auto& store = FMDBTool::instance();
    store.openDataBase();
    ASSERT_TRUE(store.isOpen());
    for (long long op = 1; op <= 200; ++op) store.addNotification(uid, op);
    ASSERT_EQ(store.queryNotificationWithUId(uid, 7), 1);
    const auto before = setAside().size();

    c.breakIt();
    store.openDataBase();
    ASSERT_TRUE(store.isOpen());
    // Damage in pages no call reads is found by the whole-file check that follows the open;
    // the file is salvaged and set aside on the background queue.
    varsk::IntegrityCheck::finishAll();
    EXPECT_EQ(store.queryNotificationWithUId(uid, 7), c.rowsKept ? 1 : 0);
    EXPECT_EQ(setAside().size(), before + 1) << "the broken file is kept beside it";
    store.addNotification(uid, 1000);
    EXPECT_EQ(store.queryNotificationWithUId(uid, 1000), 1);
    EXPECT_TRUE(fs::is_regular_file(dbFile()));
    struct stat st {};
    ASSERT_EQ(::stat(dbFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_TRUE(varsk::IMFMDBTool::instance().isOpen()) << "the IM store shares the fresh file";
}

// Unhurried, the whole-file check waits its delay on the platform clock after the open; its
// verdict then comes back to the main loop and sets the file aside before the next call.
TEST_F(FmdbCorruptTest, TheWholeFileCheckStartsItsDelayAfterTheOpen) {
  auto& loop = platform::RunLoop::main();
  auto& store = FMDBTool::instance();
  store.openDataBase();
  for (long long op = 1; op <= 200; ++op) store.addNotification(10001, op);
  overwrite(dbFile(), 4096, std::string(8192, '\xff'));
  store.openDataBase();
  ASSERT_TRUE(store.isOpen());
  EXPECT_FALSE(loop.nextOneShotDue()) << "waiting for the app to settle waits not for the check";

  loop.advance(static_cast<double>(varsk::IntegrityCheck::kDelay.count()) - 0.1);
  platform::finishBackground();
  EXPECT_EQ(store.queryNotificationWithUId(10001, 7), 1) << "unchecked, the file serves";
  EXPECT_TRUE(setAside().empty());

  loop.advance(0.1);
  EXPECT_TRUE(loop.awaitsReal()) << "the check is under way";
  platform::finishBackground();
  EXPECT_EQ(setAside().size(), 1u);
  EXPECT_EQ(store.queryNotificationWithUId(10001, 7), 1) << "salvaged from a page that reads";
}

// Damage found by a statement while the database is open: the calls after it wait for the
// salvage, and then read and write the new file.
TEST_F(FmdbCorruptTest, DamageFoundWhileOpenIsSalvagedBeforeTheNextCalls) {
  auto& store = FMDBTool::instance();
  store.openDataBase();
  ASSERT_TRUE(store.isOpen());
  store.addNotification(10001, 7);
  // The write-ahead log emptied into the file, so that the file is what the next read reads.
  SQLite::Database(dbFile().string(), SQLite::OPEN_READWRITE)
      .exec("pragma wal_checkpoint(truncate)");
  overwrite(dbFile(), 0, std::string(100, '\x5a'));

  store.queryNotificationWithUId(10001, 7);  // fails and finds the damage
  EXPECT_EQ(store.queryNotificationWithUId(10001, 7), 0) << "no rows while it is salvaged";
  platform::finishBackground();
  EXPECT_EQ(setAside().size(), 1u);
  EXPECT_EQ(store.queryNotificationWithUId(10001, 7), 1) << "only the header was damaged";
  store.addNotification(10001, 8);
  EXPECT_EQ(store.queryNotificationWithUId(10001, 8), 1);
}

// A damaged schema's names, and the names of the tables salvaged, reach the log only as escaped
// UTF-8, on the line of the message that quotes them.
TEST_F(FmdbCorruptTest, TheLogQuotesADamagedSchemaAsEscapedUtf8) {
  auto& store = FMDBTool::instance();
  store.openDataBase();
  {
    SQLite::Database db(dbFile().string(), SQLite::OPEN_READWRITE);
    db.exec(
        std::string("create table \"t\n\xff\"(a text); insert into \"t\n\xff\" values ('kept')"));
    db.exec("pragma wal_checkpoint(truncate)");
  }
  const std::string bytes = platform::readFile(dbFile()).value_or("");
  const auto at = bytes.find("tableadvertadvert");
  ASSERT_NE(at, std::string::npos);
  overwrite(dbFile(), at + 5, std::string("\xff\n\xfe\x65rt", 6));

  const std::string logged = testsupport::logOf([&] {
    store.openDataBase();
    platform::finishBackground();
  });
  int quoting = 0, naming = 0;
  for (const auto& line : platform::split(logged, "\n")) {
    EXPECT_TRUE(platform::isValidUtf8(line)) << line;
    if (line.find("malformed database schema (\\xff\\n\\xfeert)") != std::string::npos) ++quoting;
    if (line.find("rows salvaged") != std::string::npos &&
        line.find(", t\\n\\xff 1,") != std::string::npos)
      ++naming;
  }
  EXPECT_GE(quoting, 1);
  EXPECT_EQ(naming, 1) << logged;
}

// A store deleted while it is salvaged stays deleted: what the salvage made is thrown away
// rather than put back in its place.
TEST_F(FmdbCorruptTest, AStoreDeletedWhileItIsSalvagedStaysDeleted) {
  auto& store = FMDBTool::instance();
  store.openDataBase();
  for (long long op = 1; op <= 20; ++op) store.addNotification(10001, op);
  store.openDataBase();
  SQLite::Database(dbFile().string(), SQLite::OPEN_READWRITE)
      .exec("pragma wal_checkpoint(truncate)");
  overwrite(dbFile(), 0, std::string(100, '\x5a'));
  store.openDataBase();  // finds it damaged: the salvage starts
  // Its work done (the new file made), its end not yet on the main loop: the queue is serial,
  // so work given after it runs once it has returned.
  std::promise<void> salvaged;
  platform::dispatchBackground(
      [&salvaged](platform::BackgroundWork&) {
        salvaged.set_value();
        return 0;
      },
      [](int) {});
  salvaged.get_future().wait();
  ASSERT_TRUE(fs::exists(dbFile().string() + varsk::Salvage::kMadeSuffix));
  store.deleteDataBase();
  platform::finishBackground();
  EXPECT_FALSE(fs::exists(dbFile()));
  for (const auto& entry : fs::directory_iterator(platform::Sandbox::documents()))
    EXPECT_EQ(entry.path().filename().string().find(".salvage"), std::string::npos) << entry.path();
}

}  // namespace
