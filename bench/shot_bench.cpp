// The console's `shot`: the chat screen with a page of messages (bars, bubbles, texts, head
// pictures) drawn at the phone's scale, 640 x 1136 pixels, and written as a PNG file; and the
// PNG encoding of such a frame alone. Goal: under 50 ms a frame.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ChatScreenBench.h"
#include "platform/foundation/Files.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/testing/RenderScreen.h"

namespace {

void BM_ShotOfChatScreen(benchmark::State& state) {
  bench::ChatScreenBench bench(20);
  auto chat = bench.push();
  const auto file = bench.home() / "shot.png";
  for (auto _ : state) {
    auto result = platform::renderScreen(file);
    if (!result) {
      state.SkipWithError(result.error.c_str());
      break;
    }
  }
}
BENCHMARK(BM_ShotOfChatScreen)->Unit(benchmark::kMillisecond);

// Opaque, as every screen is, and with a translucent part, which keeps its alpha.
void BM_EncodeFrameAsPng(benchmark::State& state) {
  const bool translucent = state.range(0) == 1;
  bench::ChatScreenBench bench(20);
  auto chat = bench.push();
  const auto file = bench.home() / "frame.png";
  if (!platform::renderScreen(file)) {
    state.SkipWithError("no frame");
    return;
  }
  auto frame = platform::Image::fromData(*platform::readFile(file));
  platform::PixelBuffer pixels = frame->pixels();
  if (translucent)
    for (int y = 0; y < pixels.height / 2; ++y)
      for (int x = 0; x < pixels.width; ++x)
        pixels.setPixel(x, y, (pixels.pixel(x, y) >> 1) & 0x7f7f7f7f);
  for (auto _ : state) {
    std::string png = platform::ImageCodec::encodePng(pixels);
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_EncodeFrameAsPng)
    ->ArgName("translucent")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
