/*
 * Turns a PageUpdate into wire bytes and back. decode reads the fields in exactly the order encode
 * writes them, so the two must change together. Each optional part goes as a presence flag and
 * then its fields; each list goes as a u32 count and then its items.
 */
#include "platform/web/PageUpdate.h"

#include "platform/web/PageWire.h"

namespace platform {

void PageUpdate::encode(WireWriter& out) const {
  out.boolean(page.has_value());
  if (page) {
    out.text(page->html);
    out.text(page->url);
  }
  out.u32(static_cast<std::uint32_t>(styleSheets.size()));
  for (const auto& sheet : styleSheets) {
    out.text(sheet.url);
    out.boolean(sheet.text.has_value());
    if (sheet.text) out.text(*sheet.text);
  }
  out.u32(static_cast<std::uint32_t>(pictures.size()));
  for (const auto& picture : pictures) {
    out.text(picture.url);
    out.f64(picture.size.width);
    out.f64(picture.size.height);
  }
  out.boolean(layout.has_value());
  if (layout) {
    out.f64(layout->width);
    out.f64(layout->height);
    out.boolean(layout->scalesToFit);
    out.f64(layout->minimumScale);
  }
}

bool PageUpdate::decode(WireReader& in) {
  *this = PageUpdate();
  if (in.boolean()) {
    Page p;
    p.html = in.text();
    p.url = in.text();
    page = std::move(p);
  }
  // 5 is the least a style sheet takes on the wire: its url's 4-byte length plus the 1-byte text
  // flag. A count that the remaining bytes cannot hold fails at once.
  styleSheets.resize(in.count(5));
  for (auto& sheet : styleSheets) {
    sheet.url = in.text();
    if (in.boolean()) sheet.text = in.text();
  }
  // 20 is a url's 4-byte length plus two 8-byte sizes.
  pictures.resize(in.count(20));
  for (auto& picture : pictures) {
    picture.url = in.text();
    picture.size.width = in.f64();
    picture.size.height = in.f64();
  }
  if (in.boolean()) {
    Layout l;
    l.width = in.f64();
    l.height = in.f64();
    l.scalesToFit = in.boolean();
    l.minimumScale = in.f64();
    layout = l;
  }
  // Bytes left over after the layout also make the decode fail.
  return in.ok() && in.atEnd();
}

}  // namespace platform
