// Reads arbitrary bytes as a page process's answer, the one input of the app a compromised page
// process controls: the decoder stays inside the bytes and within its allowance, a page it
// refuses leaves nothing behind, and a page it reads encodes back to bytes that read as the
// same page, which the app then describes and hit-tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/web/LaidOutPage.h"
#include "platform/web/PageWire.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
// Small enough that the fuzzer reaches it.
constexpr std::size_t kAllowance = 4u << 20;

std::string encoded(const platform::LaidOutPage& page) {
  platform::WireWriter out;
  page.encode(out);
  return out.frame().substr(4);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256 * 1024) return 0;
  // An exact-size copy, so any read past the answer is caught.
  auto* bytes = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(bytes, data, size);
  platform::LaidOutPage page;
  platform::WireReader in(std::string_view(bytes, size), kAllowance);
  if (!page.decode(in)) {
    check(page.links.empty() && page.lines.empty() && page.fields.empty() &&
          page.drawing.itemCount() == 0);
    std::free(bytes);
    return 0;
  }
  check(in.held() <= kAllowance);
  const std::string once = encoded(page);
  platform::LaidOutPage again;
  platform::WireReader second(once, kAllowance);
  check(again.decode(second));
  check(encoded(again) == once);
  for (const auto& line : page.describe(platform::Rect(0, 0, 320, 480),
                                        [](std::size_t i) { return std::to_string(i); }))
    check(!line.empty());
  if (auto link = page.linkAt(platform::Point{10, 10})) check(*link < page.links.size());
  std::free(bytes);
  return 0;
}
