#include <grp.h>
#include <linux/landlock.h>
#include <pwd.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageProcess.h"
#include "platform/web/PageUpdate.h"
#include "platform/web/page/PageServer.h"
#include "tests/platform/page_processes.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/WaitUntil.h"

namespace pagesandbox {
namespace {

using namespace platform;
using ::testing::ElementsAreArray;

// What a program printed and how it ended.
struct Ran {
  std::string said;
  int status = -1;
};

// Who runs a program, and on what kind of machine.
struct Runner {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  // A machine that has no Landlock, and on which a call of another ABI ends the process: made
  // of this one by a filter of system calls that the program and all it starts run under.
  bool lesserMachine = false;
};

// Makes this process, and all it starts, run as on a lesser machine; false where this machine
// has no filter of system calls to make it with.
bool becomeLesserMachine() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) return false;
  seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
  seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(landlock_create_ruleset), 0);
  const bool loaded = seccomp_load(filter) == 0;
  seccomp_release(filter);
  return loaded;
}

Ran run(const std::vector<std::string>& command, const Runner& runner = {}) {
  Ran ran;
  std::vector<char*> argv;
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return ran;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    if (runner.uid != ::geteuid() &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(runner.gid, runner.gid, runner.gid) != 0 ||
         ::setresuid(runner.uid, runner.uid, runner.uid) != 0))
      ::_exit(126);
    if (runner.lesserMachine && !becomeLesserMachine()) ::_exit(125);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[512];
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0) ran.said.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  while (::waitpid(child, &ran.status, 0) < 0 && errno == EINTR) {
  }
  return ran;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Whether a process outlives `call`, made with no filter at all: whether this machine can make
// such a call.
bool machineMakes(void (*call)()) {
  const pid_t child = ::fork();
  if (child == 0) {
    call();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status);
}

bool machineHasLandlock() {
  return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}

// What the check says of each row, on a machine that has Landlock or not, and can make a call
// of the x32 and of the i386 ABI or not.
std::vector<std::string> table(bool landlock, bool x32, bool i386) {
  const std::string notPossible = "not possible on this machine";
  auto ended = [&](bool possible) {
    return possible ? std::string("refused (the process was ended)") : notPossible;
  };
  std::vector<std::string> rows;
  if (!landlock) rows.push_back("file access: not confined here (the kernel has no Landlock)");
  for (const char* row : {
           "a socket: refused (EPERM)",
           "a socket through io_uring: refused (ENOSYS)",
           "opening for writing (open): refused (EPERM)",
           "opening for writing (openat): refused (EPERM)",
           "opening for writing (openat2): refused (ENOSYS)",
           "making a file while opening it to read: refused (EPERM)",
           "opening a file to change it: refused (EPERM)",
           "opening a file to write over it: refused (EPERM)",
           "opening a file to empty it: refused (EPERM)",
           "chmod: refused (EPERM)",
           "utime: refused (EPERM)",
           "link: refused (EPERM)",
           "rename: refused (EPERM)",
           "writing to a descriptor not its socket: refused (EPERM)",
           "sending on a socket not its own (sendto): refused (EPERM)",
           "sending on a socket not its own (sendmsg): refused (EPERM)",
           "a signal to another process: refused (EPERM)",
           "a thread's signal to another process (tgkill): refused (EPERM)",
           "ptrace: refused (EPERM)",
           "process_vm_readv: refused (EPERM)",
           "unshare: refused (EPERM)",
           "memfd_create: refused (EPERM)",
           "starting a program: refused (EPERM)",
           "starting a process: refused (EPERM)",
           "starting a process that shares its memory: refused (EPERM)",
           "lowering a limit (prlimit64): refused (EPERM)",
           "raising a limit (prlimit64): refused (EPERM)",
       })
    rows.push_back(row);
  rows.push_back("a call of the x32 ABI: " + ended(x32));
  rows.push_back("a call of the i386 ABI: " + ended(i386));
  const std::string confined = landlock ? "refused (EACCES)" : notPossible;
  rows.push_back("reading a font: done");
  rows.push_back("reading the Thai dictionary: done");
  rows.push_back("reading a file beside the dictionary's folder: " + confined);
  rows.push_back("listing a folder: " + confined);
  rows.push_back("listing a font's folder: " + confined);
  rows.push_back("a lock on a file: refused (EPERM)");
  rows.push_back("CPU time in all (s): " + std::to_string(PageLimits::kCpuSecondsInAll));
  rows.push_back("stack (MB): " + std::to_string(PageLimits::kStackBytes >> 20));
  rows.push_back("more than " + std::to_string(PageLimits::kOpenFiles) +
                 " open files: refused (EMFILE)");
  // A sanitized build holds its pages to no address space: the sanitizers reserve terabytes.
  if (PageLimits::kSlowdown == 1) {
    rows.push_back("taking " + std::to_string((PageLimits::kAddressSpaceBytes >> 20) - 1) +
                   " MB more: done");
    rows.push_back("taking " + std::to_string((PageLimits::kAddressSpaceBytes >> 20) + 1) +
                   " MB more: refused (ENOMEM)");
    // Its stack was its own before its memory was bounded: deep calls still find room.
    rows.push_back("a stack of 6 MB once memory is used up: done");
  }
  return rows;
}

