#include "platform/web/PageContainer.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>
#include <unicode/unistr.h>

#include "platform/web/PageAddress.h"
#include "platform/web/PageResources.h"

namespace platform {

namespace {

constexpr const char* kSans = "Noto Sans CJK SC";
constexpr const char* kSerif = "Noto Serif CJK SC";
constexpr const char* kMono = "Noto Sans Mono CJK SC";

cairo_t* cairoOf(litehtml::uint_ptr hdc) { return reinterpret_cast<cairo_t*>(hdc); }

void setColor(cairo_t* cr, const litehtml::web_color& c) {
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// The first family of a CSS font-family list this machine draws with.
const char* familyFor(const std::string& faces) {
  std::string lower;
  for (char c : faces) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t at = 0; at <= lower.size();) {
    auto comma = lower.find(',', at);
    std::string face =
        lower.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    face.erase(std::remove_if(face.begin(), face.end(),
                              [](char c) { return c == '"' || c == '\'' || c == ' '; }),
               face.end());
    if (face == "monospace" || face == "courier" || face == "couriernew") return kMono;
    if (face == "serif" || face == "simsun" || face == "宋体" || face == "timesnewroman")
      return kSerif;
    if (face == "sans-serif" || face == "arial" || face == "helvetica" || face == "微软雅黑" ||
        face == "microsoftyahei")
      return kSans;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return kSans;
}

// A box with rounded corners as a path.
void roundedBox(cairo_t* cr, const litehtml::position& box, const litehtml::border_radiuses& r) {
  const double x = box.x, y = box.y, w = box.width, h = box.height;
  // One corner: its arc, or the corner point itself when it is square.
  auto corner = [&](double px, double py, double rx, double ry, double from) {
    if (rx <= 0 || ry <= 0) {
      cairo_line_to(cr, px, py);
      return;
    }
    const double cx = px + (px > x ? -rx : rx), cy = py + (py > y ? -ry : ry);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(x + w, y, r.top_right_x, r.top_right_y, -M_PI / 2);
  corner(x + w, y + h, r.bottom_right_x, r.bottom_right_y, 0);
  corner(x, y + h, r.bottom_left_x, r.bottom_left_y, M_PI / 2);
  corner(x, y, r.top_left_x, r.top_left_y, M_PI);
  cairo_close_path(cr);
}

bool isBorderDrawn(const litehtml::border& b) {
  return b.width > 0 && b.style != litehtml::border_style_none &&
         b.style != litehtml::border_style_hidden && b.color.alpha > 0;
}

// A picture's pixels as a Cairo surface; the picture must outlive it.
cairo_surface_t* surfaceOf(const Image& image) {
  const auto& px = image.pixels();
  return cairo_image_surface_create_for_data(const_cast<unsigned char*>(px.data.data()),
                                             CAIRO_FORMAT_ARGB32, px.width, px.height, px.stride);
}

// Paints the picture scaled to `size` with its top left at `origin`, repeated as asked, inside
// the current clip and `area`.
void paintPicture(cairo_t* cr, const Image& image, double ox, double oy, double w, double h,
                  litehtml::background_repeat repeat, const litehtml::position& area) {
  if (w <= 0 || h <= 0) return;
  cairo_surface_t* surface = surfaceOf(image);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, image.pixels().width / w, image.pixels().height / h);
  cairo_matrix_translate(&m, -ox, -oy);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_extend(pattern, repeat == litehtml::background_repeat_no_repeat
                                        ? CAIRO_EXTEND_NONE
                                        : CAIRO_EXTEND_REPEAT);
  cairo_save(cr);
  double x = area.x, y = area.y, aw = area.width, ah = area.height;
  if (repeat == litehtml::background_repeat_no_repeat) {
    x = ox, y = oy, aw = w, ah = h;
  } else if (repeat == litehtml::background_repeat_repeat_x) {
    y = oy, ah = h;
  } else if (repeat == litehtml::background_repeat_repeat_y) {
    x = ox, aw = w;
  }
  // Within the area: the picture's own box may be far larger than what is drawn.
  const double left = std::max(x, double(area.x)), top = std::max(y, double(area.y));
  const double right = std::min(x + aw, double(area.right()));
  const double bottom = std::min(y + ah, double(area.bottom()));
  if (right <= left || bottom <= top) {
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(surface);
    return;
  }
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

}  // namespace

PageContainer::PageContainer(std::string pageURL, PageResources& resources, Hooks hooks)
    : pageURL_(std::move(pageURL)),
      baseURL_(pageURL_),
      resources_(resources),
      hooks_(std::move(hooks)) {
  context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  // Unhinted, unrounded: a text measures as it draws, at any scale.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context_, FALSE);
  pango_context_set_language(context_, pango_language_from_string("zh-cn"));
}

PageContainer::~PageContainer() { g_object_unref(context_); }

void PageContainer::setViewport(int width, int height) {
  width_ = width;
  height_ = height;
}

std::string PageContainer::resolve(const char* src, const char* baseurl) const {
  std::string base = baseurl && *baseurl ? resolveURL(baseURL_, baseurl) : baseURL_;
  return resolveURL(base, src ? src : "");
}

litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t* faceName, int size,
                                              int weight, litehtml::font_style italic,
                                              unsigned int decoration, litehtml::font_metrics* fm) {
  auto* face = new Face;
  face->description = pango_font_description_new();
  pango_font_description_set_family(face->description, familyFor(faceName ? faceName : ""));
  pango_font_description_set_absolute_size(face->description, std::max(1, size) * PANGO_SCALE);
  pango_font_description_set_weight(face->description,
                                    static_cast<PangoWeight>(std::clamp(weight, 100, 900)));
  pango_font_description_set_style(face->description, italic == litehtml::fontStyleItalic
                                                          ? PANGO_STYLE_ITALIC
                                                          : PANGO_STYLE_NORMAL);
  face->decoration = decoration;
  PangoFontMetrics* metrics = pango_context_get_metrics(context_, face->description, nullptr);
  face->metrics.ascent =
      static_cast<int>(std::lround(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
  face->metrics.descent =
      static_cast<int>(std::lround(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
  face->metrics.height = face->metrics.ascent + face->metrics.descent;
  pango_font_metrics_unref(metrics);
  PangoLayout* x = layoutFor("x", *face);
  PangoRectangle ink;
  pango_layout_get_pixel_extents(x, &ink, nullptr);
  g_object_unref(x);
  face->metrics.x_height = ink.height > 0 ? ink.height : face->metrics.ascent / 2;
  face->metrics.draw_spaces = decoration != litehtml::font_decoration_none;
  if (fm) *fm = face->metrics;
  return reinterpret_cast<litehtml::uint_ptr>(face);
}

void PageContainer::delete_font(litehtml::uint_ptr hFont) {
  auto* face = reinterpret_cast<Face*>(hFont);
  if (!face) return;
  pango_font_description_free(face->description);
  delete face;
}

PangoLayout* PageContainer::layoutFor(const char* text, const Face& face) const {
  PangoLayout* layout = pango_layout_new(context_);
  pango_layout_set_font_description(layout, face.description);
  pango_layout_set_text(layout, text, -1);
  return layout;
}

int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  auto* face = reinterpret_cast<Face*>(hFont);
  if (!face || !text || !*text) return 0;
  auto [it, added] = face->widths.try_emplace(text, 0);
  if (!added) return it->second;
  PangoLayout* layout = layoutFor(text, *face);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  it->second = static_cast<int>(std::ceil(logical.width / double(PANGO_SCALE)));
  return it->second;
}

litehtml::position PageContainer::bounded(const litehtml::position& box) const {
  if (drawnArea_.width <= 0 || drawnArea_.height <= 0) return box;
  // Far enough out that no edge, corner or shadow of a cut box shows.
  constexpr long kMargin = 2048;
  const long left = std::max<long>(box.x, long(drawnArea_.x) - kMargin);
  const long top = std::max<long>(box.y, long(drawnArea_.y) - kMargin);
  const long right = std::min<long>(long(box.x) + box.width, long(drawnArea_.right()) + kMargin);
  const long bottom =
      std::min<long>(long(box.y) + box.height, long(drawnArea_.bottom()) + kMargin);
  if (right <= left || bottom <= top) return litehtml::position(0, 0, 0, 0);
  return litehtml::position(static_cast<int>(left), static_cast<int>(top),
                            static_cast<int>(right - left), static_cast<int>(bottom - top));
}

ImagePtr PageContainer::pictureToDraw(const std::string& url) {
  auto picture = resources_.picture(url);
  if (!picture && hooks_.wantsPicture) hooks_.wantsPicture(url);
  return picture ? *picture : nullptr;
}

void PageContainer::clipTo(cairo_t* cr, const litehtml::position& box,
                           const litehtml::border_radiuses& radius) const {
  const litehtml::position cut = bounded(box);
  if (cut.width != box.width || cut.height != box.height)
    cairo_rectangle(cr, cut.x, cut.y, cut.width, cut.height);
  else
    roundedBox(cr, cut, radius);
  cairo_clip(cr);
}

void PageContainer::beginDrawing(cairo_t* cr) const {
  cairo_save(cr);
  for (const auto& clip : clips_) clipTo(cr, clip.box, clip.radius);
}

void PageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text,
                              litehtml::uint_ptr hFont, litehtml::web_color color,
                              const litehtml::position& pos) {
  auto* face = reinterpret_cast<Face*>(hFont);
  cairo_t* cr = cairoOf(hdc);
  if (!face || !cr || !text || color.alpha == 0) return;
  beginDrawing(cr);
  PangoLayout* layout = layoutFor(text, *face);
  const double baseline = pos.bottom() - face->metrics.descent;
  setColor(cr, color);
  cairo_move_to(cr, pos.x, baseline - pango_layout_get_baseline(layout) / double(PANGO_SCALE));
  pango_cairo_show_layout(cr, layout);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double width = logical.width / double(PANGO_SCALE);
  const double line = std::max(1.0, face->metrics.height / 14.0);
  auto rule = [&](double y) {
    cairo_rectangle(cr, pos.x, y, width, line);
    cairo_fill(cr);
  };
  if (face->decoration & litehtml::font_decoration_underline) rule(baseline + line + 0.5);
  if (face->decoration & litehtml::font_decoration_linethrough)
    rule(baseline - face->metrics.x_height / 2.0);
  if (face->decoration & litehtml::font_decoration_overline) rule(pos.y);
  g_object_unref(layout);
  cairo_restore(cr);
}

int PageContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72)); }

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  cairo_t* cr = cairoOf(hdc);
  if (!cr) return;
  if (!marker.image.empty()) {
    if (auto picture = pictureToDraw(resolve(marker.image.c_str(), marker.baseurl))) {
      beginDrawing(cr);
      paintPicture(cr, *picture, marker.pos.x, marker.pos.y, marker.pos.width, marker.pos.height,
                   litehtml::background_repeat_no_repeat, marker.pos);
      cairo_restore(cr);
      return;
    }
  }
  const auto& p = marker.pos;
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      return;
    case litehtml::list_style_type_disc:
    case litehtml::list_style_type_circle:
    case litehtml::list_style_type_square: {
      beginDrawing(cr);
      setColor(cr, marker.color);
      if (marker.marker_type == litehtml::list_style_type_square) {
        cairo_rectangle(cr, p.x, p.y, p.width, p.height);
        cairo_fill(cr);
      } else {
        cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0, 0, 2 * M_PI);
        if (marker.marker_type == litehtml::list_style_type_circle) {
          cairo_set_line_width(cr, 1);
          cairo_stroke(cr);
        } else {
          cairo_fill(cr);
        }
      }
      cairo_restore(cr);
      return;
    }
    default: {
      // Numbered markers end at the item's text.
      if (marker.index <= 0 || !marker.font) return;
      std::string number = std::to_string(marker.index) + ".";
      int width = text_width(number.c_str(), marker.font);
      auto* face = reinterpret_cast<Face*>(marker.font);
      litehtml::position at(p.x + p.width - width, p.y + p.height - face->metrics.height, width,
                            face->metrics.height);
      draw_text(hdc, number.c_str(), marker.font, marker.color, at);
      return;
    }
  }
}

