// The whole-file check costs a read of every page, as many as the player's history is long: a
// start pays it only once in a while, and otherwise reads no more than the file's first pages.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "app/database/IntegrityCheck.h"
#include "app/database/SqliteConnection.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "tests/app/database/read_counting_vfs.h"
#include "tests/support/FileDamage.h"
#include "tests/support/SandboxTest.h"

namespace {

namespace fs = std::filesystem;
using varsk::FMDBTool;
using varsk::IMFMDBTool;
using varsk::IntegrityCheck;

// What the two stores read of a file at their opens: its header, its schema and the check's
// record.
constexpr long long kFirstPages = 16;

fs::path fileIn(const fs::path& home) { return home / "Documents" / FMDBTool::kFileName; }

void fillMessages(const fs::path& file, int count) {
  SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
  SQLite::Transaction transaction(db);
  SQLite::Statement insert(db,
                           "insert into userdetailmsg (myid, userid, sendertag, msgtime, "
                           "msgcontentdata, readtag, sendstatustag) values ('10001', ?, 2, ?, ?, "
                           "1, 1)");
  const std::string text(64, 'x');
  for (int i = 0; i < count; ++i) {
    insert.bind(1, std::to_string(10011 + i % 3));
    insert.bind(2, std::to_string(1773100000 + i));
    insert.bind(3, text.data(), static_cast<int>(text.size()));
    insert.exec();
    insert.reset();
  }
  transaction.commit();
}

class IntegrityCheckTest : public testsupport::SandboxTest {
 protected:
  // The app's two stores opened on the file of `home`, as a start opens them.
  static void openStores(const fs::path& home) {
    fs::create_directories(home / "Documents");
    platform::Sandbox::setHome(home);
    FMDBTool::instance();
    IMFMDBTool::instance();
  }
  // Both closed, as at the end of a run, by moving them to a home of their own.
  void closeStores() { openStores(elsewhere_.path()); }
  static void copyStore(const fs::path& from, const fs::path& to) {
    fs::create_directories(to / "Documents");
    fs::copy_file(fileIn(from), fileIn(to));
  }

  testsupport::TempDir elsewhere_;
};

TEST_F(IntegrityCheckTest, AStartReadsTheWholeFileOnlyWhenACheckIsDue) {
  auto& loop = platform::RunLoop::main();
  const fs::path made = home();
  openStores(made);
  fillMessages(fileIn(made), 6000);
  closeStores();
  ASSERT_FALSE(fs::exists(fs::path(fileIn(made)) += "-wal")) << "a clean end leaves no log";
  testsupport::TempDir unchecked;
  copyStore(made, unchecked.path());
  // Opened again, the file made by the first run is checked once and keeps the verdict.
  openStores(made);
  IntegrityCheck::finishAll();
  closeStores();
  const long long pages = static_cast<long long>(fs::file_size(fileIn(made)) / 4096);
  ASSERT_GT(pages, 10 * kFirstPages);

  const double maxAge = std::chrono::seconds(IntegrityCheck::kMaxAge).count();
  auto record = [](std::function<std::string()> set) {
    return [set](const fs::path& file, std::unique_ptr<SQLite::Database>&) {
      SQLite::Database(file.string(), SQLite::OPEN_READWRITE)
          .exec(std::string("update ") + IntegrityCheck::kRecordTable + " set " + set());
    };
  };
  // Just before the start, on the clock it reads.
  auto checkedAgo = [&](double seconds) {
    return record(
        [&loop, seconds] { return "checkedat = " + std::to_string(loop.now() - seconds); });
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, std::unique_ptr<SQLite::Database>& kept)> change;
    bool due;
  };
  const std::vector<Case> cases{
      {"checked, closed cleanly", {}, false},
      {"never checked: made by an earlier version",
       [&](const fs::path& file, std::unique_ptr<SQLite::Database>&) {
         fs::copy_file(fileIn(unchecked.path()), file, fs::copy_options::overwrite_existing);
       },
       true},
      {"checked by another version",
       record([] { return "appversion = 'x" + platform::Device::appShortVersion() + "'"; }), true},
      {"checked a week ago to the second", checkedAgo(maxAge), false},
      {"checked a week and a second ago", checkedAgo(maxAge + 1), true},
      {"checked dated more than a week ahead", checkedAgo(-maxAge - 1), true},
      // A connection still open keeps its log, as a run that never closed it leaves it.
      {"its last run did not close it",
       [](const fs::path& file, std::unique_ptr<SQLite::Database>& kept) {
         kept = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READWRITE);
         kept->exec("insert into activity (acid) values (7)");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir start;
    copyStore(made, start.path());
    std::unique_ptr<SQLite::Database> kept;
    if (c.change) c.change(fileIn(start.path()), kept);

    dbtest::ReadCount count(fileIn(start.path()));
    openStores(start.path());
    loop.advance(static_cast<double>(IntegrityCheck::kDelay.count()) + 1);
    IntegrityCheck::finishAll();
    if (c.due)
      EXPECT_GE(count.reads(), pages) << "the whole file read";
    else
      EXPECT_LE(count.reads(), kFirstPages) << "of " << pages << " pages";
    closeStores();
  }
}

// A verdict belongs to the file it was found in: a new store at another path that has the
// inode of a damaged file deleted while its verdict was pending serves as it is. (The new file
// is given that inode by a link made before the deletion, then filled afresh in place.)
TEST_F(IntegrityCheckTest, AVerdictPendingForADeletedFileIsNotTakenByANewFileWithItsInode) {
  const fs::path damaged = home() / "damaged.db", fresh = home() / "fresh.db";
  const auto makeStore = [](const fs::path& file) {
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table t(a text)");
    db.exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) insert "
        "into t select printf('%.100c', 'x') from n");
  };
  makeStore(damaged);
  testsupport::flipBytes(damaged, 4 * 4096, 8);  // a leaf's head
  struct stat st {};
  ASSERT_EQ(::stat(damaged.c_str(), &st), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(damaged.c_str(), &db), SQLITE_OK);
  IntegrityCheck::opened(db, damaged, st.st_dev, st.st_ino, false, true);
  IntegrityCheck::finishAll();
  sqlite3_close(db);
  ASSERT_EQ(::link(damaged.c_str(), fresh.c_str()), 0);
  ASSERT_EQ(::unlink(damaged.c_str()), 0);
  const fs::path good = elsewhere_.path() / "good.db";
  makeStore(good);
  const std::string bytes = platform::readFile(good).value_or("");
  std::ofstream(fresh, std::ios::binary | std::ios::trunc) << bytes;
  struct stat now {};
  ASSERT_EQ(::stat(fresh.c_str(), &now), 0);
  ASSERT_EQ(now.st_ino, st.st_ino);

  auto store = varsk::SqliteConnection::open(fresh, {}, "test");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->selectInteger("select count(*) from t"), 300);
  EXPECT_TRUE(fs::exists(fresh)) << "not set aside";
  EXPECT_EQ(IntegrityCheck::takeDamage(damaged, st.st_dev, st.st_ino).has_value(), true)
      << "the verdict stays with the file it was found in";
}

}  // namespace
