#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/ImagePickerController.h"
#include "tests/support/SandboxTest.h"

using platform::Keychain;
using platform::UserDefaults;

class StoresTest : public testsupport::SandboxTest {};

TEST_F(StoresTest, UserDefaultsSurviveAReopen) {
  auto file = platform::Sandbox::preferences() / "test.json";
  {
    UserDefaults defaults(file);
    defaults.set("sso_verify", {{"id", "42"}, {"ST", "abc"}});
    defaults.set("PersonMsgID", "0");
    defaults.set("count", 7);
    ASSERT_TRUE(defaults.synchronize());
  }
  // Sessions and tickets live here: only the app may read the file.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  UserDefaults reopened(file);
  EXPECT_EQ(reopened.dictionary("sso_verify")["ST"], "abc");
  EXPECT_EQ(reopened.string("PersonMsgID"), "0");
  EXPECT_EQ(reopened.integer("count"), 7);
  EXPECT_EQ(reopened.integer("PersonMsgID"), 0);
  EXPECT_FALSE(reopened.has("missing"));
  EXPECT_TRUE(reopened.object("missing").is_null());
}

TEST_F(StoresTest, ACorruptStoreIsMovedAsideAndNeverOverwritten) {
  auto file = platform::Sandbox::preferences() / "test.json";
  std::ofstream(file) << "{\"half\": ";
  UserDefaults defaults(file);
  EXPECT_TRUE(defaults.keys().empty());
  ASSERT_TRUE(defaults.movedAside().has_value());
  EXPECT_EQ(platform::readFile(*defaults.movedAside()), "{\"half\": ");
  defaults.set("a", 1);
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(UserDefaults(file).integer("a"), 1);
}

TEST_F(StoresTest, StandardDefaultsFollowTheSandbox) {
  UserDefaults::standard().set("k", "v");
  UserDefaults::standard().synchronize();
  testsupport::TempDir other;
  platform::Sandbox::setHome(other.path());
  EXPECT_FALSE(UserDefaults::standard().has("k"));
}

