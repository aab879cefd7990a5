#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/ui/WebView.h"
#include "platform/web/LaidOutPage.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageProcess.h"
#include "platform/web/PageWire.h"
#include "platform/web/page/PageLauncher.h"
#include "tests/platform/page_processes.h"
#include "tests/support/SandboxTest.h"

extern char** environ;

namespace pagelauncher {
namespace {

using namespace platform;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;
using pagetest::childrenOf;
using pagetest::copies;
using pagetest::ended;

// --- A page launcher that misbehaves: this test program, started through a script that stands
// in for the page program, runs the disabled test at the end of this file, which behaves as
// VARSK_FAKE_LAUNCHER says.

std::string commandOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// An answer within the wire's cap, and more than twice it once decoded: short lines, places and
// pictures.
std::string tooLargeToHold() {
  LaidOutPage page;
  const std::string text(16, 't');
  page.lines.assign(LaidOutPage::kMaxLines, {text, Rect(), {}});
  for (std::size_t i = 0; i < LaidOutPage::kMaxPieces / LaidOutPage::kMaxLines; ++i)
    for (auto& line : page.lines)
      line.pieces.push_back({LaidOutPage::Piece::Kind::Link, text, Rect(), 0});
  page.ids.assign(LaidOutPage::kMaxPlaces, {text, 1});
  page.names.assign(LaidOutPage::kMaxPlaces, {text, 1});
  page.pictures.assign(LaidOutPage::kMaxPictures, {text, Rect()});
  page.wantedPictures.assign(LaidOutPage::kMaxWanted, text);
  WireWriter answer;
  answer.u8(static_cast<std::uint8_t>(PageMessage::LaidOut));
  page.encode(answer);
  return answer.frame();
}

// A page process that misbehaves: it reads the update, then does as `how` says, and waits for
// the app to close its socket.
[[noreturn]] void misbehavingPage(int socket, const std::string& how) {
  char header[4];
  std::string update;
  if (readWhole(socket, header, sizeof header)) {
    update.resize(frameLength(header));
    readWhole(socket, update.data(), update.size());
  }
  if (how == "exits-out-of-memory") ::_exit(PageLimits::kOutOfMemoryExit);
  LaidOutPage page;
  page.width = page.contentWidth = 320;
  page.height = 100;
  page.text = "假页";
  WireWriter answer;
  answer.u8(static_cast<std::uint8_t>(PageMessage::LaidOut));
  page.encode(answer);
  // Made by the test before the page was asked for (tooLargeToHold()).
  if (how == "answers-too-large-to-hold")
    sendWhole(socket, readFile(std::getenv("VARSK_FAKE_ANSWER")).value_or(""));
  if (how == "answers-twice") {
    sendWhole(socket, answer.frame());
    // Later, as an answer to nothing: the first one is shown by then.
    ::usleep(200000);
    sendWhole(socket, answer.frame());
  }
  if (how == "announces-past-the-cap") {
    WireWriter length;
    length.u32(static_cast<std::uint32_t>(PageLimits::kMaxAnswerBytes + 1));
    sendWhole(socket, length.frame().substr(4) + "lots to come");
  }
  while (::read(socket, header, sizeof header) > 0) {
  }
  ::_exit(0);
}

// The test program's own sleeping sibling, which no launcher may have the app signal.
pid_t sleepingSibling() {
  for (pid_t pid : childrenOf(::getppid()))
    if (commandOf(pid) == "sleep") return pid;
  return 0;
}

// --- The tests.

// A page given as HTML.
struct Page : pagetest::Page {
  void load(const std::string& html) { web->loadHTMLString(html, "http://127.0.0.1/"); }
  bool shows(const std::string& text) const {
    return !web->isLoading() && web->pageText().find(text) != std::string::npos;
  }
  bool failed() const {
    return screen().find(WebView::kLoadFailedText) != std::string::npos ||
           screen().find(WebView::kPageTooComplexText) != std::string::npos;
  }
};

class PageLauncherTest : public pagetest::PageProcessesTest {
 protected:
  void TearDown() override {
    PageProcessesTest::TearDown();
    ::unsetenv("VARSK_PAGE_PROGRAM");
    if (sleeper_ > 0) {
      ::kill(sleeper_, SIGKILL);
      ::waitpid(sleeper_, nullptr, 0);
    }
  }
  bool until(const std::function<bool()>& done, double seconds = 30) {
    return RunLoop::main().runUntil(done, seconds);
  }
  // The page program from the next launcher on: a launcher that behaves as `how` says, or the
  // real one.
  void useLauncher(const std::string& how) {
    if (how.empty()) {
      ::unsetenv("VARSK_PAGE_PROGRAM");
      return;
    }
    if (how[0] == '/') {
      ::setenv("VARSK_PAGE_PROGRAM", how.c_str(), 1);
      return;
    }
    // A page's answer that takes long to make is made here, before the page is asked for: its
    // deadline holds only the handing over, however long a busy machine takes to make it.
    const auto answer = home() / "fake-answer";
    if (how == "page-answers-too-large-to-hold") std::ofstream(answer) << tooLargeToHold();
    const auto script = home() / ("fake-page-program-" + how);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::ofstream(script) << "#!/bin/sh\nexec env VARSK_FAKE_LAUNCHER=" << how
                          << " VARSK_FAKE_ANSWER='" << answer.string() << "'"
                          << " GTEST_FILTER=FakePageLauncher.DISABLED_Runs"
                             " GTEST_ALSO_RUN_DISABLED_TESTS=1 '"
                          << self << "' \"$@\"\n";
    std::filesystem::permissions(script, std::filesystem::perms(0700));
    ::setenv("VARSK_PAGE_PROGRAM", script.c_str(), 1);
  }
  // A process of this test's own that a launcher might name.
  pid_t startSleeper() {
    char sleep[] = "sleep", seconds[] = "600";
    char* argv[] = {sleep, seconds, nullptr};
    ::posix_spawnp(&sleeper_, "sleep", nullptr, nullptr, argv, environ);
    return sleeper_;
  }
  // Quits as the app does, in seconds.
  double quit() {
    const auto began = Clock::now();
    PageProcess::endAll();
    return std::chrono::duration<double>(Clock::now() - began).count();
  }

