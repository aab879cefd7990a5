#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/web/PageLimits.h"
#include "platform/web/PageProcess.h"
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

Ran run(const std::string& command) {
  Ran ran;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return ran;
  char line[512];
  while (std::fgets(line, sizeof line, out)) ran.said += line;
  ran.status = ::pclose(out);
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

using PageSandboxTest = pagetest::PageProcessesTest;
using pagetest::childrenOf;
using pagetest::statusOf;

// Set up as a page process is, the check tries every class of call an escape would use, each in
// a process of its own: each is refused by the filter (a call of another ABI ends the process),
// the page process's descriptors and memory end at their limits, and it still reads a file.
TEST_F(PageSandboxTest, EveryClassOfEscapeIsRefused) {
  // What it tries to change lies in a folder of its own in here, which the page's id (not
  // root's, when the tests run as root) must reach.
  std::filesystem::permissions(home(), std::filesystem::perms(0755));
  const Ran check = run(PageProcess::program() + " --check-sandbox " + home().string());
  if (WIFEXITED(check.status) && WEXITSTATUS(check.status) == 77) GTEST_SKIP() << check.said;
  const std::string memory = std::to_string(PageLimits::kAddressSpaceBytes >> 20);
  std::vector<std::string> table = {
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
      "a signal to another process: refused (EPERM)",
      "ptrace: refused (EPERM)",
      "process_vm_readv: refused (EPERM)",
      "unshare: refused (EPERM)",
      "memfd_create: refused (EPERM)",
      "starting a program: refused (EPERM)",
      "starting a process: refused (EPERM)",
      "a call of the x32 ABI: refused (the process was ended)",
      "a call of the i386 ABI: refused (the process was ended)",
      "reading a file: done",
      "CPU time in all (s): " + std::to_string(PageLimits::kCpuSecondsInAll),
      "stack (MB): " + std::to_string(PageLimits::kStackBytes >> 20),
      "more than " + std::to_string(PageLimits::kOpenFiles) + " open files: refused (EMFILE)",
  };
  // A sanitized build holds its pages to no address space: the sanitizers reserve terabytes.
  if (PageLimits::kSlowdown == 1) {
    table.push_back("taking " + std::to_string((PageLimits::kAddressSpaceBytes >> 20) - 16) +
                    " MB more: done");
    table.push_back("taking " + std::to_string((PageLimits::kAddressSpaceBytes >> 20) + 16) +
                    " MB more: refused (ENOMEM)");
  }
  EXPECT_THAT(lines(check.said), ElementsAreArray(table)) << check.said;
  EXPECT_TRUE(WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0) << check.said;
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(home() / "page-sandbox"))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"changed", "held"})) << "nothing made, moved or linked";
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

}  // namespace
}  // namespace pagesandbox
