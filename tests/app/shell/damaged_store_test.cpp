// A start on a store damaged between two runs: every chat message in a page that still reads
// comes back, and the player is told once how many did; an undamaged store says nothing.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "app/database/IntegrityCheck.h"
#include "app/shell/AppDelegate.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Sandbox.h"
#include "tests/app/database/conversation.h"
#include "tests/app/shell/delegate_fixture.h"
#include "tests/support/FileDamage.h"

namespace shelltest::delegate {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMe = "10001";
constexpr const char* kAlice = "10011";
constexpr int kMessages = 400;

fs::path storeFile() { return platform::Sandbox::documents() / varsk::IMFMDBTool::kFileName; }

// The page of the file each message lies in, by its text, from the table's leaves in key
// order; and the pages of the table above its leaves.
struct PageMap {
  std::uintmax_t pageSize = 0;
  std::vector<std::pair<long long, std::string>> messages;  // page, text; oldest first
  std::vector<long long> leaves, interior;
};

PageMap mapPages() {
  PageMap map;
  SQLite::Database db(storeFile().string(), SQLite::OPEN_READONLY);
  map.pageSize = static_cast<std::uintmax_t>(db.execAndGet("pragma page_size").getInt64());
  SQLite::Statement pages(db,
                          "select pageno, ncell, pagetype from dbstat where name = "
                          "'userdetailmsg' order by path");
  std::vector<std::pair<long long, int>> leaves;
  while (pages.executeStep()) {
    if (pages.getColumn(2).getString() == "leaf") {
      leaves.emplace_back(pages.getColumn(0).getInt64(), pages.getColumn(1).getInt());
      map.leaves.push_back(pages.getColumn(0).getInt64());
    } else {
      map.interior.push_back(pages.getColumn(0).getInt64());
    }
  }
  SQLite::Statement rows(db, "select msgcontentdata from userdetailmsg order by ids");
  std::size_t leaf = 0;
  int inLeaf = 0;
  while (rows.executeStep()) {
    while (leaf < leaves.size() && inLeaf == leaves[leaf].second) {
      ++leaf;
      inLeaf = 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(rows.getColumn(0).getBlob());
    map.messages.emplace_back(leaves.at(leaf).first,
                              varsk::readUtf16Field(bytes, rows.getColumn(0).getBytes()));
    ++inLeaf;
  }
  return map;
}

using testsupport::flipBytes;
using testsupport::overwrite;

struct Damage {
  const char* name;
  // Breaks the file; gives the pages that no longer read.
  std::function<std::set<long long>(const PageMap&)> apply;
  bool told = true;
};

class DamagedStoreTest : public ShellTest, public ::testing::WithParamInterface<Damage> {
 protected:
  // A run that stored a conversation of kMessages messages and ended, closing the file.
  static void storeConversation() {
    varsk::IMFMDBTool store(storeFile());
    for (int i = 0; i < kMessages; ++i) store.addUserDetailMsg(storetest::conversationMessage(i));
  }

  // The conversation as the chat screen pages through it, oldest first.
  static std::vector<std::string> shownConversation() {
    std::vector<std::string> texts;
    auto& store = varsk::IMFMDBTool::instance();
    for (int start = 0;; start += 10) {
      auto page = store.queryAllUserDetailMsgWithMyId(kMe, kAlice, start);
      if (page.empty()) break;
      for (const auto& message : page)
        texts.insert(texts.begin(), varsk::readUtf16Field(message.msgContentData->data(),
                                                          message.msgContentData->size()));
    }
    return texts;
  }

  std::vector<std::string> salvageAlerts() const {
    std::vector<std::string> said;
    for (const auto& alert : alerts)
      if (alert.message.find("本地数据已损坏") != std::string::npos) said.push_back(alert.message);
    return said;
  }
};

TEST_P(DamagedStoreTest, EveryMessageOfAPageThatReadsComesBackAndThePlayerIsTold) {
  storeConversation();
  ASSERT_FALSE(fs::exists(storeFile().string() + "-wal")) << "the run closed the file";
  const PageMap map = mapPages();
  ASSERT_EQ(map.messages.size(), static_cast<std::size_t>(kMessages));
  ASSERT_GE(map.leaves.size(), 8u);
  const std::set<long long> lost = GetParam().apply(map);
  for (long long page : map.interior) ASSERT_FALSE(lost.count(page)) << "damage above the leaves";

  launchAndSettle();
  // The player's chat opens the store, and the whole-file check follows.
  varsk::IMFMDBTool::instance();
  varsk::IntegrityCheck::finishAll();

  std::vector<std::string> expected;
  for (const auto& [page, text] : map.messages)
    if (!lost.count(page)) expected.push_back(text);
  EXPECT_EQ(shownConversation(), expected);
  std::vector<std::string> told;
  if (GetParam().told)
    told.push_back(varsk::AppDelegate::storeSalvagedText(static_cast<long long>(expected.size())));
  EXPECT_EQ(salvageAlerts(), told);
  advance(varsk::IntegrityCheck::kDelay.count() + 1.0);
  varsk::IntegrityCheck::finishAll();
  EXPECT_EQ(shownConversation(), expected);
  EXPECT_EQ(salvageAlerts(), told) << "told once";
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedStoreTest,
    ::testing::Values(
        Damage{"none", [](const PageMap&) { return std::set<long long>(); }, false},
        // What a copy cut short leaves: the header still counts the pages that are gone.
        Damage{"tail_cut",
               [](const PageMap& map) {
                 const std::uintmax_t kept = 100 * 1024;
                 fs::resize_file(storeFile(), kept);
                 std::set<long long> lost;
                 for (long long page : map.leaves)
                   if (static_cast<std::uintmax_t>(page) * map.pageSize > kept) lost.insert(page);
                 return lost;
               }},
        Damage{"bytes_flipped_in_one_page",
               [](const PageMap& map) {
                 const long long page = map.leaves[map.leaves.size() / 2];
                 flipBytes(storeFile(), static_cast<std::uintmax_t>(page - 1) * map.pageSize, 8);
                 return std::set<long long>{page};
               }},
        Damage{"header",
               [](const PageMap&) {
                 overwrite(storeFile(), 0, std::string(100, 'Z'));
                 return std::set<long long>();
               }},
        Damage{"cut_to_a_few_bytes",
               [](const PageMap& map) {
                 fs::resize_file(storeFile(), 10);
                 return std::set<long long>(map.leaves.begin(), map.leaves.end());
               }},
        Damage{"page_count_that_lies",
               [](const PageMap&) {
                 overwrite(storeFile(), 28, std::string("\x7f\xff\xff\xff", 4));
                 return std::set<long long>();
               }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shelltest::delegate
