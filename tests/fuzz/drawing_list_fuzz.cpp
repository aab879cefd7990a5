// Reads arbitrary bytes as the drawing list of a page process's answer and draws what it read:
// the decoder stays inside the bytes and within its allowance, a list it refuses is empty, one
// it reads encodes back to bytes that read as the same list, and drawing any part of it stays
// inside the list's items, clips, faces and texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <cairo.h>

#include "platform/web/DrawingList.h"
#include "platform/web/PageWire.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
constexpr std::size_t kAllowance = 4u << 20;

std::string encoded(const platform::DrawingList& list) {
  platform::WireWriter out;
  list.encode(out);
  return out.frame().substr(4);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  auto* bytes = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(bytes, data, size);
  platform::DrawingList list;
  platform::WireReader in(std::string_view(bytes, size), kAllowance);
  if (!list.decode(in)) {
    check(list.itemCount() == 0);
    std::free(bytes);
    return 0;
  }
  check(in.held() <= kAllowance);
  const std::string once = encoded(list);
  platform::DrawingList again;
  platform::WireReader second(once, kAllowance);
  check(again.decode(second));
  check(encoded(again) == once);
  // A small window onto the page, at a place the input chooses.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  cairo_t* cr = cairo_create(surface);
  const double top = size > 1 ? (data[0] | data[1] << 8) : 0;
  list.draw(cr, platform::Rect(0, top, 32, 32), [](const std::string&) { return nullptr; });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  std::free(bytes);
  return 0;
}
