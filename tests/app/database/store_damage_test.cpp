// The app's store damaged between two runs in the ways a phone damages it, then opened as a start
// opens it: every chat message on a leaf that still reads comes back with its id, the player is
// told how many (once, and only when the store was damaged), the damaged file is kept beside the
// new one, and the next message is stored at once, with an id no lost message had.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "app/database/IntegrityCheck.h"
#include "app/kit/Notifications.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "tests/app/database/conversation.h"
#include "tests/support/FileDamage.h"
#include "tests/support/SandboxTest.h"

namespace storedamagetest {
namespace {

namespace fs = std::filesystem;
using varsk::IMFMDBTool;

constexpr int kMessages = 400;
constexpr std::uintmax_t kPageSize = 4096;

fs::path storeFile() { return platform::Sandbox::documents() / IMFMDBTool::kFileName; }

// The chat table's pages: each leaf with the ids on it, and the pages above them.
struct Pages {
  std::vector<std::pair<long long, std::vector<long long>>> leaves;
  std::vector<long long> interior;
};

Pages chatPages() {
  SQLite::Database db(storeFile().string(), SQLite::OPEN_READONLY);
  SQLite::Statement pages(db,
                          "select pageno, ncell, pagetype from dbstat where name = "
                          "'userdetailmsg' order by path");
  Pages found;
  long long next = 1;  // the ids are 1, 2, 3...
  while (pages.executeStep()) {
    if (pages.getColumn(2).getString() != "leaf") {
      found.interior.push_back(pages.getColumn(0).getInt64());
      continue;
    }
    std::vector<long long> ids;
    for (int i = 0; i < pages.getColumn(1).getInt(); ++i) ids.push_back(next++);
    found.leaves.emplace_back(pages.getColumn(0).getInt64(), ids);
  }
  return found;
}

void overwritePage(long long page) {
  testsupport::overwrite(storeFile(), static_cast<std::uintmax_t>(page - 1) * kPageSize,
                         std::string(kPageSize, '\x5a'));
}

struct Damage {
  const char* name;
  // Breaks the file; gives the leaves it broke.
  std::function<std::set<long long>(const Pages&)> apply;
  bool salvaged = true;
  // The autoincrement counters' page reads: new ids follow every id the file held.
  bool countersRead = true;
};

const Damage kDamages[] = {
    {"none", [](const Pages&) { return std::set<long long>(); }, false},
    {"every fifth leaf of the chat table overwritten",
     [](const Pages& pages) {
       std::set<long long> broken;
       for (std::size_t i = 0; i < pages.leaves.size(); i += 5) {
         overwritePage(pages.leaves[i].first);
         broken.insert(pages.leaves[i].first);
       }
       return broken;
     }},
    {"the chat table's root page overwritten",
     [](const Pages& pages) {
       for (long long page : pages.interior) overwritePage(page);
       return std::set<long long>();
     }},
    {"the schema's b-tree header on page 1 overwritten",
     [](const Pages&) {
       testsupport::overwrite(storeFile(), 100, std::string(16, '\x5a'));
       return std::set<long long>();
     }},
    {"a text file in its place",
     [](const Pages& pages) {
       std::ofstream(storeFile(), std::ios::binary | std::ios::trunc) << "not a database\n";
       std::set<long long> broken;
       for (const auto& leaf : pages.leaves) broken.insert(leaf.first);
       return broken;
     },
     true, false},
    // A page past the last one anything names, which the file's header still counts, holding
    // a copy of a chat leaf from before its messages were read: they are found twice, and come
    // back as the chat table's own leaf holds them.
    {"a stale copy of a chat leaf on a lost page",
     [](const Pages& pages) {
       const auto& [leaf, ids] = pages.leaves[1];
       auto markRead = [&](int read) {
         SQLite::Database db(storeFile().string(), SQLite::OPEN_READWRITE);
         SQLite::Statement mark(db,
                                "update userdetailmsg set readtag = ? where ids between ? and ?");
         mark.bind(1, read);
         mark.bind(2, static_cast<std::int64_t>(ids.front()));
         mark.bind(3, static_cast<std::int64_t>(ids.back()));
         mark.exec();
       };
       markRead(0);
       const std::string stale =
           platform::readFile(storeFile())->substr((leaf - 1) * kPageSize, kPageSize);
       markRead(1);
       const std::uintmax_t size = fs::file_size(storeFile());
       testsupport::overwrite(storeFile(), size, stale);
       // The header's count of pages, at byte 28.
       const auto count = static_cast<std::uint32_t>(size / kPageSize + 1);
       testsupport::overwrite(
           storeFile(), 28, {char(count >> 24), char(count >> 16), char(count >> 8), char(count)});
       return std::set<long long>();
     }},
    {"a 1 TB sparse file",
     [](const Pages&) {
       fs::resize_file(storeFile(), std::uintmax_t{1} << 40);
       return std::set<long long>();
     },
     false},
};

class StoreDamageTest : public testsupport::SandboxTest {
 protected:
  // The ids of the stored messages `which` holds for.
  static std::vector<long long> storedIds(const std::string& which = "1") {
    std::vector<long long> ids;
    IMFMDBTool::instance().connection()->select(
        "select ids from userdetailmsg where " + which + " order by ids", {},
        [&](const varsk::SqliteConnection::Row& row) { ids.push_back(row.integer("ids")); });
    return ids;
  }
};

TEST_F(StoreDamageTest, EveryMessageOnALeafThatReadsComesBackAndThePlayerIsToldOnce) {
  std::vector<platform::Json> told;
  const auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      varsk::notifications::kStoreSalvaged,
      [&](const platform::Notification& posted) { told.push_back(posted.object); });
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    testsupport::TempDir home;
    fs::create_directories(home.path() / "Documents");
    platform::Sandbox::setHome(home.path());
    {
      IMFMDBTool store(storeFile());
      for (int i = 0; i < kMessages; ++i) store.addUserDetailMsg(storetest::conversationMessage(i));
    }
    const Pages pages = chatPages();
    ASSERT_GE(pages.leaves.size(), 6u);
    ASSERT_EQ(pages.interior.size(), 1u);
    const std::set<long long> broken = damage.apply(pages);
    std::vector<long long> expected;
    for (const auto& [page, ids] : pages.leaves)
      if (!broken.count(page)) expected.insert(expected.end(), ids.begin(), ids.end());

