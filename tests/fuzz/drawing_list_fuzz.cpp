// Reads arbitrary bytes as the drawing list of a page process's answer and draws what it read:
// the decoder stays inside the bytes and within its allowance, a list it refuses is empty, one
// it reads encodes back to bytes that read as the same list, and drawing any part of it stays
// inside the list's items, clips, faces and texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include <cairo.h>

#include "platform/web/DrawingList.h"
#include "tests/fuzz/wire_round_trip.h"

namespace {
constexpr std::size_t kAllowance = 4u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const fuzzwire::ExactCopy bytes(data, size);
  platform::DrawingList list;
  if (!fuzzwire::readsBack(list, bytes.view(), kAllowance)) {
    fuzzwire::check(list.itemCount() == 0);
    return 0;
  }
  // A small window onto the page, at a place the input chooses.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  cairo_t* cr = cairo_create(surface);
  const double top = size > 1 ? (data[0] | data[1] << 8) : 0;
  list.draw(cr, platform::Rect(0, top, 32, 32), [](const std::string&) { return nullptr; });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}
