#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/HttpPageLoader.h"
#include "platform/ui/WebView.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageProcess.h"
#include "sim/HttpServer.h"
#include "tests/platform/hostile_pages.h"
#include "tests/platform/page_processes.h"
#include "tests/support/SandboxTest.h"

extern char** environ;

using namespace platform;
using ::testing::HasSubstr;

namespace {

using Clock = std::chrono::steady_clock;

// Only a page or process that never ends lasts this long: the page process's own deadlines end
// every page well within it, however a busy machine stretches them.
constexpr double kHangGuardSeconds = 60;

sim::HttpReply typed(std::string body, const char* type, double delay = 0) {
  sim::HttpReply r = sim::HttpReply::text(std::move(body));
  r.contentType = type;
  r.delaySeconds = delay;
  return r;
}

std::set<pid_t> pageProcesses() { return pagetest::childrenOf(PageProcess::launcher()); }

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bool exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

using pagetest::copies;

// A page fetched over HTTP.
struct Page : pagetest::Page {
  explicit Page(HttpClient& client) {
    web->setPageLoader(std::make_shared<HttpPageLoader>(client));
  }
  bool showsWords() const {
    return screen().find(WebView::kPageTooComplexText) != std::string::npos;
  }
};

// Replies, deadlines and waits in real time, as on the phone.
class PageProcessTest : public pagetest::PageProcessesTest {
 protected:
  void SetUp() override {
    PageProcessesTest::SetUp();
    ASSERT_TRUE(server.start(0));
  }
  void route(const std::string& path, std::string body,
             const char* type = "text/html; charset=utf-8", double delay = 0) {
    server.route("GET", path, [body = std::move(body), type, delay](const sim::HttpRequestView&) {
      return typed(body, type, delay);
    });
  }
  void load(Page& page, const std::string& path) {
    URLRequest r;
    r.url = server.baseUrl() + path;
    page.web->loadRequest(r);
  }
  bool until(const std::function<bool()>& done, double seconds = 10) {
    return RunLoop::main().runUntil(done, seconds);
  }

