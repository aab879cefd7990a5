#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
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
#include "tests/platform/page_processes.h"
#include "tests/platform/web_pictures.h"
#include "tests/support/AddedPeak.h"
#include "tests/support/SandboxTest.h"

extern char** environ;

using namespace platform;
using ::testing::HasSubstr;

namespace {

using Clock = std::chrono::steady_clock;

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

// The CPU time this thread has used, in seconds: what a busy machine does not stretch.
double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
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

// Pages written to take the engine past what a page may cost, each under the fetching caps, one
// a class of fault: the app answers at once all the while, the page shows or fails in words
// (a slow picture or sheet does not hold it back), the app's own memory hardly grows, and no
// page process is left once the view goes. How long each took is recorded, not bounded: a busy
// machine stretches it, and the page process's own limits bound it.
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
    route("/tables", copies("<table><tr><td>", 18) + "表" + copies("</td></tr></table>", 18));
    route("/selector", "<style>.c0 div div div div {color:red}</style>" + copies("<div>", 200) +
                           "选择器" + copies("</div>", 200));
    // Two sheets that import each other, one that imports itself, and one imported by a
    // quoted address.
    route("/imports",
          "<link rel=stylesheet href=a.css><link rel=stylesheet href=c.css><p>导入</p>");
    route("/a.css", "@import url(b.css); @import \"q.css\"; p{color:#f00}", "text/css");
    route("/b.css", "@import url(a.css);", "text/css");
    route("/c.css", "@import url(c.css);", "text/css");
    route("/q.css", "p{font-size:30px}", "text/css");
    route("/media", "<style>" + copies("@media screen{", 10000) + "p{color:red}" +
                        copies("}", 10000) + "</style><p>媒体</p>");
    route("/not", "<style>p" + copies(":not(", 20000) + "a" + copies(")", 20000) +
                      "{color:red}</style><p>否定</p>");
    std::string sheet;
    for (int i = 0; sheet.size() < 1990000; ++i)
      sheet += ".r" + std::to_string(i) + " div p{color:#123456;margin:1px 2px}\n";
    route("/big.css", sheet, "text/css");
    route("/sheets", copies("<link rel=stylesheet href=big.css>", 12) + "<p>样式</p>");
    std::string attributes = "<div";
    for (int i = 0; i < 50000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    route("/attributes", attributes + ">属性</div>");
    route("/divs", copies("<div>", 99000) + "深层");
    route("/divs20", "<html><body>" + copies("<div>", 20000) + "deep</body></html>");
    route("/spans20", "<html><body>" + copies("<span>", 20000) + "deep</body></html>");
    route("/misnested", copies("<b><p>", 1000) + "错套");
    route("/slow.png", webtest::solidPng(10, 10, Color::red()), "image/png", 30);
    route("/slow-picture", "<p>慢图</p><img src=slow.png>");
    route("/slow.css", "p{color:red}", "text/css", 30);
    route("/slow-sheet", "<link rel=stylesheet href=slow.css><p>慢样式</p>");
    route("/plain", "<p>plain</p>");
  }
};

// Held while a page is timed: hostile pages of tests run side by side would starve each other of
// the CPU they are timed by.
class OnePageAtATime {
 public:
  OnePageAtATime()
      : fd_(::open((std::filesystem::temp_directory_path() / "varsk-timed-pages.lock").c_str(),
                   O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~OnePageAtATime() {
    if (fd_ >= 0) ::close(fd_);
  }
  OnePageAtATime(const OnePageAtATime&) = delete;
  OnePageAtATime& operator=(const OnePageAtATime&) = delete;

 private:
  int fd_;
};

TEST_P(HostilePageTest, NeitherFreezesNorCrashesNorBloatsTheApp) {
  const HostilePage& row = GetParam();
  OnePageAtATime timed;
  // The launcher is up, as after the app's first page.
  {
    Page warm(client);
    load(warm, "/plain");
    ASSERT_TRUE(until([&] { return !warm.web->isLoading(); }));
  }
  const testsupport::AddedPeak added;
  auto page = std::make_unique<Page>(client);
  const auto began = Clock::now();
  load(*page, std::string("/") + row.name);
  double slowestAnswer = 0, busiestTurn = 0, settled = 0;
  auto lastTurn = Clock::now();
  double lastCpu = threadCpuSeconds();
  const bool done = until(
      [&] {
        // A command the player gives meanwhile: the screen, read back.
        const std::string screen = page->screen();
        // Shown, and done with unless it waits for a slow picture or sheet.
        const bool shows = *row.text && page->web->pageText().find(row.text) != std::string::npos &&
                           (row.stillLoading || !page->web->isLoading());
        const bool fails = page->events->failed() && page->showsWords();
        slowestAnswer = std::max(slowestAnswer, seconds(lastTurn, Clock::now()));
        lastTurn = Clock::now();
        busiestTurn = std::max(busiestTurn, threadCpuSeconds() - lastCpu);
        lastCpu = threadCpuSeconds();
        settled = seconds(began, Clock::now());
        return shows || fails;
      },
      20);
  ASSERT_TRUE(done) << page->screen() << testing::PrintToString(page->events->log);
  // The engine never runs on the app's thread, and the app never waits on a page process: such
  // a wait would last as long as the page's layout, seconds of CPU, far longer than a busy
  // machine stretches a turn of a quarter second at most.
  EXPECT_LT(busiestTurn, 0.25 * PageLimits::kSlowdown) << "the app's thread works for the page";
  EXPECT_LT(slowestAnswer, 3 * PageLimits::kSlowdown) << "the app waits on the page process";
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
  EXPECT_LT(added.mib(), 50) << "the app's own memory";
  // For the record (--gtest_output=xml): how long, how much, and what the player saw.
  RecordProperty("seconds", std::to_string(settled));
  RecordProperty("slowest_turn_seconds", std::to_string(slowestAnswer));
  RecordProperty("app_memory_growth_kb", std::to_string(std::lround(added.mib() * 1024)));
  RecordProperty("outcome", fails ? page->events->log.back() : std::string("shows"));
  page.reset();
  EXPECT_TRUE(until([] { return pageProcesses().empty(); }, 5)) << "no page process is left";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePageTest,
    testing::Values(
        HostilePage{"tables", Outcome::kFails, ""}, HostilePage{"selector", Outcome::kFails, ""},
        HostilePage{"imports", Outcome::kShows, "导入"}, HostilePage{"media", Outcome::kFails, ""},
        HostilePage{"not", Outcome::kFails, ""}, HostilePage{"sheets", Outcome::kShows, "样式"},
        HostilePage{"attributes", Outcome::kFails, ""}, HostilePage{"divs", Outcome::kFails, ""},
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