void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                               bool) {
  std::string url = resolve(src, baseurl);
  if (url.empty() || resources_.picture(url)) return;
  if (hooks_.wantsPicture) hooks_.wantsPicture(url);
}

void PageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                   litehtml::size& sz) {
  sz.width = sz.height = 0;
  auto size = resources_.pictureSize(resolve(src, baseurl)).value_or(Size());
  sz.width = static_cast<int>(std::lround(size.width));
  sz.height = static_cast<int>(std::lround(size.height));
}

void PageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  cairo_t* cr = cairoOf(hdc);
  if (!cr) return;
  beginDrawing(cr);
  clipTo(cr, bg.border_box, bg.border_radius);
  const litehtml::position clip = bounded(bg.clip_box);
  cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
  cairo_clip(cr);
  if (bg.color.alpha > 0) {
    setColor(cr, bg.color);
    cairo_paint(cr);
  }
  if (!bg.image.empty()) {
    if (auto picture = pictureToDraw(resolve(bg.image.c_str(), bg.baseurl.c_str()))) {
      // The position is the picture's top left on the page.
      paintPicture(cr, *picture, bg.position_x, bg.position_y, bg.image_size.width,
                   bg.image_size.height, bg.repeat, clip);
    }
  }
  cairo_restore(cr);
}

void PageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& box, bool) {
  cairo_t* cr = cairoOf(hdc);
  if (!cr) return;
  if (const auto cut = bounded(box); cut.width != box.width || cut.height != box.height) {
    // Far larger than the screen: each side on its own, cut to what is drawn.
    beginDrawing(cr);
    auto sideOf = [&](const litehtml::border& b, const litehtml::position& r) {
      if (!isBorderDrawn(b)) return;
      const auto part = bounded(r);
      if (part.width <= 0 || part.height <= 0) return;
      setColor(cr, b.color);
      cairo_rectangle(cr, part.x, part.y, part.width, part.height);
      cairo_fill(cr);
    };
    sideOf(borders.top, litehtml::position(box.x, box.y, box.width, borders.top.width));
    sideOf(borders.bottom, litehtml::position(box.x, box.bottom() - borders.bottom.width,
                                              box.width, borders.bottom.width));
    sideOf(borders.left, litehtml::position(box.x, box.y, borders.left.width, box.height));
    sideOf(borders.right, litehtml::position(box.right() - borders.right.width, box.y,
                                             borders.right.width, box.height));
    cairo_restore(cr);
    return;
  }
  auto same = [](const litehtml::web_color& a, const litehtml::web_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
  };
  beginDrawing(cr);
  const auto& r = borders.radius;
  const bool rounded =
      r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_left_x > 0 || r.bottom_right_x > 0;
  const auto& t = borders.top;
  const bool uniform = isBorderDrawn(t) && t.width == borders.left.width &&
                       t.width == borders.right.width && t.width == borders.bottom.width &&
                       same(t.color, borders.left.color) && same(t.color, borders.right.color) &&
                       same(t.color, borders.bottom.color);
  if (rounded && uniform) {
    // Between the outer rounded edge and the inner one.
    roundedBox(cr, box, r);
    litehtml::position inner(box.x + t.width, box.y + t.width, box.width - 2 * t.width,
                             box.height - 2 * t.width);
    litehtml::border_radiuses ir = r;
    for (int* v : {&ir.top_left_x, &ir.top_left_y, &ir.top_right_x, &ir.top_right_y,
                   &ir.bottom_left_x, &ir.bottom_left_y, &ir.bottom_right_x, &ir.bottom_right_y})
      *v = std::max(0, *v - t.width);
    roundedBox(cr, inner, ir);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    setColor(cr, t.color);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  auto side = [&](const litehtml::border& b, double x, double y, double w, double h) {
    if (!isBorderDrawn(b)) return;
    setColor(cr, b.color);
    if (b.style == litehtml::border_style_dashed || b.style == litehtml::border_style_dotted) {
      const bool across = w >= h;
      const double thick = across ? h : w;
      const double dash = b.style == litehtml::border_style_dotted ? thick : 3 * thick;
      const double length = across ? w : h;
      for (double at = 0; at < length; at += 2 * dash) {
        const double piece = std::min(dash, length - at);
        if (across)
          cairo_rectangle(cr, x + at, y, piece, h);
        else
          cairo_rectangle(cr, x, y + at, w, piece);
      }
    } else {
      cairo_rectangle(cr, x, y, w, h);
    }
    cairo_fill(cr);
  };
  side(borders.top, box.x, box.y, box.width, t.width);
  side(borders.bottom, box.x, box.bottom() - borders.bottom.width, box.width, borders.bottom.width);
  side(borders.left, box.x, box.y + t.width, borders.left.width,
       box.height - t.width - borders.bottom.width);
  side(borders.right, box.right() - borders.right.width, box.y + t.width, borders.right.width,
       box.height - t.width - borders.bottom.width);
  cairo_restore(cr);
}

void PageContainer::set_caption(const litehtml::tchar_t* caption) {
  title_ = caption ? caption : "";
}

void PageContainer::set_base_url(const litehtml::tchar_t* base_url) {
  if (base_url && *base_url) baseURL_ = resolveURL(pageURL_, base_url);
}

void PageContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
  if (url && *url && hooks_.anchorClicked) hooks_.anchorClicked(resolve(url, nullptr));
}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  switch (tt) {
    case litehtml::text_transform_uppercase:
      u.toUpper();
      break;
    case litehtml::text_transform_lowercase:
      u.toLower();
      break;
    case litehtml::text_transform_capitalize:
      u.toTitle(nullptr);
      break;
    case litehtml::text_transform_none:
      return;
  }
  text.clear();
  u.toUTF8String(text);
}

void PageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                               litehtml::tstring& baseurl) {
  std::string full = resolve(url.c_str(), baseurl.c_str());
  if (auto sheet = resources_.styleSheet(full)) {
    text = *sheet;
    baseurl = full;
  } else if (hooks_.wantsStyleSheet) {
    hooks_.wantsStyleSheet(full);
  }
}

void PageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius,
                             bool valid_x, bool valid_y) {
  litehtml::position box = pos;
  if (!valid_x) box.x = -1000000, box.width = 2000000;
  if (!valid_y) box.y = -1000000, box.height = 2000000;
  clips_.push_back({box, radius});
}

void PageContainer::del_clip() {
  if (!clips_.empty()) clips_.pop_back();
}

void PageContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, width_, height_);
}

void PageContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = media.device_width = width_;
  media.height = media.device_height = height_;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "zh";
  culture = "zh-CN";
}

}  // namespace platform
