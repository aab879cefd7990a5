// A start as the device console runs it against maker-sim, one program run each: the app
// launched, left to run for five seconds, past every delayed start task (the whole-file check of
// the store begins three seconds after the open), and quit. Four sandboxes: a store that holds no
// chat messages and one that holds 300,000 (full_store_mb), each with no saved login and with the
// demo account logged in to the app and to IM; each iteration runs the four, the first changing
// every time. A run's cost is the child's CPU time (user and system) and its wall time. Counters:
// the mean per sandbox in ms, and for each login state the full store's over the empty one's,
// CPU and wall, as the ratio of the sums and as the median, lowest and highest of the
// iterations' ratios. Goal: at most 1.1, a start that does not grow with the player's history.
// The first runs, outside the timing, leave what every later run finds (the guide seen, the
// adverts stored, the logins saved, the store checked once); the full sandbox of a login state
// is the empty one's copy after them with the messages added, so that the two differ in their
// messages alone.
//
//   build/bench/start_bench
//   VARSK_BOX_BIN=/other/varsk-box build/bench/start_bench   (another build, the same sandboxes)
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/database/FMDBTool.h"
#include "bench/ChatScreenBench.h"
#include "bench/ChildRun.h"
#include "bench/MakerSimChild.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxTest.h"

namespace {

constexpr int kFullStoreMessages = 300000;

std::string consoleProgram() {
  if (const char* other = std::getenv("VARSK_BOX_BIN"); other && *other) return other;
  return VARSK_BOX;
}

// A sandbox whose store file holds the app's and the IM store's tables and `messages` chat
// messages.
void makeSandbox(const std::filesystem::path& home, int messages) {
  platform::Sandbox::setHome(home);
  varsk::FMDBTool::instance();
  const auto file = platform::Sandbox::documents() / varsk::FMDBTool::kFileName;
  { varsk::IMFMDBTool tables(file); }
  bench::ChatScreenBench::storeConversation(file, bench::ChatScreenBench::kPartner, messages);
}

using Run = bench::ChildRun;

// The console started on `home`, quit at once after its first screen.
Run startAndQuit(const std::filesystem::path& home, const std::string& simPorts,
                 const std::filesystem::path& script) {
  return bench::runQuietly({consoleProgram(), "--home", home.string(), "--sim-ports", simPorts,
                            "--script", script.string()});
}

struct Home {
  const char* name;
  int messages;
  bool loggedIn;
  std::filesystem::path home;
  std::vector<Run> runs;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The full store's runs over the empty one's, iteration by iteration and over all.
void ratios(benchmark::State& state, const std::string& name, const Home& empty, const Home& full) {
  for (const bool cpu : {true, false}) {
    std::vector<double> each;
    double emptySum = 0, fullSum = 0;
    for (std::size_t i = 0; i < empty.runs.size(); ++i) {
      const double e = cpu ? empty.runs[i].cpuSeconds : empty.runs[i].wallSeconds;
      const double f = cpu ? full.runs[i].cpuSeconds : full.runs[i].wallSeconds;
      each.push_back(f / e);
      emptySum += e;
      fullSum += f;
    }
    const std::string prefix = name + (cpu ? "_cpu" : "_wall");
    state.counters[prefix + "_ratio"] = fullSum / emptySum;
    state.counters[prefix + "_median"] = median(each);
    state.counters[prefix + "_lowest"] = *std::min_element(each.begin(), each.end());
    state.counters[prefix + "_highest"] = *std::max_element(each.begin(), each.end());
  }
}

void BM_StartEmptyVersusFullStore(benchmark::State& state) {
  testsupport::TempDir dir;
  std::vector<Home> sandboxes{{"empty_out", 0, false, dir.path() / "empty_out", {}},
                              {"full_out", kFullStoreMessages, false, dir.path() / "full_out", {}},
                              {"empty_in", 0, true, dir.path() / "empty_in", {}},
                              {"full_in", kFullStoreMessages, true, dir.path() / "full_in", {}}};
  const auto lasting = dir.path() / "lasting.txt";
  std::ofstream(lasting) << "wait 5\nquit\n";
  const auto login = dir.path() / "login.txt";
  std::ofstream(login) << "page 3\ntap #start\ntab 我的\nrow 1.0\nalert 确定\n"
                          "type Tolven账号/手机号/邮箱 demo\ntype 密码 demo1234\ntap 登录\n"
                          "expect \"登录成功！\"\nim\nexpect \"消息\"\nwait 5\nquit\n";
  const auto guide = dir.path() / "guide.txt";
  std::ofstream(guide) << "page 3\ntap #start\nwait 5\nquit\n";

  bench::MakerSimChild sim;
  if (!sim.ready()) {
    state.SkipWithError("maker-sim did not start");
    return;
  }
  // The two sandboxes of a login state differ in their messages alone: the full one is a copy
  // of the empty one after its first run (the guide seen, the login and its tickets saved), with
  // the messages added, and run once more.
  for (std::size_t i = 0; i < sandboxes.size(); i += 2) {
    const Home& empty = sandboxes[i];
    const Home& full = sandboxes[i + 1];
    makeSandbox(empty.home, 0);
    // The store's connection goes, as an installed app's would between two runs.
    platform::Sandbox::setHome(dir.path() / "closed");
    varsk::FMDBTool::instance();
    varsk::IMFMDBTool::instance();
    const bool firstRan =
        startAndQuit(empty.home, sim.readyLine(), empty.loggedIn ? login : guide).ok;
    if (firstRan) {
      std::filesystem::copy(empty.home, full.home, std::filesystem::copy_options::recursive);
      bench::ChatScreenBench::storeConversation(
          full.home / "Documents" / varsk::FMDBTool::kFileName, bench::ChatScreenBench::kPartner,
          full.messages);
    }
    if (!firstRan || !startAndQuit(full.home, sim.readyLine(), lasting).ok) {
      state.SkipWithError((std::string("the first run failed: ") + full.name).c_str());
      return;
    }
  }

  std::int64_t count = 0;
  for (auto _ : state) {
    double wall = 0;
    for (std::size_t k = 0; k < sandboxes.size(); ++k) {
      auto& sandbox = sandboxes[(k + static_cast<std::size_t>(count)) % sandboxes.size()];
      const Run run = startAndQuit(sandbox.home, sim.readyLine(), lasting);
      if (!run.ok) {
        state.SkipWithError((std::string("a run failed: ") + sandbox.name).c_str());
        return;
      }
      sandbox.runs.push_back(run);
      wall += run.wallSeconds;
    }
    state.SetIterationTime(wall);
    ++count;
  }
  if (count == 0) return;
  for (const auto& sandbox : sandboxes) {
    double cpu = 0, wall = 0;
    for (const auto& run : sandbox.runs) {
      cpu += run.cpuSeconds;
      wall += run.wallSeconds;
    }
    const double n = static_cast<double>(sandbox.runs.size());
    state.counters[std::string(sandbox.name) + "_cpu_ms"] = cpu / n * 1e3;
    state.counters[std::string(sandbox.name) + "_wall_ms"] = wall / n * 1e3;
  }
  ratios(state, "out", sandboxes[0], sandboxes[1]);
  ratios(state, "in", sandboxes[2], sandboxes[3]);
  std::error_code ec;
  state.counters["full_store_mb"] =
      static_cast<double>(std::filesystem::file_size(
          sandboxes[1].home / "Documents" / varsk::FMDBTool::kFileName, ec)) /
      1e6;
}
BENCHMARK(BM_StartEmptyVersusFullStore)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