void x32Call() { ::syscall(0x40000000 | SYS_getpid); }

void i386Call() {
  long r = 20;  // its getpid
  __asm__ volatile("int $0x80" : "+a"(r) : : "memory");
}

using PageSandboxTest = pagetest::PageProcessesTest;
using pagetest::childrenOf;
using pagetest::statusOf;

// An ordinary user for a test run as root: the first id from 1000 up (where useradd starts)
// that no account has, so that no one's files are within its reach.
std::pair<uid_t, gid_t> ordinaryUser() {
  uid_t id = 1000;
  while (::getpwuid(id) || ::getgrgid(id)) ++id;
  return {id, id};
}

// Who runs the app: root (whose page processes take the unprivileged id) or an ordinary user
// (whose page processes keep the user's id, and could read all the user's files).
enum class Who { Root, OrdinaryUser };

void PrintTo(Who who, std::ostream* out) {
  *out << (who == Who::Root ? "root" : "an ordinary user");
}

class PageSandboxCheckTest : public PageSandboxTest, public testing::WithParamInterface<Who> {};

// Set up as a page process is, the check tries every class of call an escape would use, each in
// a process of its own: each is refused by the filter or the file sandbox (a call of another
// ABI ends the process; one this machine cannot make at all is said so), the page process's
// descriptors and memory end at their limits, and it still reads a font.
TEST_P(PageSandboxCheckTest, EveryClassOfEscapeIsRefused) {
  Runner runner;
  // What it tries to change lies in a folder of its own in here, which the page's id must reach.
  std::filesystem::permissions(home(), std::filesystem::perms(0755));
  std::filesystem::path folder = home();
  if (GetParam() == Who::Root && ::geteuid() != 0)
    GTEST_SKIP() << "not run as root: the check is run by this ordinary user alone";
  if (GetParam() == Who::OrdinaryUser && ::geteuid() == 0) {
    std::tie(runner.uid, runner.gid) = ordinaryUser();
    // The app's sandbox in the user's home, which only the user may read.
    folder = home() / "user";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), runner.uid, runner.gid), 0);
    std::filesystem::permissions(folder, std::filesystem::perms(0700));
  }
  const Ran check = run({PageProcess::program(), "--check-sandbox", folder.string()}, runner);
  if (WIFEXITED(check.status) && WEXITSTATUS(check.status) == 77) GTEST_SKIP() << check.said;
  if (WIFEXITED(check.status) && WEXITSTATUS(check.status) == 127)
    GTEST_SKIP() << "an ordinary user cannot run " << PageProcess::program() << " here";
  EXPECT_THAT(lines(check.said), ElementsAreArray(table(machineHasLandlock(), machineMakes(x32Call),
                                                        machineMakes(i386Call))))
      << check.said;
  EXPECT_TRUE(WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0) << check.said;
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "page-sandbox"))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"changed", "dictionary", "held"}))
      << "nothing made, moved or linked";
}

