#pragma once

// The page processes of the tests, as /proc shows them, the fixture of tests that start them, and
// the web view alone in a window that they show their pages in.

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/web/PageProcess.h"
#include "tests/support/SandboxTest.h"

namespace pagetest {

// The fields of /proc/PID/status, by name.
inline std::map<std::string, std::string> statusOf(pid_t pid) {
  std::map<std::string, std::string> fields;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto value = line.find_first_not_of(" \t", colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

// The processes whose parent is `parent`, zombies too.
inline std::set<pid_t> childrenOf(pid_t parent) {
  std::set<pid_t> found;
  if (parent <= 0) return found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": the name may hold spaces and brackets.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
      found.insert(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// The CPU time a process has used, user and system, in seconds; 0 once it is gone.
inline double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  // After the name: state, then ten fields, then its user and system time in clock ticks.
  unsigned long long user = 0, system = 0;
  if (std::sscanf(line.c_str() + close + 1,
                  " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
    return 0;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Gone, or a zombie: it runs no more.
inline bool ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

// How a web view's loads ended, in order: "finish", or "fail " and why.
class LoadEvents : public platform::WebViewDelegate {
 public:
  std::vector<std::string> log;
  void webViewDidFinishLoad(platform::WebView&) override { log.push_back("finish"); }
  void webViewDidFailLoad(platform::WebView&, const std::string& error) override {
    log.push_back("fail " + error);
  }
  bool failed() const {
    for (const auto& e : log)
      if (e.rfind("fail ", 0) == 0) return true;
    return false;
  }
};

// A web view alone in a window of its own, with the events it tells.
struct Page {
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>();
  std::shared_ptr<platform::WebView> web =
      platform::make<platform::WebView>(platform::Rect(0, 20, 320, 548));
  std::shared_ptr<LoadEvents> events = std::make_shared<LoadEvents>();

  Page() {
    web->setDelegate(events);
    window->addSubview(web);
    window->makeKeyAndVisible();
  }
  std::string screen() const { return platform::describeScreen(*window); }
};

// `text` `times` over, as the pages that cost their process much are written.
inline std::string copies(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Page processes run in real time; none outlives its test.
class PageProcessesTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    platform::RunLoop::main().useSystemClock();
  }
  void TearDown() override {
    platform::PageProcess::endAll();
    SandboxTest::TearDown();
  }
};

}  // namespace pagetest
