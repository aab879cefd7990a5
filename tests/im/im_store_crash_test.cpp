// What the IM store holds once a reply has come stays on disk when the process dies right after:
// a child process (this test binary again) chats through the simulated IM server, says when
// both messages and their receipts are in, and is killed at once; the file it leaves opens with
// every message and its delivery state.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/Sandbox.h"
#include "tests/im/im_session_fixture.h"

extern char** environ;

namespace {

using namespace imtest;
using varsk::IMSendResult;

constexpr const char* kChildRole = "VARSK_STORE_CRASH_CHILD";
constexpr const char* kHomeLine = "store-crash-home ";
constexpr const char* kDocumentsLine = "store-crash-documents ";
constexpr const char* kReadyLine = "store-crash-ready";

// A stored message as the test compares it.
struct Seen {
  std::string text;
  int senderTag, sendStatus;
  bool operator==(const Seen&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.text << " (sender " << seen.senderTag << ", status " << seen.sendStatus
               << ")";
  }
};

// A child process running this same test in the child's role, its output read line by line.
class Child {
 public:
  bool start(const std::string& filter) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filterArg = "--gtest_filter=" + filter;
    std::vector<char*> argv = {self.data(), filterArg.data(), nullptr};
    std::string role = std::string(kChildRole) + "=1";
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(role.data());
    envp.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
    return spawned == 0;
  }
  ~Child() {
    kill();
    if (out_ >= 0) ::close(out_);
  }

  // The next line of its output, or nothing once it ended or `seconds` passed.
  std::optional<std::string> line(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (auto at = buffer_.find('\n'); at != std::string::npos) {
        std::string out = buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        return out;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // SIGKILL: no destructor, no close, no checkpoint runs in the child. True when it died of it.
  bool kill() {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGKILL);
    int status = 0;
    const bool waited = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

class StoreCrashTest : public ImSessionTest {
 protected:
  // Demo and alice write to each other, each message answered by a receipt; then the child
  // says where its sandbox is and waits to be killed.
  void playChild() {
    ASSERT_TRUE(startAndWaitOnline(ssoLogin("demo", "demo1234")));
    auto& alice = startOther(ssoLogin("alice", "alice2024"));
    ASSERT_TRUE(waitUntil([] {
      return store().queryFriendInfoWithUserID("10011", "10001").userStatus ==
             std::optional<std::string>("1");
    }));
    ASSERT_EQ(im().queryInfoWithMsgStr("今晚八点，老地方。", "10011"), IMSendResult::Sent);
    ASSERT_TRUE(waitFor(*alice.status, imstatus::kChatReceived));
    ASSERT_TRUE(waitFor(imstatus::kChatReceipt));
    loop().advance(1);
    ASSERT_EQ(alice.client->queryInfoWithMsgStr("马上到！", "10001"), IMSendResult::Sent);
    ASSERT_TRUE(waitFor(imstatus::kChatReceived));
    ASSERT_TRUE(waitFor(*alice.status, imstatus::kChatReceipt));
    std::printf("%s%s\n%s%s\n%s\n", kHomeLine, home().string().c_str(), kDocumentsLine,
                platform::Sandbox::documents().string().c_str(), kReadyLine);
    std::fflush(stdout);
    for (;;) ::pause();
  }
};

TEST_F(StoreCrashTest, WhatARepliedChatStoredSurvivesTheProcessBeingKilled) {
  if (std::getenv(kChildRole)) return playChild();

  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  Child child;
  ASSERT_TRUE(child.start(std::string(test->test_suite_name()) + "." + test->name()));
  std::filesystem::path childHome, documents;
  bool ready = false;
  while (!ready) {
    auto line = child.line(60);
    ASSERT_TRUE(line) << "the child ended or went quiet before its chat was done";
    for (auto [prefix, path] : {std::pair{kHomeLine, &childHome}, {kDocumentsLine, &documents}})
      if (line->rfind(prefix, 0) == 0) *path = line->substr(std::string(prefix).size());
    ready = *line == kReadyLine;
  }
  ASSERT_TRUE(child.kill());
  ASSERT_FALSE(childHome.empty());
  struct Remove {
    std::filesystem::path dir;
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } remove{childHome};

  const auto file = documents / varsk::IMFMDBTool::kFileName;
  ASSERT_TRUE(std::filesystem::exists(file));
  // It died with the write-ahead log open: the reopening reads the commits from there.
  EXPECT_TRUE(std::filesystem::exists(file.string() + "-wal"));
  varsk::IMFMDBTool reopened(file);
  auto conversation = [&](const std::string& me, const std::string& partner) {
    std::vector<Seen> out;
    for (const auto& m : reopened.queryAllUserDetailMsgWithMyId(me, partner, 0))
      out.push_back({varsk::readUtf16Field(m.msgContentData->data(), m.msgContentData->size()),
                     m.senderTag, m.sendStatusTag});
    return out;
  };
  // Newest first; both sent messages delivered by their receipts.
  EXPECT_EQ(conversation("10001", "10011"),
            (std::vector<Seen>{{"马上到！", 2, 1}, {"今晚八点，老地方。", 1, 1}}));
  EXPECT_EQ(conversation("10011", "10001"),
            (std::vector<Seen>{{"马上到！", 1, 1}, {"今晚八点，老地方。", 2, 1}}));
}

}  // namespace
