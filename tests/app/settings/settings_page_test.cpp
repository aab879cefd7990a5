// The settings page: its entries, the logout button while logged in, the pages it opens, and
// the cache clean-up with the size it reports.
#include <filesystem>
#include <fstream>
#include <string>

#include "app/database/FMDBTool.h"
#include "app/settings/AboutUSVC.h"
#include "app/settings/FeedBackVC.h"
#include "app/settings/QuestionsVC.h"
#include "app/settings/SettingsPageSettings.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "platform/services/images/ImageCache.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "tests/app/settings/settings_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::Json;
using settingstest::SettingsTest;
using varsk::SettingVC;

// Creates missing parent folders and writes exactly `size` bytes. The sizes used here are binary:
// 262144 is 256 KiB and 1048576 is 1 MiB.
void writeBytes(const fs::path& file, std::size_t size) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << std::string(size, 'x');
}

// With no login, the page has two sections of two rows each, and the configured number appears as
// text. Footer heights are 10 for section 0 and 20 for section 1, against 90 once the logout
// button is there.
TEST_F(SettingsTest, LoggedOutPageListsFourEntriesWithTheServiceNumberAndNoLogout) {
  varsk::Config::shared().set(varsk::kCustomerServicePhone, "021-5555-0101");
  auto page = openSettings();
  const std::string text = screen();
  EXPECT_NE(text.find("\"设置\""), std::string::npos) << text;
  EXPECT_NE(text.find("row 0.0: \"意见反馈\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"客服电话：021-5555-0101\""), std::string::npos) << text;
  EXPECT_NE(text.find("row 0.1: \"常见问题\""), std::string::npos) << text;
  EXPECT_NE(text.find("row 1.0: \"清除缓存\""), std::string::npos) << text;
  EXPECT_NE(text.find("row 1.1: \"关于我们\""), std::string::npos) << text;
  EXPECT_EQ(text.find(SettingVC::kLogoutTitle), std::string::npos) << text;
  EXPECT_EQ(page->tableView()->rectForFooter(1).size.height, 20);
  EXPECT_EQ(page->tableView()->rectForFooter(0).size.height, 10);
}

TEST_F(SettingsTest, LoggedInPageShowsTheLogoutButtonInATallerFooter) {
  logIn();
  auto page = openSettings();
  EXPECT_TRUE(shows("[退出登录]")) << screen();
  EXPECT_EQ(page->tableView()->rectForFooter(1).size.height, 90);
}

TEST_F(SettingsTest, EntriesOpenTheirPagesWithTheTabBarHidden) {
  struct Case {
    int row, section;
    std::string className;
  };
  // Each case gives row then section in pickRow's order. The screen description prints them as
  // section.row, so FeedBackVC at (0, 0) is "row 0.0" and AboutUSVC at (1, 1) is "row 1.1".
  const Case cases[] = {{0, 0, "FeedBackVC"}, {1, 0, "QuestionsVC"}, {1, 1, "AboutUSVC"}};
  openSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    ASSERT_TRUE(platform::pickRow(c.row, c.section));
    transition();
    auto top = nav().topViewController();
    ASSERT_EQ(top->className(), c.className);
    EXPECT_TRUE(top->hidesBottomBarWhenPushed());
    ASSERT_TRUE(platform::goBack());
    transition();
    ASSERT_EQ(nav().topViewController()->className(), "SettingVC");
  }
}

