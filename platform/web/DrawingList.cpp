/*
 * Records a page's drawing as a flat list of items and replays it with Cairo and Pango. Items
 * refer by index to shared tables: faces, radii and clips (radii and clips counted from 1, with 0
 * meaning none), picture addresses, and one byte string that holds every text. Recording merges an
 * item into the one before where the two continue each other, and it sets a truncated flag once
 * any cap is reached. encode writes the tables before the items, so decode can check every index
 * against what it has already read. Drawing asks a lazily built index for the items under the
 * area, installs each item's clip chain from the outermost inward, and draws the item.
 */
#include "platform/web/DrawingList.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>

#include "platform/web/PageWire.h"

namespace platform {

namespace {

// Where a later text must start to go on from the last one.
constexpr double kSameSpot = 1.0 / 64;
// Boxes far larger than what is drawn are cut to it with this margin, so that no edge, corner or
// shadow of a cut box shows: Cairo's coordinates reach only some millions of device pixels.
constexpr double kCutMargin = 2048;

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

Rect unite(const Rect& a, const Rect& b) {
  // A default Rect, empty at the origin, counts as nothing, so uniting into it gives `b`. For
  // example, {10,0,5,10} united with {20,0,5,10} gives {10,0,15,10}.
  if (a.isEmpty() && a.origin == Point{}) return b;
  const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

// A box cut to the drawn area with a margin; empty when it lies wholly outside.
Rect bounded(const Rect& box, const Rect& area) {
  // For the area {0,0,400,800}, the reach is {-2048,-2048,4496,4896}. A box from y=-50000 with
  // height 100000 is cut to start at y=-2048 with height 4896.
  const Rect reach(area.x() - kCutMargin, area.y() - kCutMargin, area.width() + 2 * kCutMargin,
                   area.height() + 2 * kCutMargin);
  return box.intersection(reach);
}

bool isCut(const Rect& box, const Rect& cut) {
  // Any cut shortens the width or the height, so comparing sizes is enough to tell whether the box
  // was cut.
  return cut.width() != box.width() || cut.height() != box.height();
}

// A box with rounded corners as a path.
void roundedBox(cairo_t* cr, const Rect& box, const DrawingList::Radii& r) {
  const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
  // One corner: its arc, or the corner point itself when it is square.
  auto corner = [&](double px, double py, double rx, double ry, double from) {
    // A square corner becomes a straight line to its point. As the first corner after a new
    // sub-path, this line only sets the start point.
    if (rx <= 0 || ry <= 0) {
      cairo_line_to(cr, px, py);
      return;
    }
    // The arc's centre sits inside the box by the radii. For the top-right corner of {0,0,100,50}
    // with rx 10 and ry 8, the centre is (90,8).
    const double cx = px + (px > x ? -rx : rx), cy = py + (py > y ? -ry : ry);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // A unit arc is scaled into an ellipse. Restoring right after the arc keeps the scale off
    // everything else, while the path already added stays in place.
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
    cairo_restore(cr);
  };
  // A separate sub-path keeps this shape from joining a path already built. A ring relies on this
  // for its outer and inner shapes.
  cairo_new_sub_path(cr);
  // The corners go clockwise from the top right, and each sweeps a quarter turn from `from`.
  corner(x + w, y, r[2], r[3], -M_PI / 2);
  corner(x + w, y + h, r[4], r[5], 0);
  corner(x, y + h, r[6], r[7], M_PI / 2);
  corner(x, y, r[0], r[1], M_PI);
  cairo_close_path(cr);
}

// A picture's pixels as a Cairo surface; the picture must outlive it.
cairo_surface_t* surfaceOf(const Image& image) {
  const auto& px = image.pixels();
  // Cairo borrows the picture's bytes without copying them. The caller destroys the surface before
  // the picture can go.
  return cairo_image_surface_create_for_data(const_cast<unsigned char*>(px.data.data()),
                                             CAIRO_FORMAT_ARGB32, px.width, px.height, px.stride);
}

// Paints the picture scaled to `place`, repeated as asked, inside the current clip and `area`.
void paintPicture(cairo_t* cr, const Image& image, const Rect& place, DrawingList::Repeat repeat,
                  const Rect& area) {
  using Repeat = DrawingList::Repeat;
  const double ox = place.x(), oy = place.y(), w = place.width(), h = place.height();
  // An empty place or an image with no pixels draws nothing.
  if (w <= 0 || h <= 0 || image.pixels().isEmpty()) return;
  double x = area.x(), y = area.y(), aw = area.width(), ah = area.height();
  // The band the picture covers depends on the repeat. None covers only its place. X covers a row
  // of the place's height across the whole area. Y covers a column of the place's width down the
  // area. Both covers the whole area.
  if (repeat == Repeat::None) {
    x = ox, y = oy, aw = w, ah = h;
  } else if (repeat == Repeat::X) {
    y = oy, ah = h;
  } else if (repeat == Repeat::Y) {
    x = ox, aw = w;
  }
  // Within the area: the picture's own box may be far larger than what is drawn.
  const double left = std::max(x, area.minX()), top = std::max(y, area.minY());
  const double right = std::min(x + aw, area.maxX()), bottom = std::min(y + ah, area.maxY());
  // Drawing stops when the band lies wholly outside the area.
  if (right <= left || bottom <= top) return;
  cairo_surface_t* surface = surfaceOf(image);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  // The matrix maps page points to image pixels by first moving `place`'s origin to 0, then
  // scaling. For example, a 100-pixel-wide image placed 50 points wide at x=20 maps page x=45 to
  // (45-20)*2 = 50, the image's middle column.
  cairo_matrix_init_scale(&m, image.pixels().width / w, image.pixels().height / h);
  cairo_matrix_translate(&m, -ox, -oy);
  cairo_pattern_set_matrix(pattern, &m);
  // Repeating patterns tile beyond the place. A non-repeating one paints nothing outside it.
  cairo_pattern_set_extend(pattern,
                           repeat == Repeat::None ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
  // save and restore keep the caller's source and path as they were.
  cairo_save(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

}  // namespace

PangoContext* pageTextContext() {
  // The context is built once, on the first call, and shared by every later call.
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Unhinted, unrounded: a text measures as it draws, at any scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(c, FALSE);
    pango_context_set_language(c, pango_language_from_string("zh-cn"));
    return c;
  }();
  return context;
}

PangoFontDescription* describeFace(const DrawingList::Face& face) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, face.family.c_str());
  // Sizes are held to at least 1 and given in Pango units, and weights are held to the 100–900
  // range.
  pango_font_description_set_absolute_size(d, std::max(1.0, face.size) * PANGO_SCALE);
  pango_font_description_set_weight(d, static_cast<PangoWeight>(std::clamp(face.weight, 100, 900)));
  pango_font_description_set_style(d, face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// --- Recording.

bool DrawingList::room(std::size_t items, std::size_t textBytes) {
  // The text test subtracts rather than adds, so it cannot overflow, since `texts_` never grows
  // past the cap. Only one more segment is checked, which is the most one call adds.
  if (items_.size() + items <= kMaxItems && textBytes <= kMaxTextBytes - texts_.size() &&
      segments_.size() < kMaxTextSegments)
    return true;
  // The flag stays set, and the caller drops the item it asked room for.
  truncated_ = true;
  return false;
}

std::uint32_t DrawingList::addFace(const Face& face) {
  // A linear search makes equal faces share one index.
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i].family == face.family && faces_[i].size == face.size &&
        faces_[i].weight == face.weight && faces_[i].italic == face.italic)
      return static_cast<std::uint32_t>(i);
  if (faces_.size() >= kMaxFaces) {
    truncated_ = true;
    // Past the cap, the face gets index 0, which is the first face recorded.
    return 0;
  }
  faces_.push_back(face);
  return static_cast<std::uint32_t>(faces_.size() - 1);
}

std::uint32_t DrawingList::addRadii(const Radii* radii) {
  // A null pointer or radii that are all zero or below store nothing and mean a square shape.
  if (!radii || std::all_of(radii->begin(), radii->end(), [](double v) { return v <= 0; }))
    return 0;
  radii_.push_back(*radii);
  // The index is counted from 1, matching the `radii_[r - 1]` lookups.
  return static_cast<std::uint32_t>(radii_.size());
}

std::uint32_t DrawingList::addClip(std::uint32_t parent, const Rect& box, const Radii* radii) {
  if (clips_.size() >= kMaxClips) {
    truncated_ = true;
    // Past the cap, the parent comes back, so items recorded in the lost clip clip to the
    // enclosing one instead.
    return parent;
  }
  Clip clip;
  clip.parent = parent;
  clip.box = box;
  clip.radii = addRadii(radii);
  // The reach narrows through each parent. For a box {0,0,100,100} inside a parent whose reach is
  // {50,0,100,100}, the reach is {50,0,50,100}.
  clip.reach = parent ? box.intersection(clips_[parent - 1].reach) : box;
  clips_.push_back(clip);
  return static_cast<std::uint32_t>(clips_.size());
}

DrawingList::Item* DrawingList::mergeable(Kind kind, std::uint32_t clip, const Color& color) {
  // The last item, or the one before it when the last is of the kind that goes with it (a word
  // and its underline, word after word): their order matters only where they meet.
  const Kind other = kind == Kind::Text ? Kind::Box : Kind::Text;
  // The search looks one item back, then two. For example, after a text and its underline box, a
  // new text with the same clip and colour finds that text two back. A different clip or colour at
  // either step, or a third kind in between, ends the search.
  for (std::size_t back = 1; back <= std::min<std::size_t>(2, items_.size()); ++back) {
    Item& item = items_[items_.size() - back];
    if (item.clip != clip || !(item.color == color)) return nullptr;
    if (item.kind == kind) return &item;
    if (item.kind != other) return nullptr;
  }
  return nullptr;
}

void DrawingList::fill(Kind kind, std::uint32_t clip, const Rect& box, const Color& color,
                       const Radii* radii, const Rect& inner, const Radii* innerRadii) {
  // Room is asked before merging, so a full list drops even a box that would only widen the last
  // one.
  if (box.isEmpty() || color.isClear() || !room(1)) return;
  // A box that goes on from the last one along its line (an underline word by word) widens it.
  if (kind == Kind::Box) {
    Item* last = mergeable(Kind::Box, clip, color);
    // A box on the same line and of the same height that starts within 1 point of the last one's
    // end joins it. For example, a last box spanning x 10–50 and a new one at x 50.5 with width 20
    // give one box of width 60.5.
    if (last && last->box.y() == box.y() && last->box.height() == box.height() &&
        box.minX() >= last->box.minX() && box.minX() <= last->box.maxX() + 1) {
      last->box.size.width = std::max(last->box.maxX(), box.maxX()) - last->box.x();
      return;
    }
  }
  Item item;
  item.kind = kind;
  item.clip = clip;
  item.color = color;
  item.box = box;
  item.inner = inner;
  // Radii are stored only for the kinds that draw them.
  if (kind == Kind::RoundedBox || kind == Kind::Ring) item.a = addRadii(radii);
  if (kind == Kind::Ring) item.b = addRadii(innerRadii);
  items_.push_back(item);
}

void DrawingList::text(std::uint32_t clip, std::uint32_t face, const Color& color, const Rect& line,
                       double x, double y, double width, std::string_view text) {
  if (text.empty() || color.isClear() || !room(1, text.size())) return;
  if (Item* last = mergeable(Kind::Text, clip, color); last && last->face == face &&
                                                       last->box.y() == line.y() &&
                                                       last->box.height() == line.height()) {
    // This is the merged text's last segment. Only text() adds segments, and at most a box lies
    // between, so each text's segments stay in one run.
    Segment& segment = segments_.back();
    // A text that starts within 1/64 point of where the last segment ended, on the same baseline
    // spot, lengthens that segment. Otherwise it opens the text's next segment.
    if (std::fabs(x - segment.end) < kSameSpot && std::fabs(y - segment.y) < kSameSpot) {
      segment.length += static_cast<std::uint32_t>(text.size());
      segment.end = x + width;
    } else {
      segments_.push_back({static_cast<std::uint32_t>(texts_.size()),
                           static_cast<std::uint32_t>(text.size()), x, y, x + width});
      ++last->b;
    }
    texts_.append(text);
    // The item's box grows to cover every line it now holds.
    last->box = unite(last->box, line);
    return;
  }
  Item item;
  item.kind = Kind::Text;
  item.clip = clip;
  item.face = face;
  item.color = color;
  item.box = line;
  // `a` is the index of the first segment and `b` the count of segments.
  item.a = static_cast<std::uint32_t>(segments_.size());
  item.b = 1;
  segments_.push_back({static_cast<std::uint32_t>(texts_.size()),
                       static_cast<std::uint32_t>(text.size()), x, y, x + width});
  texts_.append(text);
  items_.push_back(item);
}

void DrawingList::picture(std::uint32_t clip, const std::string& url, const Rect& place,
                          Repeat repeat, const Rect& area) {
  if (place.isEmpty() || area.isEmpty() || !room(1)) return;
  // Equal addresses share one entry, found by a linear search.
  auto at = std::find(urls_.begin(), urls_.end(), url);
  if (at == urls_.end()) at = urls_.insert(urls_.end(), url);
  Item item;
  item.kind = Kind::Picture;
  item.repeat = repeat;
  item.clip = clip;
  item.a = static_cast<std::uint32_t>(at - urls_.begin());
  item.box = place;
  item.inner = area;
  items_.push_back(item);
}

// --- The wire.

void DrawingList::encode(WireWriter& out) const {
  // The tables go first, so each index an item holds can be checked against them while reading.
  out.boolean(truncated_);
  out.u32(static_cast<std::uint32_t>(faces_.size()));
  for (const auto& f : faces_) {
    out.text(f.family);
    out.f64(f.size);
    out.u32(static_cast<std::uint32_t>(f.weight));
    out.boolean(f.italic);
  }
  out.u32(static_cast<std::uint32_t>(radii_.size()));
  for (const auto& r : radii_)
    for (double v : r) out.f64(v);
  out.u32(static_cast<std::uint32_t>(clips_.size()));
  for (const auto& c : clips_) {
    out.u32(c.parent);
    out.u32(c.radii);
    out.rect(c.box);
  }
  out.u32(static_cast<std::uint32_t>(urls_.size()));
  for (const auto& u : urls_) out.text(u);
  out.text(texts_);
  // A text's segments follow one another in the texts, and the texts' segments one another:
  // their lengths and counts say where each starts. A segment's place is from its text's box.
  out.u32(static_cast<std::uint32_t>(segments_.size()));
  out.u32(static_cast<std::uint32_t>(items_.size()));
  for (const auto& i : items_) {
    out.u8(static_cast<std::uint8_t>(i.kind));
    out.u32(i.clip);
    out.color(i.color);
    out.box(i.box);
    // What each kind needs beside.
    if (i.kind == Kind::Text) {
      out.u32(i.face);
      out.u32(i.b);
      for (std::uint32_t s = i.a; s < i.a + i.b; ++s) {
        out.u32(segments_[s].length);
        // Segment positions are sent as float offsets from the item's box, which keeps them
        // precise even far down a long page.
        out.f32(static_cast<float>(segments_[s].x - i.box.x()));
        out.f32(static_cast<float>(segments_[s].y - i.box.y()));
      }
    }
    if (i.kind == Kind::Ring || i.kind == Kind::RoundedBox || i.kind == Kind::Picture) {
      // These are sent raw: radii indices counted from 1, or an address index with `b` left at 0.
      out.u32(i.a);
      out.u32(i.b);
    }
    if (i.kind == Kind::Ring || i.kind == Kind::Picture) out.box(i.inner);
    if (i.kind == Kind::Picture) out.u8(static_cast<std::uint8_t>(i.repeat));
  }
}

bool DrawingList::decode(WireReader& in) {
  *this = DrawingList();
  // A failure also marks the reader as failed, so the caller's own checks see it.
  auto fail = [&] {
    *this = DrawingList();
    in.fail();
    return false;
  };
  truncated_ = in.boolean();
  const std::uint32_t faces = in.count(17, sizeof(Face), kMaxFaces);
  faces_.reserve(faces);
  // The loops also stop once the reader fails, and the final check turns that into a failure.
  for (std::uint32_t i = 0; i < faces && in.ok(); ++i) {
    Face f;
    f.family = in.text();
    f.size = in.f64();
    // Weights above 1000 are read as 1000.
    f.weight = static_cast<int>(std::min<std::uint32_t>(in.u32(), 1000));
    f.italic = in.boolean();
    // Written this way, a NaN size fails too, as does any size past the cap.
    if (!(f.size <= kMaxFaceSize)) return fail();
    faces_.push_back(std::move(f));
  }
  const std::uint32_t radii = in.count(64, sizeof(Radii), kMaxRadii);
  radii_.reserve(radii);
  for (std::uint32_t i = 0; i < radii && in.ok(); ++i) {
    Radii r;
    // Negative and NaN radii both become 0, because std::max(0.0, NaN) yields 0.0.
    for (double& v : r) v = std::max(0.0, in.f64());
    radii_.push_back(r);
  }
  const std::uint32_t clips = in.count(40, sizeof(Clip), kMaxClips);
  clips_.reserve(clips);
  for (std::uint32_t i = 0; i < clips && in.ok(); ++i) {
    Clip c;
    c.parent = in.u32();
    c.radii = in.u32();
    c.box = in.rect();
    // A clip lies inside one made before it: no chain goes round.
    if (c.parent > i || c.radii > radii_.size()) return fail();
    // The reach is rebuilt here rather than sent.
    c.reach = c.parent ? c.box.intersection(clips_[c.parent - 1].reach) : c.box;
    clips_.push_back(c);
  }
  const std::uint32_t urls = in.count(4, sizeof(std::string), kMaxPictureAddresses);
  urls_.reserve(urls);
  for (std::uint32_t i = 0; i < urls && in.ok(); ++i) urls_.push_back(in.text());
  texts_ = in.text();
  if (texts_.size() > kMaxTextBytes) return fail();
  const std::uint32_t segments = in.count(12, sizeof(Segment), kMaxTextSegments);
  segments_.reserve(segments);
  const std::uint32_t items = in.count(33, sizeof(Item), kMaxItems);
  items_.reserve(items);
  // `start` is the running byte offset into `texts_`, since segments follow one another in item
  // order.
  std::uint32_t start = 0;
  for (std::uint32_t n = 0; n < items && in.ok(); ++n) {
    Item i;
    const std::uint8_t kind = in.u8();
    if (kind > static_cast<std::uint8_t>(Kind::Picture)) return fail();
    i.kind = static_cast<Kind>(kind);
    i.clip = in.u32();
    i.color = in.color();
    i.box = in.box();
    if (i.kind == Kind::Text) {
      i.face = in.u32();
      i.a = static_cast<std::uint32_t>(segments_.size());
      i.b = in.u32();
      // `segments_` never exceeds the declared count, so `segments - i.a` cannot wrap, and it
      // bounds how many segments this item may claim.
      if (i.face >= faces_.size() || i.b > segments - i.a) return fail();
      for (std::uint32_t k = 0; k < i.b && in.ok(); ++k) {
        Segment s;
        s.start = start;
        s.length = in.u32();
        s.x = i.box.x() + in.f32();
        s.y = i.box.y() + in.f32();
        // `start` never passes the text size, so this keeps each segment inside `texts_`.
        if (s.length > texts_.size() - s.start) return fail();
        start += s.length;
        segments_.push_back(s);
      }
    }
    if (i.kind == Kind::Ring || i.kind == Kind::RoundedBox || i.kind == Kind::Picture) {
      i.a = in.u32();
      i.b = in.u32();
    }
    if (i.kind == Kind::Ring || i.kind == Kind::Picture) i.inner = in.box();
    if (i.kind == Kind::Picture) {
      const std::uint8_t repeat = in.u8();
      if (repeat > static_cast<std::uint8_t>(Repeat::Y)) return fail();
      i.repeat = static_cast<Repeat>(repeat);
    }
    // A clip index counted from 1 may equal the number of clips, and 0 means none.
    bool fits = i.clip <= clips_.size();
    if (i.kind == Kind::Picture) fits = fits && i.a < urls_.size();
    // A ring's inside lies in its box; a list's marker is the size of a letter: nothing a
    // layout makes is drawn at sizes that would hold the app drawing it.
    if (i.kind == Kind::Ring && !i.inner.isEmpty())
      fits = fits && i.inner.minX() >= i.box.minX() - 1 && i.inner.minY() >= i.box.minY() - 1 &&
             i.inner.maxX() <= i.box.maxX() + 1 && i.inner.maxY() <= i.box.maxY() + 1;
    if (i.kind == Kind::Disc || i.kind == Kind::Circle)
      fits = fits && i.box.width() <= kMaxMarkerSize && i.box.height() <= kMaxMarkerSize;
    if (i.kind == Kind::RoundedBox || i.kind == Kind::Ring)
      fits = fits && i.a <= radii_.size() && i.b <= radii_.size();
    if (!fits) return fail();
    items_.push_back(i);
  }
  // Any read error, including one inside the last loop, empties the list.
  if (!in.ok()) return fail();
  return true;
}

// --- Finding what lies where.

Rect DrawingList::boundsOf(const Item& item) const {
  Rect r = item.box;
  // The circle grows 1 point on each side, which covers the half of its 1-point stroke that lies
  // outside the box.
  if (item.kind == Kind::Circle) r = r.inset({-1, -1, -1, -1});
  if (item.kind == Kind::Picture)
    r = item.repeat == Repeat::None ? item.box.intersection(item.inner) : item.inner;
  // The bounds are cut to the clips, so an item whose clips miss the area is never visited.
  if (item.clip) r = r.intersection(clips_[item.clip - 1].reach);
  return r;
}

void DrawingList::buildIndex() const {
  // The flag is set first, so later queries reuse this index.
  indexed_ = true;
  byTop_.clear();
  std::vector<Rect> bounds(items_.size());
  for (std::uint32_t i = 0; i < items_.size(); ++i) {
    bounds[i] = boundsOf(items_[i]);
    if (!bounds[i].isEmpty()) byTop_.push_back(i);
  }
  std::sort(byTop_.begin(), byTop_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return bounds[a].minY() < bounds[b].minY(); });
  // The leaf count is the next power of two at or above the count of indexed items. For example, 5
  // items give 8 leaves.
  leaves_ = 1;
  while (leaves_ < byTop_.size()) leaves_ *= 2;
  tops_.assign(byTop_.size(), 0);
  // Padding leaves hold -HUGE_VAL, so they never pass the `reach_ > area.minY()` test.
  reach_.assign(2 * leaves_, -HUGE_VAL);
  for (std::size_t k = 0; k < byTop_.size(); ++k) {
    tops_[k] = bounds[byTop_[k]].minY();
    reach_[leaves_ + k] = bounds[byTop_[k]].maxY();
  }
  // Each inner node holds the lowest bottom that any item beneath it reaches. Node 1 is the root.
  for (std::size_t n = leaves_ - 1; n >= 1; --n)
    reach_[n] = std::max(reach_[2 * n], reach_[2 * n + 1]);
}

std::vector<std::uint32_t> DrawingList::itemsIn(const Rect& area) const {
  if (!indexed_) buildIndex();
  std::vector<std::uint32_t> found;
  if (byTop_.empty() || area.isEmpty()) return found;
  // Only items that start above the area's bottom, and of those the ones that reach below its
  // top: the tree leads to them without looking at the rest.
  const std::size_t end = static_cast<std::size_t>(
      std::lower_bound(tops_.begin(), tops_.end(), area.maxY()) - tops_.begin());
  struct Node {
    std::size_t node, first, span;
  };
  std::vector<Node> stack{{1, 0, leaves_}};
  while (!stack.empty()) {
    const Node n = stack.back();
    stack.pop_back();
    // A range is skipped when every item in it starts too low or none of its items reaches below
    // the area's top.
    if (n.first >= end || reach_[n.node] <= area.minY()) continue;
    if (n.span == 1) {
      const std::uint32_t index = byTop_[n.first];
      const Rect b = boundsOf(items_[index]);
      // The vertical test was already met on the way down, so only the horizontal overlap is left
      // to check.
      if (b.maxX() > area.minX() && b.minX() < area.maxX()) found.push_back(index);
      continue;
    }
    // The right half is pushed before the left, so the left is visited first.
    stack.push_back({2 * n.node + 1, n.first + n.span / 2, n.span / 2});
    stack.push_back({2 * n.node, n.first, n.span / 2});
  }
  // Sorting by index restores the drawing order that sorting by top lost.
  std::sort(found.begin(), found.end());
  return found;
}

// --- Drawing.

void DrawingList::draw(cairo_t* cr, const Rect& area, const PictureSource& pictures) const {
  // Font descriptions are made only for faces this call uses, and freed at its end.
  std::vector<PangoFontDescription*> faces(faces_.size(), nullptr);
  for (std::uint32_t index : itemsIn(area)) {
    const Item& item = items_[index];
    cairo_save(cr);
    // The clips from the outermost in.
    std::vector<const Clip*> chain;
    // The walk goes from the item's clip out to the outermost one, and the reversed loop below
    // applies them outermost first.
    for (std::uint32_t c = item.clip; c; c = clips_[c - 1].parent) chain.push_back(&clips_[c - 1]);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Clip& clip = **it;
      // A clip cut to the area loses its rounded corners, which lie in the margin beyond what is
      // drawn.
      const Rect cut = bounded(clip.box, area);
      if (isCut(clip.box, cut) || !clip.radii)
        cairo_rectangle(cr, cut.x(), cut.y(), cut.width(), cut.height());
      else
        roundedBox(cr, cut, radii_[clip.radii - 1]);
      // Each cairo_clip narrows the clip already set, so the item ends up inside every clip in its
      // chain.
      cairo_clip(cr);
    }
    drawItem(cr, item, area, pictures, faces);
    cairo_restore(cr);
  }
  for (auto* d : faces)
    if (d) pango_font_description_free(d);
}