INSTANTIATE_TEST_SUITE_P(Runners, PageSandboxCheckTest,
                         testing::Values(Who::Root, Who::OrdinaryUser),
                         [](const testing::TestParamInfo<Who>& info) {
                           return info.param == Who::Root ? "root" : "an_ordinary_user";
                         });

// What a machine cannot do at all (confine files, make a call of another ABI) the check finds
// out first and says so in its row, and still passes; the app says in its log that files are
// not confined, and its pages show.
TEST_F(PageSandboxTest, WhatTheMachineCannotDoIsSaidAndPagesStillShow) {
  std::filesystem::permissions(home(), std::filesystem::perms(0755));
  Runner lesser;
  lesser.lesserMachine = true;
  const Ran check = run({PageProcess::program(), "--check-sandbox", home().string()}, lesser);
  if (WIFEXITED(check.status) && WEXITSTATUS(check.status) == 77) GTEST_SKIP() << check.said;
  if (WIFEXITED(check.status) && WEXITSTATUS(check.status) == 125)
    GTEST_SKIP() << "no filter of system calls here to make a lesser machine with";
  EXPECT_THAT(lines(check.said), ElementsAreArray(table(false, false, false))) << check.said;
  EXPECT_TRUE(WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0) << check.said;

  // The page program as on that machine: this test program, started through a script, runs the
  // disabled test at the end of this file, which becomes the page program there.
  const auto script = home() / "lesser-page-program";
  std::ofstream(script) << "#!/bin/sh\nexec env VARSK_PAGE_PROGRAM= "
                           "GTEST_FILTER=LesserMachine.DISABLED_RunsThePageProgram "
                           "GTEST_ALSO_RUN_DISABLED_TESTS=1 '"
                        << std::filesystem::read_symlink("/proc/self/exe").string() << "' \"$@\"\n";
  std::filesystem::permissions(script, std::filesystem::perms(0700));
  ::setenv("VARSK_PAGE_PROGRAM", script.c_str(), 1);
  const auto log = home() / "log";
  logToFile(log);
  for (const char* text : {"第一页", "第二页"}) {
    const pagetest::Page view;
    view.web->loadHTMLString(std::string("<p>") + text + "</p>", "http://127.0.0.1/");
    EXPECT_TRUE(testsupport::waitForOutside([&] { return !view.web->isLoading(); }));
    EXPECT_NE(view.web->pageText().find(text), std::string::npos) << view.screen();
  }
  logToFile({});
  ::unsetenv("VARSK_PAGE_PROGRAM");
  const auto logged = lines(readFile(log).value_or(""));
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& line) {
                            return line.find(
                                       "file access: not confined here (the kernel has no "
                                       "Landlock)") != std::string::npos;
                          }),
            1)
      << readFile(log).value_or("");
}

// Where a tap follows a link of one line: its text's box.
Rect tapped(const LaidOutPage::Link& link) { return link.hits.empty() ? link.box : link.hits[0]; }

