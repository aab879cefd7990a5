// Reads arbitrary bytes as a page process's answer, the one input of the app a compromised page
// process controls: the decoder stays inside the bytes and within its allowance, a page it
// refuses leaves nothing behind, and a page it reads encodes back to bytes that read as the
// same page, which the app then describes and hit-tests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/web/LaidOutPage.h"
#include "tests/fuzz/wire_round_trip.h"

namespace {
// Small enough that the fuzzer reaches it.
constexpr std::size_t kAllowance = 4u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  using fuzzwire::check;
  const fuzzwire::ExactCopy bytes(data, size);
  platform::LaidOutPage page;
  if (!fuzzwire::readsBack(page, bytes.view(), kAllowance)) {
    check(page.links.empty() && page.lines.empty() && page.fields.empty() &&
          page.drawing.itemCount() == 0);
    return 0;
  }
  for (const auto& line : page.describe(platform::Rect(0, 0, 320, 480),
                                        [](std::size_t i) { return std::to_string(i); }))
    check(!line.empty());
  if (auto link = page.linkAt(platform::Point{10, 10})) check(*link < page.links.size());
  return 0;
}