  sim::HttpServer server;
  HttpClient client;
};

// The hostile pages, each a class of fault: the app answers all the while, its loop turning as
// the page process works; the page shows or fails in words (a slow picture or sheet does not hold
// it back); and no page process is left once the view goes. How long each took is recorded, not
// bounded: a busy machine stretches it, and the page process's own limits bound it. What the
// app's own thread and memory do meanwhile is bench/web_page_bench's measure.
enum class Outcome { kShows, kFails, kShowsOrFails };
struct HostilePage {
  const char* name;
  Outcome outcome;
  // What it shows: its text, and whether the load is still going then (a slow picture).
  const char* text;
  bool stillLoading = false;
};

void PrintTo(const HostilePage& page, std::ostream* out) { *out << page.name; }

class HostilePageTest : public PageProcessTest, public testing::WithParamInterface<HostilePage> {
 protected:
  void SetUp() override {
    PageProcessTest::SetUp();
    for (const auto& served : pagetest::hostileResources())
      route(served.path, served.body, served.type, served.delaySeconds);
    route("/plain", "<p>plain</p>");
  }
};

TEST_P(HostilePageTest, NeitherFreezesNorCrashesTheApp) {
  const HostilePage& row = GetParam();
  // The launcher is up, as after the app's first page.
  {
    Page warm(client);
    load(warm, "/plain");
    ASSERT_TRUE(until([&] { return !warm.web->isLoading(); }));
  }
  auto page = std::make_unique<Page>(client);
  const auto began = Clock::now();
  load(*page, std::string("/") + row.name);
  // Turns of the app's loop that found a page process had worked since the turn before, the
  // page not yet shown or failed: an app that waited on its page process would see none.
  int turnsWhileItWorked = 0;
  std::map<pid_t, double> worked;
  const bool done = until(
      [&] {
        // A command the player gives meanwhile: the screen, read back.
        const std::string screen = page->screen();
        // Shown, and done with unless it waits for a slow picture or sheet.
        const bool shows = *row.text && page->web->pageText().find(row.text) != std::string::npos &&
                           (row.stillLoading || !page->web->isLoading());
        const bool fails = page->events->failed() && page->showsWords();
        if (shows || fails) return true;
        bool workedSince = false;
        for (pid_t process : pageProcesses()) {
          const double cpu = pagetest::cpuSecondsOf(process);
          if (auto before = worked.find(process); before != worked.end() && cpu > before->second)
            workedSince = true;
          worked[process] = cpu;
        }
        turnsWhileItWorked += workedSince;
        return false;
      },
      kHangGuardSeconds);
  ASSERT_TRUE(done) << page->screen() << testing::PrintToString(page->events->log);
  const double settled = seconds(began, Clock::now());
  const bool fails = page->events->failed();
  if (row.outcome == Outcome::kShows) {
    EXPECT_FALSE(fails) << testing::PrintToString(page->events->log);
    EXPECT_EQ(page->web->isLoading(), row.stillLoading);
  }
  if (row.outcome == Outcome::kFails) {
    EXPECT_TRUE(fails) << page->screen();
    EXPECT_TRUE(page->showsWords()) << page->screen();
    ASSERT_FALSE(page->events->log.empty());
    EXPECT_THAT(page->events->log.back(), HasSubstr("page process: ")) << "it says why";
  }
  // A page process that used up its CPU time worked a second and more: the app's loop turned
  // again and again meanwhile, however a busy machine spread that second out.
  if (fails && page->events->log.back().find("CPU time limit") != std::string::npos) {
    EXPECT_GE(turnsWhileItWorked, 2) << "the app waits on the page process";
  }
  // For the record (--gtest_output=xml): how long, and what the player saw.
  RecordProperty("seconds", std::to_string(settled));
  RecordProperty("turns_while_it_worked", std::to_string(turnsWhileItWorked));
  RecordProperty("outcome", fails ? page->events->log.back() : std::string("shows"));
  page.reset();
  EXPECT_TRUE(until([] { return pageProcesses().empty(); }, kHangGuardSeconds))
      << "no page process is left";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePageTest,
    testing::Values(
        // Work that grows as a power of the page's depth, memory that grows with the square of
        // its length: past their limits on any machine.
        HostilePage{"tables", Outcome::kFails, ""}, HostilePage{"selector", Outcome::kFails, ""},
        HostilePage{"media", Outcome::kFails, ""}, HostilePage{"not", Outcome::kFails, ""},
        // Work that a faster processor may get through in the page's CPU time: these may show
        // there.
        HostilePage{"attributes", Outcome::kShowsOrFails, "属性"},
        HostilePage{"divs", Outcome::kShowsOrFails, "深层"},
        HostilePage{"imports", Outcome::kShows, "导入"},
        HostilePage{"sheets", Outcome::kShows, "样式"},
        HostilePage{"divs20", Outcome::kShowsOrFails, "deep"},
        HostilePage{"spans20", Outcome::kShowsOrFails, "deep"},
        HostilePage{"misnested", Outcome::kShows, "错套"},
        // Without waiting for its picture, nor for the style sheets it has none of.
        HostilePage{"slow-picture", Outcome::kShows, "慢图", true},
        HostilePage{"slow-sheet", Outcome::kShows, "慢样式", true}),
    [](const testing::TestParamInfo<HostilePage>& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// Each style sheet is fetched once, wherever it is linked or imported from, and an address in
// quotes is fetched as written.
TEST_F(PageProcessTest, EachStyleSheetIsReadOnceHoweverItIsLinkedOrImported) {
  route("/imports",
        "<link rel=stylesheet href=a.css><link rel=stylesheet href=c.css>"
        "<link rel=stylesheet href=a.css><p>导入</p>");
  route("/a.css", "@import url(b.css); @import \"q.css\"; p{color:#f00}", "text/css");
  route("/b.css", "@import url(a.css);", "text/css");
  route("/c.css", "@import url(c.css);", "text/css");
  route("/q.css", "p{background:#00f}", "text/css");
  Page page(client);
  load(page, "/imports");
  ASSERT_TRUE(until([&] { return !page.web->isLoading(); }));
  EXPECT_EQ(page.events->log, std::vector<std::string>{"finish"});
  for (const char* sheet : {"/a.css", "/b.css", "/c.css", "/q.css"})
    EXPECT_EQ(server.requestsTo(sheet).size(), 1u) << sheet;
  auto shot = page.web->snapshot(1);
  EXPECT_EQ(shot->pixels().colorAt(300, 30), Color::blue()) << "the quoted import's rule";
}

// A page that takes long to lay out is being laid out when its view goes, or when the view
// moves on to another page: its process ends then and is reaped, and no page process outlives
// the app.
TEST_F(PageProcessTest, APageProcessEndsWithItsViewItsPageAndTheApp) {
  route("/busy", copies("<table><tr><td>", 18) + "表" + copies("</td></tr></table>", 18));
  route("/plain", "<p>plain</p>");
  auto page = std::make_unique<Page>(client);
  load(*page, "/busy");
  ASSERT_TRUE(until([] { return pageProcesses().size() == 1; }));
  const pid_t busy = *pageProcesses().begin();
  page.reset();
  // Killed at once by its pidfd, it is reaped by the launcher, which a loaded machine may run
  // late: 5 s, as for the hostile pages.
  EXPECT_TRUE(until([&] { return !exists(busy); }, 5)) << "ended and reaped, no zombie";

  page = std::make_unique<Page>(client);
  load(*page, "/plain");
  ASSERT_TRUE(until([&] { return !page->web->isLoading(); }));
  ASSERT_EQ(pageProcesses().size(), 1u);
  const pid_t first = *pageProcesses().begin();
  load(*page, "/busy");
  EXPECT_TRUE(until([&] { return !exists(first) && pageProcesses().size() == 1; }, 5))
      << "the page it showed before ends with it";

  // The app ends without a word (killed): its launcher and page processes end with it.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<std::string> args{self, "--gtest_filter=PageProcessTest.DISABLED_HoldsABusyPage",
                                "--gtest_also_run_disabled_tests"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t app = -1;
  ASSERT_EQ(::posix_spawn(&app, self.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  FILE* said = ::fdopen(out[0], "r");
  long launcher = 0, busyPage = 0;
  char line[256];
  while (std::fgets(line, sizeof line, said))
    if (std::sscanf(line, "launcher %ld page %ld", &launcher, &busyPage) == 2) break;
  ::kill(app, SIGKILL);
  ::waitpid(app, nullptr, 0);
  std::fclose(said);
  ASSERT_GT(launcher, 0);
  ASSERT_GT(busyPage, 0);
  EXPECT_TRUE(until([&] { return !exists(pid_t(launcher)) && !exists(pid_t(busyPage)); }, 5));
}

// Run by the test above as an app of its own, which it kills.
TEST_F(PageProcessTest, DISABLED_HoldsABusyPage) {
  route("/busy", copies("<table><tr><td>", 18) + "表" + copies("</td></tr></table>", 18));
  Page page(client);
  load(page, "/busy");
  ASSERT_TRUE(until([] { return pageProcesses().size() == 1; }));
  std::printf("launcher %d page %d\n", PageProcess::launcher(), *pageProcesses().begin());
  std::fflush(stdout);
  until([] { return false; }, 30);
}

// A page process that crashes fails the load in words (it could not be opened: no limit was
// passed), says how it ended, and leaves no core dump behind.
TEST_F(PageProcessTest, ACrashFailsTheLoadInWordsAndLeavesNoCore) {
  route("/busy", copies("<table><tr><td>", 18) + "表" + copies("</td></tr></table>", 18));
  Page page(client);
  load(page, "/busy");
  ASSERT_TRUE(until([] { return pageProcesses().size() == 1; }));
  ::kill(*pageProcesses().begin(), SIGSEGV);
  ASSERT_TRUE(until([&] { return page.events->failed(); }));
  // A sanitizer's own handler ends the process in its stead.
  const std::string crashed =
      PageLimits::kSlowdown > 1 ? "page process: crashed" : "page process: crashed (SIGSEGV)";
  EXPECT_THAT(page.events->log.back(), HasSubstr(crashed));
  EXPECT_THAT(page.screen(), HasSubstr(WebView::kLoadFailedText));
  EXPECT_THAT(page.screen(), HasSubstr(crashed)) << "the console prints why";
  for (const auto& dir : {home(), std::filesystem::current_path()})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
      EXPECT_EQ(entry.path().filename().string().rfind("core", 0), std::string::npos)
          << entry.path();
}

}  // namespace
