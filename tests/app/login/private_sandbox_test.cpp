#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Sandbox.h"
#include "platform/services/images/ImageCache.h"
#include "tests/app/login/login_screen_fixture.h"

namespace {

// A process whose umask lets everyone read what it makes: the app's own files stay its own.
class PrivateSandbox : public logintest::LoginScreenTest {
 protected:
  void SetUp() override {
    oldMask_ = ::umask(0);
    LoginScreenTest::SetUp();
  }
  void TearDown() override {
    LoginScreenTest::TearDown();
    ::umask(oldMask_);
  }

  // Every file and folder under the sandbox that group or others may read, write or enter.
  static std::vector<std::string> opened() {
    std::vector<std::string> found;
    auto check = [&](const std::filesystem::path& path) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) return;
      if (st.st_mode & 077) found.push_back(path.string() + " " + std::to_string(st.st_mode & 0777));
    };
    const auto home = platform::Sandbox::home();
    check(home);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
      check(entry.path());
    return found;
  }

 private:
  mode_t oldMask_ = 0;
};

TEST_F(PrivateSandbox, NothingALoginLeavesIsReadableByOthers) {
  openLogin();
  logIn("demo", "demo1234");
  ASSERT_TRUE(waitForUserInfo());
  ASSERT_TRUE(platform::waitSeconds(2.5));
  // The stores a session goes on to fill.
  varsk::FMDBTool::instance().addNotification(10001, 9100);
  varsk::IMFMDBTool::instance();
  platform::ImageCache::shared().store("http://host/head.png", nullptr, "png bytes");

  EXPECT_TRUE(std::filesystem::exists(platform::Sandbox::documents() / "MyDatabase.db"));
  EXPECT_TRUE(std::filesystem::exists(platform::Keychain::standard().folder()));
  EXPECT_TRUE(std::filesystem::exists(platform::Sandbox::library() / "Services"));
  EXPECT_EQ(opened(), std::vector<std::string>{});
}

}  // namespace