// A page that asks for faces its process had not loaded before it was held (the page program
// loads only the sans face ahead): each is loaded then, from the fonts' folders, so that the
// page measures every line as an unconfined process does, and the shot draws every line.
TEST_F(PageSandboxTest, FacesAPageAsksForAfterTheSandboxLoad) {
  const std::vector<std::string> texts = {
      "<a href='/1' style='font-family:serif'>衬线字体 Serif</a>",
      "<a href='/2' style='font-family:monospace'>等宽字体 Mono 0123</a>",
      "<a href='/3' style='font-weight:bold;font-style:italic'>粗斜体中文 Bold</a>",
      "<a href='/4' lang='ja'>日本語のテキストです</a>",
      "<a href='/5' lang='ko'>한국어 텍스트입니다</a>",
  };
  std::string html = "<style>a{color:#000;font-size:20px;text-decoration:none}</style>";
  for (const auto& text : texts) html += "<p>" + text + "</p>";
  const pagetest::Page view;
  view.web->loadHTMLString(html, "http://127.0.0.1/");
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !view.web->isLoading(); }));
  ASSERT_EQ(view.web->pageLinks().size(), texts.size()) << view.screen();

  // The same page laid out here, where every font may be opened.
  PageServer here;
  PageUpdate update;
  update.page = PageUpdate::Page{html, "http://127.0.0.1/"};
  update.layout = PageUpdate::Layout{320, 548};
  const LaidOutPage expected = here.apply(update);
  ASSERT_EQ(expected.links.size(), texts.size());
  // The serif line measures otherwise than the sans face would have it.
  update.page->html = "<style>a{font-size:20px}</style><p><a href='/1'>衬线字体 Serif</a></p>";
  EXPECT_NE(tapped(PageServer().apply(update).links.at(0)).width(),
            tapped(expected.links[0]).width());

  auto shot = view.web->snapshot(1);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    const Rect box = *view.web->linkFrameInWindow(i);
    // The view lies 20 points down its window.
    EXPECT_EQ(box.describe(), tapped(expected.links[i]).offset(0, 20).describe());
    // Ink within the line's box, in the view's points.
    bool inked = false;
    for (int y = static_cast<int>(box.minY() - 20); y < box.maxY() - 20 && !inked; ++y)
      for (int x = static_cast<int>(box.minX()); x < box.maxX() && !inked; ++x) {
        const Color c = shot->pixels().colorAt(x, y);
        inked = c.r + c.g + c.b < 1.0;
      }
    EXPECT_TRUE(inked) << box.describe();
  }
}

// Started as root (as the demo is on a fresh machine), neither the launcher nor a page process
// keeps root or a capability; both hold no_new_privs, and the page process its filter.
TEST_F(PageSandboxTest, ALivePageProcessHoldsNoPrivileges) {
  const pagetest::Page view;
  view.web->loadHTMLString("<p>权限</p>", "http://127.0.0.1/");
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !view.web->isLoading(); }));
  ASSERT_NE(view.web->pageText().find("权限"), std::string::npos);
  const auto pages = childrenOf(PageProcess::launcher());
  ASSERT_EQ(pages.size(), 1u);
  const auto page = statusOf(*pages.begin());
  const auto launcher = statusOf(PageProcess::launcher());
  for (const auto* status : {&page, &launcher}) {
    for (const char* ids : {"Uid", "Gid"}) {
      SCOPED_TRACE(ids);
      std::istringstream in(status->at(ids));
      long id = 0;
      int count = 0;
      // Real, effective, saved and file system ids alike.
      while (in >> id) {
        ++count;
        if (::geteuid() == 0) {
          EXPECT_NE(id, 0);
        } else {
          EXPECT_EQ(id, ::getuid());
        }
      }
      EXPECT_EQ(count, 4);
    }
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
      EXPECT_EQ(status->at(set), "0000000000000000") << set;
    EXPECT_EQ(status->at("NoNewPrivs"), "1");
  }
  if (::geteuid() == 0) {
    EXPECT_EQ(page.at("CapBnd"), "0000000000000000");
  }
  EXPECT_EQ(page.at("Seccomp"), "2");
}

// The page program on a lesser machine, run by the script the test above writes: it becomes the
// page program under the lesser machine's filter, with the arguments it was given.
TEST(LesserMachine, DISABLED_RunsThePageProgram) {
  auto args = split(readFile("/proc/self/cmdline").value_or(""), std::string_view("\0", 1));
  std::vector<char*> argv;
  const std::string program = PageProcess::program();
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::size_t i = 1; i < args.size(); ++i)
    if (!args[i].empty()) argv.push_back(args[i].data());
  argv.push_back(nullptr);
  if (becomeLesserMachine()) ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace
}  // namespace pagesandbox
