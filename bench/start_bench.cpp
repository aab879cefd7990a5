// A start to the first screen and quit, as the device console runs it against maker-sim: one
// sandbox whose store holds no chat messages, one whose store holds 300,000 (full_store_mb), turn
// about, each run a program of its own. What a run costs is the child's CPU time (user and
// system) and its wall time; "ratio" is the full store's CPU time over the empty one's, and
// "median_ratio" the median of the pairs' ratios, which a busy machine moves less. Goal: at most
// 1.1, a start that does not grow with the player's history. VARSK_BOX_BIN names another build's
// varsk-box to measure it on the same sandboxes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/database/FMDBTool.h"
#include "bench/ChatScreenBench.h"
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
// messages, closed again.
void makeSandbox(const std::filesystem::path& home, int messages) {
  platform::Sandbox::setHome(home);
  varsk::FMDBTool::instance();
  const auto file = platform::Sandbox::documents() / varsk::FMDBTool::kFileName;
  { varsk::IMFMDBTool tables(file); }
  bench::ChatScreenBench::storeConversation(file, bench::ChatScreenBench::kPartner, messages);
}

struct Run {
  double cpuSeconds = 0;
  double wallSeconds = 0;
  bool ok = false;
};

// The console started on `home`, quit at once after its first screen.
Run startAndQuit(const std::filesystem::path& home, const std::string& simPorts,
                 const std::filesystem::path& script) {
  std::vector<std::string> args = {consoleProgram(), "--home",   home.string(),  "--sim-ports",
                                   simPorts,         "--script", script.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Run run;
  pid_t pid = -1;
  const auto t0 = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

void BM_StartEmptyVersusFullStore(benchmark::State& state) {
  testsupport::TempDir dir;
  const auto empty = dir.path() / "empty";
  const auto full = dir.path() / "full";
  makeSandbox(empty, 0);
  makeSandbox(full, kFullStoreMessages);
  // The store's connection goes, as an installed app's would between two runs.
  platform::Sandbox::setHome(dir.path() / "closed");
  varsk::FMDBTool::instance();
  const auto script = dir.path() / "quit.txt";
  std::ofstream(script) << "quit\n";

  bench::MakerSimChild sim;
  if (!sim.ready()) {
    state.SkipWithError("maker-sim did not start");
    return;
  }
  // The first run of each leaves the state every later run finds (the guide seen, the
  // adverts stored) and brings the files into the page cache.
  for (const auto* home : {&empty, &full}) {
    if (!startAndQuit(*home, sim.readyLine(), script).ok) {
      state.SkipWithError("the console did not start and quit");
      return;
    }
  }

  double emptyCpu = 0, fullCpu = 0, emptyWall = 0, fullWall = 0;
  std::vector<double> ratios;
  std::int64_t count = 0;
  for (auto _ : state) {
    // Turn about, and which goes first too.
    const bool emptyFirst = count % 2 == 0;
    const Run first = startAndQuit(emptyFirst ? empty : full, sim.readyLine(), script);
    const Run second = startAndQuit(emptyFirst ? full : empty, sim.readyLine(), script);
    if (!first.ok || !second.ok) {
      state.SkipWithError("a run failed");
      break;
    }
    const Run& e = emptyFirst ? first : second;
    const Run& f = emptyFirst ? second : first;
    emptyCpu += e.cpuSeconds;
    fullCpu += f.cpuSeconds;
    emptyWall += e.wallSeconds;
    fullWall += f.wallSeconds;
    ratios.push_back(f.cpuSeconds / e.cpuSeconds);
    state.SetIterationTime(e.wallSeconds + f.wallSeconds);
    ++count;
  }
  if (count == 0) return;
  const double n = static_cast<double>(count);
  state.counters["empty_cpu_ms"] = emptyCpu / n * 1e3;
  state.counters["full_cpu_ms"] = fullCpu / n * 1e3;
  state.counters["empty_wall_ms"] = emptyWall / n * 1e3;
  state.counters["full_wall_ms"] = fullWall / n * 1e3;
  state.counters["wall_ratio"] = fullWall / emptyWall;
  std::error_code ec;
  state.counters["full_store_mb"] = static_cast<double>(std::filesystem::file_size(
                                        full / "Documents" / varsk::FMDBTool::kFileName, ec)) /
                                    1e6;
  state.counters["ratio"] = fullCpu / emptyCpu;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["median_ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_StartEmptyVersusFullStore)
    ->Iterations(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