void DrawingList::drawItem(cairo_t* cr, const Item& item, const Rect& area,
                           const PictureSource& pictures,
                           std::vector<PangoFontDescription*>& faces) const {
  // Radii index 0 means all corners square.
  static const Radii kSquare{};
  auto radiiOf = [&](std::uint32_t r) -> const Radii& { return r ? radii_[r - 1] : kSquare; };
  const Rect cut = bounded(item.box, area);
  switch (item.kind) {
    case Kind::Box:
    case Kind::RoundedBox:
      if (cut.isEmpty()) return;
      setColor(cr, item.color);
      // A cut rounded box is drawn square, because its corners lie outside the drawn area.
      if (item.kind == Kind::Box || isCut(item.box, cut))
        cairo_rectangle(cr, cut.x(), cut.y(), cut.width(), cut.height());
      else
        roundedBox(cr, cut, radiiOf(item.a));
      cairo_fill(cr);
      return;
    case Kind::Ring: {
      if (cut.isEmpty()) return;
      setColor(cr, item.color);
      if (isCut(item.box, cut)) {
        // Far larger than the screen: each side on its own, cut to what is drawn.
        const Rect& o = item.box;
        const Rect& i = item.inner;
        // The sides are top, bottom, left and right. A single fill paints their overlapping
        // corners once, even in a translucent colour.
        for (const Rect& side : {Rect(o.x(), o.y(), o.width(), i.y() - o.y()),
                                 Rect(o.x(), i.maxY(), o.width(), o.maxY() - i.maxY()),
                                 Rect(o.x(), o.y(), i.x() - o.x(), o.height()),
                                 Rect(i.maxX(), o.y(), o.maxX() - i.maxX(), o.height())}) {
          const Rect part = bounded(side, area);
          if (!part.isEmpty()) cairo_rectangle(cr, part.x(), part.y(), part.width(), part.height());
        }
        cairo_fill(cr);
        return;
      }
      roundedBox(cr, item.box, radiiOf(item.a));
      if (!item.inner.isEmpty()) roundedBox(cr, item.inner, radiiOf(item.b));
      // Under the even-odd rule, the inner shape cuts the hole, and restoring in draw() puts the
      // rule back.
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
      return;
    }
    case Kind::Disc:
    case Kind::Circle: {
      const Rect& p = item.box;
      setColor(cr, item.color);
      // The radius is half the width, so the box's height is not used.
      cairo_arc(cr, p.midX(), p.midY(), p.width() / 2, 0, 2 * M_PI);
      if (item.kind == Kind::Circle) {
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
      return;
    }
    case Kind::Text: {
      // The description is made on the face's first use within this drawing.
      PangoFontDescription*& face = faces[item.face];
      if (!face) face = describeFace(faces_[item.face]);
      setColor(cr, item.color);
      for (std::uint32_t s = item.a; s < item.a + item.b; ++s) {
        const Segment& segment = segments_[s];
        // A new layout is made for each segment and released once it is shown.
        PangoLayout* layout = pango_layout_new(pageTextContext());
        pango_layout_set_font_description(layout, face);
        pango_layout_set_text(layout, texts_.data() + segment.start,
                              static_cast<int>(segment.length));
        // The layout's top left goes at the segment's point.
        cairo_move_to(cr, segment.x, segment.y);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
      }
      return;
    }
    case Kind::Picture: {
      // Without a source, pictures are skipped.
      if (!pictures) return;
      const Rect within = bounded(item.inner, area);
      if (within.isEmpty()) return;
      // Pictures whose image the source cannot give are skipped.
      if (auto image = pictures(urls_[item.a]))
        paintPicture(cr, *image, item.box, item.repeat, within);
      return;
    }
  }
}

}  // namespace platform
