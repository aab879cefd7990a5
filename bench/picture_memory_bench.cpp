// The app's peak memory with pictures of 5,792 x 5,792 (the largest square the decoders take,
// about 100 KB of PNG each) in place of every picture the simulated services serve: the device
// console runs the app against maker-sim, shows the home, news and encyclopedia tabs (heroes,
// items) and draws each as `shot` does; its peak resident memory (ru_maxrss) is the measure. The
// same run against the stock pictures, turn about, gives the ratio: what the huge pictures cost
// beyond the app itself. Goal: the huge run under 200 MB, a ratio near 1.
//
//   build/bench/picture_memory_bench
//   VARSK_BOX_BIN=/other/varsk-box build/bench/picture_memory_bench   (another build's app)
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ChildRun.h"
#include "bench/MakerSimChild.h"
#include "sim/SimAccounts.h"
#include "tests/platform/graphics_pictures.h"
#include "tests/support/SandboxTest.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 5792;

std::string consoleProgram() {
  if (const char* other = std::getenv("VARSK_BOX_BIN"); other && *other) return other;
  return VARSK_BOX;
}

// A copy of the sim's data whose every served picture is the huge one.
void makeHugeData(const fs::path& dir) {
  fs::copy(sim::SimAccounts::defaultDataDir(), dir, fs::copy_options::recursive);
  const std::string png = graphicstest::pngOf(kSide, kSide, PNG_COLOR_TYPE_RGB, 8, [](int, int) {
    return graphicstest::Rgba{200, 120, 40, 255};
  });
  for (const auto& entry : fs::recursive_directory_iterator(dir / "static")) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".png" || ext == ".jpg"))
      std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << png;
  }
}

// The tabs with pictures, each drawn.
void writeScript(const fs::path& file) {
  std::ofstream(file) << "page 3\n"
                         "tap #start\n"
                         "expect \"猜你喜欢\"\n"
                         "wait 3\n"
                         "shot home.png\n"
                         "tab 资讯\n"
                         "expect \"版本前瞻：1项新内容抢先看\"\n"
                         "shot news.png\n"
                         "tab 百科\n"
                         "tap 英雄\n"
                         "expect \"烈风骑\"\n"
                         "shot heroes.png\n"
                         "back\n"
                         "tap 物品\n"
                         "expect \"铁木剑\"\n"
                         "shot items.png\n"
                         "quit\n";
}

using Run = bench::ChildRun;

Run runConsole(const fs::path& home, const std::string& simPorts, const fs::path& script) {
  fs::remove_all(home);
  fs::create_directories(home);
  // The shots go where the script names them: into the sandbox.
  return bench::runQuietly({consoleProgram(), "--home", home.string(), "--sim-ports", simPorts,
                            "--fast-clock", "--script", script.string()},
                           home);
}

void BM_PeakWithHugePictures(benchmark::State& state) {
  testsupport::TempDir dir;
  const auto hugeData = dir.path() / "huge-data";
  makeHugeData(hugeData);
  const auto script = dir.path() / "tabs.txt";
  writeScript(script);
  bench::MakerSimChild stock;
  bench::MakerSimChild huge({"--data", hugeData.string()});
  if (!stock.ready() || !huge.ready()) {
    state.SkipWithError("maker-sim did not start");
    return;
  }
  double stockPeak = 0, hugePeak = 0;
  std::int64_t count = 0;
  for (auto _ : state) {
    // Turn about, and which goes first too.
    const bool stockFirst = count % 2 == 0;
    const Run first =
        runConsole(dir.path() / "home", stockFirst ? stock.readyLine() : huge.readyLine(), script);
    const Run second =
        runConsole(dir.path() / "home", stockFirst ? huge.readyLine() : stock.readyLine(), script);
    if (!first.ok || !second.ok) {
      state.SkipWithError("a run failed");
      break;
    }
    stockPeak = std::max(stockPeak, (stockFirst ? first : second).peakMiB);
    hugePeak = std::max(hugePeak, (stockFirst ? second : first).peakMiB);
    ++count;
  }
  if (count == 0) return;
  state.counters["stock_peak_mib"] = stockPeak;
  state.counters["huge_peak_mib"] = hugePeak;
  state.counters["ratio"] = hugePeak / stockPeak;
}
BENCHMARK(BM_PeakWithHugePictures)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