  pid_t sleeper_ = -1;
};

// Whatever the launcher does, the app survives it: a page that could not be opened is said so
// in words, the next page shows, and quitting ends and reaps the launcher: the app's own waits
// (half a second asked to end, a second once killed) bound it, so only a hang outlasts the
// guard here, however a busy machine stretches them.
struct LauncherFault {
  const char* name;
  // What the launcher does wrong: the fault made once a real launcher started the first page.
  std::function<void(pid_t launcher)> fault;
  // A fake launcher of the first page, and of the next.
  std::string first, next;
  // What the player reads of the first page: shows, or fails with these words and reason.
  std::string words, reason;
  // A launcher that starts none: replaced by a real one once the app asked it for a page.
  bool replacedByARealOne = false;
  // Done to the launcher just before quitting.
  bool stoppedAtQuit = false;
};

void PrintTo(const LauncherFault& row, std::ostream* out) { *out << row.name; }

class LauncherFaultTest : public PageLauncherTest,
                          public testing::WithParamInterface<LauncherFault> {};

TEST_P(LauncherFaultTest, IsSurvivedAndTheNextPageShowsAndQuitEndsItInTime) {
  const LauncherFault& row = GetParam();
  auto page = std::make_unique<Page>();
  if (row.fault) {
    page->load("<p>第一页</p>");
    ASSERT_TRUE(until([&] { return page->shows("第一页"); })) << page->screen();
    row.fault(PageProcess::launcher());
  }
  const pid_t stranger = startSleeper();
  useLauncher(row.first);
  page->load("<p>第二页</p>");
  if (row.replacedByARealOne) {
    ASSERT_TRUE(until([] { return PageProcess::launcher() > 0; }));
    useLauncher("");
  }
  if (row.words.empty()) {
    EXPECT_TRUE(until([&] { return page->shows("第二页"); })) << page->screen();
  } else {
    ASSERT_TRUE(until([&] { return page->failed(); })) << page->screen();
    EXPECT_THAT(page->screen(), HasSubstr(row.words));
    EXPECT_THAT(page->screen(), HasSubstr(row.reason));
  }
  EXPECT_FALSE(ended(stranger)) << "no process is signalled on a launcher's word";

  useLauncher(row.next);
  page = std::make_unique<Page>();
  page->load("<p>下一页</p>");
  EXPECT_TRUE(until([&] { return page->shows("下一页"); })) << page->screen();
  const pid_t launcher = PageProcess::launcher();
  ASSERT_GT(launcher, 0);
  const std::set<pid_t> pages = childrenOf(launcher);
  if (row.stoppedAtQuit) ::kill(launcher, SIGSTOP);
  const double took = quit();
  EXPECT_LT(took, 60.0) << "quitting hangs on the launcher";
  RecordProperty("quit_seconds", std::to_string(took));
  EXPECT_EQ(::kill(launcher, 0), -1) << "the launcher is ended and reaped: no zombie is left";
  for (pid_t p : pages) EXPECT_TRUE(until([&] { return ended(p); }, 5)) << "page process " << p;
  EXPECT_FALSE(ended(stranger));
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, LauncherFaultTest,
    testing::Values(
        // Stopped (SIGSTOP): it starts no page process in time, and is replaced.
        LauncherFault{"stopped", [](pid_t launcher) { ::kill(launcher, SIGSTOP); }, "", "", "", "",
                      false, true},
        // It outlives its socket: quitting kills it.
        LauncherFault{"lingering", nullptr, "lingering", "lingering", "", ""},
        // It hands over a pidfd of a process not its own.
        LauncherFault{"naming_another_process", nullptr, "stranger", "", WebView::kLoadFailedText,
                      "page process: could not start (the page launcher named a process not its "
                      "own)"},
        LauncherFault{"killed", [](pid_t launcher) { ::kill(launcher, SIGKILL); }, "", "", "", ""},
        // It never starts a page process: replaced once, the page is tried again...
        LauncherFault{"never_starting_once", nullptr, "silent", "", "", "", true},
        // ... and fails in words when the new one does not either.
        LauncherFault{"never_starting", nullptr, "silent", "", WebView::kLoadFailedText,
                      "page process: could not start (no page process within " +
                          formatShortestDouble(PageLimits::kStartSeconds) + " s)"}),
    [](const testing::TestParamInfo<LauncherFault>& info) { return std::string(info.param.name); });

// A page process ends with its view at once, by its pidfd, even while it and its launcher are
// stopped: no one but the app ends it then.
TEST_F(PageLauncherTest, APageProcessEndsWithItsViewWhateverItsLauncherDoes) {
  auto page = std::make_unique<Page>();
  page->load("<p>第一页</p>");
  ASSERT_TRUE(until([&] { return page->shows("第一页"); }));
  const pid_t launcher = PageProcess::launcher();
  const auto pages = childrenOf(launcher);
  ASSERT_EQ(pages.size(), 1u);
  ::kill(launcher, SIGSTOP);
  ::kill(*pages.begin(), SIGSTOP);
  page.reset();
  EXPECT_TRUE(until([&] { return ended(*pages.begin()); }, 5));
  ::kill(launcher, SIGCONT);
}

// How a page failed, in the words the player reads and the reason shown under them: a page past
// a limit is too complex to show; a page that could not be opened otherwise says so.
struct Ending {
  const char* name;
  std::string page;
  std::string launcher;  // a fake one, or the real one
  // Done to the page process once the page shows; the page it failed from is loaded first.
  std::function<void(Page&, pid_t process)> after;
  std::string words, reason;
  // Sent from outside while the process lays the page out, once it has worked kWorked of it.
  int signalWhileItWorks = 0;
};

void PrintTo(const Ending& row, std::ostream* out) { *out << row.name; }

const std::string kSmallPage = "<p>小页</p>";
// A page that takes its process past its CPU time, and one that takes it a moment to lay out.
const std::string kBusyPage =
    copies("<table><tr><td>", 18) + "表" + copies("</td></tr></table>", 18);
const std::string kWorkPage =
    copies("<table><tr><td>", 12) + "小页" + copies("</td></tr></table>", 12);
// The CPU time a page process has worked when it is signalled from outside: two fifths of what
// the busy page may take.
const double kWorked = PageLimits::cpuSecondsFor(kBusyPage.size()) * 0.4;

// The view made `width` wide: its page process is sent the layout, and has answered it when
// `answered`.
void layOutAt(Page& page, double width, bool answered) {
  page.web->setFrame(Rect(0, 20, width, 548));
  ASSERT_TRUE(RunLoop::main().runUntil([] { return RunLoop::main().awaitsWork(); }, 30));
  if (!answered) return;
  ASSERT_TRUE(RunLoop::main().runUntil([] { return !RunLoop::main().awaitsWork(); }, 30));
}

class EndingTest : public PageLauncherTest, public testing::WithParamInterface<Ending> {};

TEST_P(EndingTest, IsToldInTheWordsThePlayerReads) {
  const Ending& row = GetParam();
  useLauncher(row.launcher);
  Page page;
  if (row.after) {
    // A heavier page in the same view first: the next one's deadline is its own.
    page.load("<!--" + std::string(300000, '-') + "--><p>重页</p>");
    ASSERT_TRUE(until([&] { return page.shows("重页"); })) << page.screen();
    page.load(row.page);
    ASSERT_TRUE(until([&] { return page.shows("小页"); })) << page.screen();
    // The heavier page's process is gone, or a zombie its launcher has not reaped yet.
    std::set<pid_t> pages;
    ASSERT_TRUE(until([&] {
      pages = childrenOf(PageProcess::launcher());
      std::erase_if(pages, ended);
      return pages.size() == 1;
    }));
    row.after(page, *pages.begin());
  } else if (row.signalWhileItWorks) {
    page.load(row.page);
    pid_t process = 0;
    ASSERT_TRUE(until([&] {
      const auto pages = childrenOf(PageProcess::launcher());
      process = pages.size() == 1 ? *pages.begin() : 0;
      return process > 0 && pagetest::cpuSecondsOf(process) >= kWorked;
    })) << page.screen();
    ::kill(process, row.signalWhileItWorks);
  } else {
    page.load(row.page);
  }
  // Its failure comes by its deadline at the latest, which a busy machine may well reach.
  ASSERT_TRUE(until([&] { return page.failed(); },
                    PageLimits::wallSecondsFor(row.page.size()) + 4 * PageLimits::kStartSeconds))
      << page.screen();
  const std::string other = row.words == WebView::kLoadFailedText ? WebView::kPageTooComplexText
                                                                  : WebView::kLoadFailedText;
  EXPECT_THAT(page.screen(), HasSubstr(row.words));
  EXPECT_THAT(page.screen(), ::testing::Not(HasSubstr(other)));
  EXPECT_THAT(page.screen(), HasSubstr(row.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingTest,
    testing::Values(
        Ending{"cpu_time", kBusyPage, "", nullptr, WebView::kPageTooComplexText,
               "page process: CPU time limit"},
        // A cell a billion columns wide, after a comment as long as a page may be, which costs
        // little to read but gives the page more CPU time and a later deadline: the engine runs
        // out of memory before either, however slowly a busy machine, or one without huge
        // pages, gives it the memory it fills.
        Ending{"memory",
               "<!--" + std::string(WebView::kMaxPageBytes - 1024, '-') +
                   "--><table><tr><td colspan=1000000000>宽</td></tr></table>",
               "", nullptr, WebView::kPageTooComplexText,
               "page process: memory limit (out of memory)"},
        Ending{"out_of_memory_without_a_word", kSmallPage, "page-exits-out-of-memory", nullptr,
               WebView::kPageTooComplexText, "page process: memory limit"},
        // Stopped while the page waits for its next layout (a narrower view).
        Ending{"deadline", kSmallPage, "",
               [](Page& page, pid_t process) {
                 ::kill(process, SIGSTOP);
                 page.web->setFrame(Rect(0, 20, 300, 548));
               },
               WebView::kPageTooComplexText,
               "page process: deadline (no answer within " +
                   formatShortestDouble(PageLimits::wallSecondsFor(kSmallPage.size())) + " s)"},
        Ending{"killed_from_outside", kSmallPage, "",
               [](Page&, pid_t process) { ::kill(process, SIGKILL); }, WebView::kLoadFailedText,
               "page process: killed from outside (SIGKILL)"},
        // Killed while it lays its page out again, having laid it out so often that it worked
        // longer in all than one update may: no update passed its CPU time.
        Ending{"killed_from_outside_while_it_works", kWorkPage, "",
               [](Page& page, pid_t process) {
                 const double update = PageLimits::cpuSecondsFor(kWorkPage.size());
                 for (double width = 300;
                      !ended(process) && pagetest::cpuSecondsOf(process) < update + 0.2;
                      width = 620 - width) {
                   layOutAt(page, width, true);
                   if (testing::Test::HasFatalFailure()) return;
                 }
                 // Ended otherwise, it is told as it ended, and its pid may be another's now.
                 if (ended(process)) return;
                 layOutAt(page, 280, false);
                 ::kill(process, SIGKILL);
               },
               WebView::kLoadFailedText, "page process: killed from outside (SIGKILL)"},
        // Its CPU time's own signal, sent from outside two fifths of the way into that time.
        Ending{"sent_the_cpu_signal_from_outside_while_it_works", kBusyPage, "", nullptr,
               WebView::kLoadFailedText, "page process: killed from outside (SIGXCPU)", SIGXCPU},
        Ending{"crashing_before_the_app_hears_it_started", kSmallPage, "page-crashes-at-once",
               nullptr, WebView::kLoadFailedText, "page process: crashed (SIGSEGV)"},
        Ending{"answering_what_was_not_asked", kSmallPage, "page-answers-twice", nullptr,
               WebView::kLoadFailedText, "page process: misbehaving (an answer to nothing asked)"},
        Ending{"an_answer_past_the_cap", kSmallPage, "page-announces-past-the-cap", nullptr,
               WebView::kLoadFailedText,
               "page process: misbehaving (an answer of " +
                   std::to_string(PageLimits::kMaxAnswerBytes + 1) + " bytes)"},
        Ending{"an_answer_too_large_to_hold", kSmallPage, "page-answers-too-large-to-hold", nullptr,
               WebView::kPageTooComplexText,
               "page process: page too large (a page that would take more than " +
                   std::to_string(2 * PageLimits::kMaxAnswerBytes >> 20) + " MB)"},
        Ending{"no_page_process", kSmallPage, "not-started", nullptr, WebView::kLoadFailedText,
               "page process: could not start (no page process: Resource temporarily "
               "unavailable)"},
        Ending{"no_launcher", kSmallPage, "/nonexistent", nullptr, WebView::kLoadFailedText,
               "page process: could not start (/nonexistent: No such file or directory)"}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// The fake launcher, run by the script useLauncher() writes.
TEST(FakePageLauncher, DISABLED_Runs) {
  const std::string how =
      std::getenv("VARSK_FAKE_LAUNCHER") ? std::getenv("VARSK_FAKE_LAUNCHER") : "";
  constexpr int control = 3;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (how == "lingering") {
    // A real launcher, whose pages are real, that outlives its socket. A launcher that runs
    // more than one thread when it forks starts its own program anew as the page ("--serve
    // PARENT"): that program is this one, which then is the page.
    const auto args = platform::split(platform::readFile("/proc/self/cmdline").value_or(""),
                                      std::string_view("\0", 1));
    if (args.size() >= 3 && args[1] == "--serve") {
      if (platform::startPageProgram(static_cast<pid_t>(std::atol(args[2].c_str()))))
        platform::becomePageProcess(control, false);
      ::_exit(0);
    }
    if (platform::startPageProgram(0)) runPageLauncher(control);
    for (;;) ::pause();
  }
  for (;;) {
    int status = 0;
    rusage usage{};
    pid_t pid;
    while ((pid = ::wait4(-1, &status, WNOHANG, &usage)) > 0)
      tellApp(control, {LauncherMessage::Ended, pid, status, 0});
    pollfd watched{control, POLLIN, 0};
    if (::poll(&watched, 1, 50) <= 0) continue;
    LauncherMessage message;
    if (::recv(control, &message, sizeof message, 0) != sizeof message) break;
    if (message.op != LauncherMessage::Start || how == "silent") continue;
    if (how == "not-started") {
      tellApp(control, {LauncherMessage::NotStarted, 0, EAGAIN});
      continue;
    }
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    pid_t child = 0;
    if (how == "stranger") {
      child = sleepingSibling();
    } else {
      child = ::fork();
      if (child == 0) {
        ::close(pair[0]);
        if (how == "page-crashes-at-once") {
          const rlimit noCore{0, 0};
          ::setrlimit(RLIMIT_CORE, &noCore);
          ::signal(SIGSEGV, SIG_DFL);
          ::raise(SIGSEGV);
        }
        misbehavingPage(pair[1], how.substr(std::string("page-").size()));
      }
      ::close(pair[1]);
    }
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    // Reaped before the app hears that it started, as a page that ends at once may be.
    int crash = 0;
    const bool reaped = how == "page-crashes-at-once" && ::waitpid(child, &crash, 0) == child;
    tellApp(control, {LauncherMessage::Started, child, 0}, pair[0], pidfd);
    if (reaped) tellApp(control, {LauncherMessage::Ended, child, crash, 0});
    ::close(pidfd);
    ::close(pair[0]);
  }
  // It stays, its socket closed, until it is killed.
  if (how == "silent")
    for (;;) ::pause();
  ::_exit(0);
}

// Started as root, the launcher takes another id, which clears its end with its parent: it ends
// with the app all the same, even while it is stopped and could notice nothing itself.
TEST_F(PageLauncherTest, AStoppedLauncherStartedAsRootEndsWithItsApp) {
  if (::geteuid() != 0) GTEST_SKIP() << "not run as root: a launcher keeps its ids then";
  const std::string program = PageProcess::program();
  int told[2];
  ASSERT_EQ(::pipe2(told, O_CLOEXEC), 0);
  // The app: it starts the launcher, has it start a page, says the launcher's pid, and waits.
  const pid_t app = ::fork();
  if (app == 0) {
    const std::string self = std::to_string(::getpid());
    int control[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0) ::_exit(1);
    const pid_t launcher = ::fork();
    if (launcher == 0) {
      ::dup2(control[1], 3);
      ::execl(program.c_str(), "varsk-page", "--launch", self.c_str(), nullptr);
      ::_exit(127);
    }
    LauncherMessage message{LauncherMessage::Start, 0, 0};
    if (!tellApp(control[0], message) ||
        ::recv(control[0], &message, sizeof message, 0) != sizeof message ||
        message.op != LauncherMessage::Started)
      ::_exit(1);
    (void)!::write(told[1], &launcher, sizeof launcher);
    for (;;) ::pause();
  }
  ::close(told[1]);
  pid_t launcher = 0;
  pollfd ready{told[0], POLLIN, 0};
  const bool started = ::poll(&ready, 1, 30000) == 1 &&
                       ::read(told[0], &launcher, sizeof launcher) == sizeof launcher;
  ::close(told[0]);
  if (started) ::kill(launcher, SIGSTOP);
  ::kill(app, SIGKILL);
  ::waitpid(app, nullptr, 0);
  ASSERT_TRUE(started) << "the launcher started no page";
  EXPECT_TRUE(until([&] { return ended(launcher); }, 10)) << "the launcher stays, stopped";
  if (!ended(launcher)) ::kill(launcher, SIGKILL);
}

}  // namespace
}  // namespace pagelauncher