TEST_F(StoresTest, KeychainItemsArePrivateFilesThatCannotEscapeTheirFolder) {
  auto& keychain = Keychain::standard();
  ASSERT_TRUE(keychain.set("../../svc", "acc/../x", "secret"));
  EXPECT_EQ(keychain.get("../../svc", "acc/../x"), "secret");
  auto item = keychain.itemPath("../../svc", "acc/../x");
  EXPECT_EQ(item.parent_path(), keychain.folder());
  struct stat st {};
  ASSERT_EQ(::stat(item.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(keychain.folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(keychain.set("../../svc", "acc/../x", "changed"));
  EXPECT_EQ(keychain.get("../../svc", "acc/../x"), "changed");
  EXPECT_TRUE(keychain.remove("../../svc", "acc/../x"));
  EXPECT_FALSE(keychain.get("../../svc", "acc/../x").has_value());
}

namespace {
unsigned modeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
}

// Runs with a umask and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};
}  // namespace

TEST_F(StoresTest, FilesGetExactlyTheirModeWhateverTheUmask) {
  auto dir = platform::Sandbox::tmp() / "a" / "b";
  for (mode_t mask : {mode_t{0}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    Umask umask(mask);
    std::filesystem::remove_all(platform::Sandbox::tmp() / "a");
    ASSERT_TRUE(platform::writeFileAtomically(dir / "private", "x"));
    ASSERT_TRUE(platform::writeFileAtomically(dir / "shared", "x", 0644));
    ASSERT_TRUE(platform::appendToFile(dir / "log", "1\n"));
    ASSERT_TRUE(platform::appendToFile(dir / "log", "2\n"));
    ASSERT_TRUE(platform::createPrivateFile(dir / "db"));
    EXPECT_EQ(modeOf(dir / "private"), 0600u);
    EXPECT_EQ(modeOf(dir / "shared"), 0644u);
    EXPECT_EQ(modeOf(dir / "log"), 0600u);
    EXPECT_EQ(platform::readFile(dir / "log"), "1\n2\n");
    EXPECT_EQ(modeOf(dir / "db"), 0600u);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir.parent_path()), 0700u);
  }
}

TEST_F(StoresTest, APrivateFileIsMadeOnlyWhereARegularFileCanBe) {
  auto dir = platform::Sandbox::tmp();
  // One left by an older build keeps its bytes and loses its wider mode.
  std::ofstream(dir / "old") << "kept";
  ::chmod((dir / "old").c_str(), 0644);
  EXPECT_TRUE(platform::createPrivateFile(dir / "old"));
  EXPECT_EQ(platform::readFile(dir / "old"), "kept");
  EXPECT_EQ(modeOf(dir / "old"), 0600u);

  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(platform::createPrivateFile(dir / "folder"));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(platform::createPrivateFile(dir / "pipe")) << "refused, not waited on";
  EXPECT_FALSE(platform::appendToFile(dir / "pipe", "x"));
  EXPECT_FALSE(platform::createPrivateFile(dir / "old" / "below"));
}

TEST_F(StoresTest, TheSandboxFoldersArePrivateEvenWhenTheyWereThere) {
  testsupport::TempDir other;
  auto home = other.path() / "home";
  std::filesystem::create_directories(home / "Library" / "Caches");
  ::chmod(home.c_str(), 0755);
  ::chmod((home / "Library").c_str(), 0755);
  ::chmod((home / "Library" / "Caches").c_str(), 0755);
  Umask umask(0);
  platform::Sandbox::setHome(home);
  for (const auto& dir : {platform::Sandbox::home(), platform::Sandbox::documents(),
                          platform::Sandbox::tmp(), platform::Sandbox::library(),
                          platform::Sandbox::caches(), platform::Sandbox::preferences()}) {
    EXPECT_EQ(modeOf(dir), 0700u) << dir;
  }
}

TEST_F(StoresTest, OnlyRegularFilesWithinTheBoundAreRead) {
  auto dir = platform::Sandbox::tmp();
  std::ofstream(dir / "ten") << "0123456789";
  EXPECT_EQ(platform::readFile(dir / "ten", 10), "0123456789");
  EXPECT_FALSE(platform::readFile(dir / "ten", 9).has_value());
  std::filesystem::create_symlink(dir / "ten", dir / "link");
  EXPECT_EQ(platform::readFile(dir / "link"), "0123456789");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(platform::readFile(dir / "folder").has_value());
  EXPECT_FALSE(platform::readFile("/dev/null").has_value());
  EXPECT_FALSE(platform::readFile(dir / "missing").has_value());

  // A pipe nobody writes to: opening it for reading would wait for a writer for good.
  auto pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto read = std::async(std::launch::async, [&] { return platform::readFile(pipe); });
  if (read.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
    ADD_FAILURE() << "readFile waits on a pipe";
    // A writer that comes and goes lets the waiting read end.
    int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_FALSE(read.get().has_value());

  // The photo library hands over that pipe: the picker shows its own picture, at once.
  auto& settings = platform::ServiceSettings::shared();
  settings.set(platform::ImagePickerController::kPictureSetting, pipe.string());
  auto picked = std::async(std::launch::async,
                           [] { return platform::ImagePickerController::currentPicture(); });
  if (picked.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
    ADD_FAILURE() << "the picker waits on a pipe";
    int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  auto picture = picked.get();
  settings.reset();
  ASSERT_TRUE(picture);
  EXPECT_NE(picture->name(), "pipe");
}

TEST_F(StoresTest, ALooseSandboxIsTightenedAtStartUp) {
  testsupport::TempDir other;
  auto home = other.path() / "home";
  auto keychain = home / "Library" / "Keychains";
  auto images = home / "Library" / "Caches" / "images" / "ab";
  std::filesystem::create_directories(keychain);
  std::filesystem::create_directories(images);
  std::filesystem::create_directories(home / "Documents");
  std::ofstream(keychain / "item") << "secret";
  std::ofstream(home / "Documents" / "MyDatabase.db") << "db";
  std::ofstream(images / "picture") << "png";
  std::ofstream(other.path() / "outside") << "not ours";
  std::filesystem::create_symlink(other.path() / "outside", home / "Documents" / "link");
  const std::pair<std::filesystem::path, mode_t> loose[] = {
      {home, 0755},
      {keychain, 0755},
      {home / "Library" / "Caches" / "images", 0777},
      {images, 0750},
      {keychain / "item", 0644},
      {home / "Documents" / "MyDatabase.db", 0666},
      {images / "picture", 0640},
      {other.path() / "outside", 0644},
  };
  for (const auto& [path, mode] : loose) ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;

  platform::Sandbox::setHome(home);
  const std::pair<std::filesystem::path, unsigned> tight[] = {
      {home, 0700},
      {keychain, 0700},
      {home / "Library" / "Caches" / "images", 0700},
      {images, 0700},
      {keychain / "item", 0600},
      {home / "Documents" / "MyDatabase.db", 0600},
      {images / "picture", 0600},
      {other.path() / "outside", 0644},  // a link's target outside the sandbox is left alone
  };
  for (const auto& [path, mode] : tight) EXPECT_EQ(modeOf(path), mode) << path;
  EXPECT_EQ(platform::readFile(keychain / "item"), "secret");
}