    told.clear();
    // A start: both stores open the file, and its whole-file check follows.
    varsk::FMDBTool::instance();
    IMFMDBTool::instance();
    varsk::IntegrityCheck::finishAll();
    ASSERT_TRUE(IMFMDBTool::instance().isOpen());
    EXPECT_EQ(storedIds(), expected);
    EXPECT_EQ(storedIds("readtag = 0"), std::vector<long long>()) << "as the player left them";
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(platform::Sandbox::documents()))
      if (entry.path().filename().string().rfind("MyDatabase.db.corrupt-", 0) == 0)
        kept.push_back(entry.path().filename().string());
    if (damage.salvaged) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0]["rows"].value(IMFMDBTool::kMessageTable, -1LL),
                static_cast<long long>(expected.size()));
      for (const auto* tables : {&varsk::FMDBTool::tables(), &varsk::FMDBTool::imTables()})
        for (const auto& table : *tables)
          EXPECT_TRUE(told[0]["rows"].contains(table.name))
              << "made by the salvage: " << table.name;
      EXPECT_EQ(kept.size(), 1u) << "the damaged file is kept beside the new one";
    } else {
      EXPECT_TRUE(told.empty());
      EXPECT_TRUE(kept.empty());
    }

    IMFMDBTool::instance().addUserDetailMsg(storetest::conversationMessage(kMessages));
    const auto ids = storedIds();
    ASSERT_EQ(ids.size(), expected.size() + 1) << "the next message is stored";
    if (damage.countersRead) {
      EXPECT_GT(ids.back(), kMessages) << "with an id no lost message had";
    }
    EXPECT_EQ(IMFMDBTool::instance().unsavedCount(), 0u);
  }
}

}  // namespace
}  // namespace storedamagetest
