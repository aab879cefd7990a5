// Throughput of the IM payload codec: the 420-byte payload of a 150-character chat message and
// blocks of about 2,000 bytes, the largest the 2048-byte area holds. Rates are uncompressed
// bytes per second.
#include <random>

#include <benchmark/benchmark.h>

#include "im/IMHelperTool.h"
#include "shared/im/IMWire.h"

using varsk::Bytes;
using varsk::IMHelperTool;

namespace {

// A chat payload as sent: 94-byte message record, inner text record with 150 UTF-16 units,
// then the two time words: 420 bytes.
Bytes chatPayload() {
  std::mt19937 rng(42);
  std::string text;
  const char* pool[] = {"你", "好", "今", "天", "一", "起", "打", "游", "戏", "吗", "?", "a", "1"};
  for (int i = 0; i < 150; ++i) text += pool[rng() % 13];
  Bytes inner(16, 0);
  varsk::putU32(inner, 0, 2);
  varsk::putU32(inner, 8, 10001);
  varsk::putU32(inner, 12, 10002);
  Bytes units = varsk::utf16leBytes(text);
  inner.insert(inner.end(), units.begin(), units.end());
  inner.insert(inner.end(), {0, 0});
  Bytes payload(94, 0);
  varsk::putU16(payload, 0, 94);
  payload[2] = 1;
  varsk::putU32(payload, 4, 9);
  varsk::putU32(payload, 80, 1773108000);
  varsk::putU32(payload, 84, 10001);
  varsk::putU16(payload, 92, static_cast<std::uint16_t>(inner.size()));
  payload.insert(payload.end(), inner.begin(), inner.end());
  Bytes trailer(8, 0);
  varsk::putU32(trailer, 0, 1773108000);
  varsk::putU32(trailer, 4, 1773108000);
  payload.insert(payload.end(), trailer.begin(), trailer.end());
  return payload;
}

// 2,000 bytes of chat-like text: compresses well.
Bytes textBlockInput() {
  Bytes out;
  Bytes chat = chatPayload();
  while (out.size() < 2000) out.insert(out.end(), chat.begin() + 94, chat.end() - 8);
  out.resize(2000);
  return out;
}

// Incompressible bytes whose block comes to about 2,000 bytes.
Bytes randomBlockInput() {
  std::mt19937 rng(7);
  Bytes out(1940);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

void encode(benchmark::State& state, const Bytes& input) {
  auto block = IMHelperTool::encodeSendData(input);
  if (!block) {
    state.SkipWithError("input does not fit the codec area");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(IMHelperTool::encodeSendData(input));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["block_bytes"] = static_cast<double>(block->size());
}

void decode(benchmark::State& state, const Bytes& input) {
  auto block = IMHelperTool::encodeSendData(input);
  if (!block) {
    state.SkipWithError("input does not fit the codec area");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(IMHelperTool::decodeRecData(*block));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["block_bytes"] = static_cast<double>(block->size());
}

void BM_EncodeChatPayload420(benchmark::State& state) { encode(state, chatPayload()); }
void BM_DecodeChatPayload420(benchmark::State& state) { decode(state, chatPayload()); }
void BM_EncodeText2000(benchmark::State& state) { encode(state, textBlockInput()); }
void BM_DecodeText2000(benchmark::State& state) { decode(state, textBlockInput()); }
void BM_EncodeIncompressibleBlock2000(benchmark::State& state) {
  encode(state, randomBlockInput());
}
void BM_DecodeIncompressibleBlock2000(benchmark::State& state) {
  decode(state, randomBlockInput());
}

}  // namespace

BENCHMARK(BM_EncodeChatPayload420);
BENCHMARK(BM_DecodeChatPayload420);
BENCHMARK(BM_EncodeText2000);
BENCHMARK(BM_DecodeText2000);
BENCHMARK(BM_EncodeIncompressibleBlock2000);
BENCHMARK(BM_DecodeIncompressibleBlock2000);

BENCHMARK_MAIN();
