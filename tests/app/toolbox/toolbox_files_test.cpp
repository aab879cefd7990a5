/*
 * Tests ToolForCoding's file helpers in a SandboxTest fixture. selectFileBasePathNum maps 0, 1 and
 * 2 to the documents, tmp and caches folders, and any other number to documents.
 * createFileBasePathNum joins that base with a folder and a file name and creates the folder, but
 * not the file. The write, read, check, attribute and delete helpers then work on the returned
 * path, as the life-cycle test shows in order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxTest.h"

namespace fs = std::filesystem;
using platform::Sandbox;
using varsk::ToolForCoding;

namespace {
class ToolboxFilesTest : public testsupport::SandboxTest {};
}  // namespace

TEST_F(ToolboxFilesTest, BaseDirectories) {
  EXPECT_EQ(ToolForCoding::selectFileBasePathNum(0), Sandbox::documents().string());
  EXPECT_EQ(ToolForCoding::selectFileBasePathNum(1), Sandbox::tmp().string());
  EXPECT_EQ(ToolForCoding::selectFileBasePathNum(2), Sandbox::caches().string());
  EXPECT_EQ(ToolForCoding::selectFileBasePathNum(5), Sandbox::documents().string());
  EXPECT_EQ(ToolForCoding::selectFileBasePathNum(-1), Sandbox::documents().string());
}

TEST_F(ToolboxFilesTest, CachedReplyLifeCycle) {
  // Number 2 picks the caches folder.
  const std::string path = ToolForCoding::createFileBasePathNum(2, "HeroDetail", "heroId12");
  EXPECT_EQ(path, (Sandbox::caches() / "HeroDetail" / "heroId12").string());
  // The folder is made, the file is not.
  EXPECT_TRUE(ToolForCoding::checkFileWithPath((Sandbox::caches() / "HeroDetail").string()));
  EXPECT_FALSE(ToolForCoding::checkFileWithPath(path));
  EXPECT_FALSE(ToolForCoding::readFileDataFromPath(path).has_value());
  EXPECT_FALSE(ToolForCoding::getFileAllTypeWithPath(path).has_value());

  // Nine bytes, including a NUL and 0xFF, check that binary data and its length survive the round
  // trip. The length argument is needed because the literal alone would stop at the NUL.
  const std::string bytes("{\"a\":1}\0\xff", 9);
  ASSERT_TRUE(ToolForCoding::writeFileToPath(path, bytes));
  EXPECT_TRUE(ToolForCoding::checkFileWithPath(path));
  EXPECT_EQ(ToolForCoding::readFileDataFromPath(path), bytes);
  auto attributes = ToolForCoding::getFileAllTypeWithPath(path);
  ASSERT_TRUE(attributes.has_value());
  EXPECT_EQ(attributes->type, ToolForCoding::FileAttributes::Type::Regular);
  EXPECT_EQ(attributes->size, bytes.size());
  EXPECT_GT(attributes->modificationDate, 0);

  // Writing again replaces the whole file.
  ASSERT_TRUE(ToolForCoding::writeFileToPath(path, "new"));
  EXPECT_EQ(ToolForCoding::readFileDataFromPath(path), "new");

  EXPECT_TRUE(ToolForCoding::deleteFileFromPath(path));
  EXPECT_FALSE(ToolForCoding::checkFileWithPath(path));
  // A second delete finds nothing and reports false.
  EXPECT_FALSE(ToolForCoding::deleteFileFromPath(path));
}

TEST_F(ToolboxFilesTest, CreatingAPathTwiceKeepsWhatIsThere) {
  const std::string path = ToolForCoding::createFileBasePathNum(0, "a/b", "f.json");
  ASSERT_TRUE(ToolForCoding::writeFileToPath(path, "x"));
  // Asking for the same path again after a write returns the same string and leaves the file's
  // contents alone.
  EXPECT_EQ(ToolForCoding::createFileBasePathNum(0, "a/b", "f.json"), path);
  EXPECT_EQ(ToolForCoding::readFileDataFromPath(path), "x");
}

TEST_F(ToolboxFilesTest, NamesStayUnderTheBaseDirectory) {
  // Leading slashes are dropped rather than read as absolute paths, and an empty folder name puts
  // the file directly in the base.
  EXPECT_EQ(ToolForCoding::createFileBasePathNum(2, "/HeroFile", "/HeroList"),
            (Sandbox::caches() / "HeroFile" / "HeroList").string());
  EXPECT_EQ(ToolForCoding::createFileBasePathNum(2, "", "HeroList"),
            (Sandbox::caches() / "HeroList").string());
}

TEST_F(ToolboxFilesTest, FoldersAndMissingFolders) {
  const std::string missing = (Sandbox::documents() / "nowhere" / "file").string();
  // Writing does not create missing parent folders, so both the write and the check fail.
  EXPECT_FALSE(ToolForCoding::writeFileToPath(missing, "x"));
  EXPECT_FALSE(ToolForCoding::checkFileWithPath(missing));

  const std::string folder = (Sandbox::tmp() / "folder").string();
  // Only the side effect is used: the call creates tmp/folder/inner so the write below has its
  // folder.
  ToolForCoding::createFileBasePathNum(1, "folder/inner", "f");
  ASSERT_TRUE(ToolForCoding::writeFileToPath(folder + "/inner/f", "x"));
  // Reading a directory gives no value, although its attributes report the Directory type.
  EXPECT_FALSE(ToolForCoding::readFileDataFromPath(folder).has_value());
  auto attributes = ToolForCoding::getFileAllTypeWithPath(folder);
  ASSERT_TRUE(attributes.has_value());
  EXPECT_EQ(attributes->type, ToolForCoding::FileAttributes::Type::Directory);

  // A folder goes with everything in it.
  EXPECT_TRUE(ToolForCoding::deleteFileFromPath(folder));
  // fs::exists looks at the disk directly rather than through the helper under test.
  EXPECT_FALSE(fs::exists(folder));
}