// A Caches folder as a player's phone has it: downloaded pictures (one in a sub-folder), the
// hero list's reply cache, and encyclopedia rows in the database.
class CacheCleaningTest : public SettingsTest {
 protected:
  // The pictures add up to 1 MiB in the image cache, with its data on disk, plus two 256 KiB
  // files, one in the sub-folder "old". A 3 MiB file sits outside the picture folder. The database
  // gets one row in each table that cleaning empties, and citys gets rows that must survive.
  void SetUp() override {
    SettingsTest::SetUp();
    auto& images = platform::ImageCache::shared();
    images.clearMemory();
    images.store("http://img/a.png", platform::Image::fromPixels(platform::PixelBuffer::make(4, 4)),
                 std::string(1048576, 'a'));
    writeBytes(images.diskFolder() / "b.png", 262144);
    writeBytes(images.diskFolder() / "old" / "c.png", 262144);
    writeBytes(platform::Sandbox::caches() / "HeroFile" / "HeroList", 3 * 1048576);

    auto& db = varsk::FMDBTool::instance();
    for (const char* kind : {"item", "itemtype", "itemquality", "attrtype", "attr"})
      db.insertHunWithType(kind, 3);
    db.insertDataToItemsWithAry(Json::array({{{"itemid", 1}, {"name", "魂器"}}}));
    db.insertDataToTypesWithAry(Json::array({{{"type", 1}, {"name", "武器"}}}));
    db.insertDataToQualsWithAry(Json::array({{{"qualid", 1}, {"qualname", "传说"}}}));
    db.insertDataToAttrtypesWithAry(Json::array({{{"id", 1}, {"name", "攻击"}}}));
    db.insertDataToAttrshowWithAry(Json::array({{{"attrid", 1}, {"itemid", 1}}}));
    db.insertDataToCitys();
  }

  static long long rows(const char* table) {
    return varsk::FMDBTool::instance().getTableItemCountWithName(table);
  }
};

TEST_F(CacheCleaningTest, SizeOfThePicturesIsShownThenEverythingItCountedGoes) {
  openSettings();
  // Row 0 of section 1 is the clear-cache entry.
  ASSERT_TRUE(platform::pickRow(0, 1));
  EXPECT_TRUE(shows("hud: spinner \"正在清理缓存...\"")) << screen();
  // The size appears only at the one-second mark, and the database is still untouched then.
  loop().advance(0.9);
  EXPECT_FALSE(shows("共清理缓存"));

  loop().advance(0.1);
  // 1 MiB + 256 KiB + 256 KiB of pictures; the hero list's 3 MiB is no picture and stays.
  EXPECT_TRUE(shows("共清理缓存:1.50 M")) << screen();
  EXPECT_EQ(rows("items"), 1);

  // By three seconds the pictures on disk, the "old" folder, the memory copies and the
  // encyclopedia tables are gone, while citys and the hero list file stay.
  loop().advance(2);
  auto& images = platform::ImageCache::shared();
  EXPECT_EQ(images.diskFileCount(), 0u);
  EXPECT_FALSE(fs::exists(images.diskFolder() / "old"));
  EXPECT_EQ(images.memoryCount(), 0u);
  for (const char* table : {"hunyu", "items", "types", "quals", "attrtypes", "attrshow"})
    EXPECT_EQ(rows(table), 0) << table;
  EXPECT_GT(rows("citys"), 0);
  EXPECT_TRUE(fs::exists(platform::Sandbox::caches() / "HeroFile" / "HeroList"));

  // Measured anew: nothing is left to clear.
  loop().advance(1);
  ASSERT_TRUE(platform::pickRow(0, 1));
  loop().advance(1);
  EXPECT_TRUE(shows("共清理缓存:0.00 M")) << screen();
}

// fileSizeWithPath reports MiB as a double and gives 0 for a folder that does not exist. Two 512
// KiB files, one nested, give 1.0. The symlink to "a" adds nothing, which would otherwise make
// 1.5.
TEST_F(SettingsTest, FolderSizeCountsFilesBelowItAndClearingKeepsTheFolders) {
  const fs::path folder = home() / "measured";
  EXPECT_EQ(SettingVC::fileSizeWithPath(folder.string()), 0);
  writeBytes(folder / "a", 524288);
  writeBytes(folder / "x" / "y" / "b", 524288);
  fs::create_directories(folder / "empty");
  fs::create_symlink(folder / "a", folder / "link");
  EXPECT_DOUBLE_EQ(SettingVC::fileSizeWithPath(folder.string()), 1.0);

  // Clearing removes files and the link itself, not only its target. Every directory survives,
  // nested and empty ones included.
  SettingVC::clearFileWithPath(folder.string());
  EXPECT_EQ(SettingVC::fileSizeWithPath(folder.string()), 0);
  EXPECT_FALSE(fs::exists(folder / "a"));
  EXPECT_FALSE(fs::is_symlink(folder / "link"));
  EXPECT_TRUE(fs::is_directory(folder / "x" / "y"));
  EXPECT_TRUE(fs::is_directory(folder / "empty"));
}

}  // namespace
