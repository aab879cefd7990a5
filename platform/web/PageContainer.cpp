/*
 * Serves as the litehtml container for one page: it measures text with Pango, records the engine's
 * painting into a DrawingList, and resolves addresses against the page's base. It takes pictures
 * and style sheets from PageResources and asks the hooks for whatever is missing. recordInto
 * chooses the list that later draw calls write into; without one, they record nothing. Each face
 * made by create_font caches its word widths and notes which list it was added to, by a generation
 * number that recordInto bumps. set_clip and del_clip keep a stack of clip ids in that list, and
 * create_element stops the document past kMaxElements.
 */
#include "platform/web/PageContainer.h"

#include <algorithm>
#include <cmath>

#include <litehtml/html_tag.h>
#include <pango/pangocairo.h>
#include <unicode/unistr.h>

#include "platform/web/PageAddress.h"
#include "platform/web/PageResources.h"

namespace platform {

namespace {

// These are the families every face is drawn with; familyFor picks one of the three.
constexpr const char* kSans = "Noto Sans CJK SC";
constexpr const char* kSerif = "Noto Serif CJK SC";
constexpr const char* kMono = "Noto Sans Mono CJK SC";

Color colorOf(const litehtml::web_color& c) {
  // litehtml alpha runs from 0 to 255, while Color takes it as a fraction, so 128 gives about 0.5.
  return Color::rgb(c.red, c.green, c.blue, c.alpha / 255.0);
}

Rect rectOf(const litehtml::position& p) { return Rect(p.x, p.y, p.width, p.height); }

// The radii go out in the order top left, top right, bottom right, bottom left, each as x then y.
DrawingList::Radii radiiOf(const litehtml::border_radiuses& r) {
  return {double(r.top_left_x),    double(r.top_left_y),     double(r.top_right_x),
          double(r.top_right_y),   double(r.bottom_right_x), double(r.bottom_right_y),
          double(r.bottom_left_x), double(r.bottom_left_y)};
}

// Any other repeat, including repeating on both axes, tiles both ways.
DrawingList::Repeat repeatOf(litehtml::background_repeat repeat) {
  switch (repeat) {
    case litehtml::background_repeat_no_repeat:
      return DrawingList::Repeat::None;
    case litehtml::background_repeat_repeat_x:
      return DrawingList::Repeat::X;
    case litehtml::background_repeat_repeat_y:
      return DrawingList::Repeat::Y;
    default:
      return DrawingList::Repeat::Both;
  }
}

// An element past the parser's bound: it holds nothing and shows nothing.
class EndedElement final : public litehtml::html_tag {
 public:
  using html_tag::html_tag;
  // Children are refused and attributes dropped, so nothing added after the bound gets in under
  // it.
  bool appendChild(const litehtml::element::ptr&) override { return false; }
  void set_attr(const litehtml::tchar_t*, const litehtml::tchar_t*) override {}
};

// An address as @import may write it: in quotes, or bare.
std::string unquoted(const std::string& url) {
  // Surrounding whitespace goes first, then one pair of matching quotes: " 'a.css' " gives a.css,
  // while a lone quote is kept.
  std::string u = url;
  const auto b = u.find_first_not_of(" \t\r\n");
  const auto e = u.find_last_not_of(" \t\r\n");
  u = b == std::string::npos ? std::string() : u.substr(b, e - b + 1);
  if (u.size() >= 2 && (u.front() == '"' || u.front() == '\'') && u.back() == u.front())
    u = u.substr(1, u.size() - 2);
  return u;
}

// The first family of a CSS font-family list this machine draws with.
const char* familyFor(const std::string& faces) {
  std::string lower;
  for (char c : faces) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Each comma-separated name is tried in order with quotes and spaces removed, so "'Courier New',
  // serif" matches couriernew and gives the mono family; when no name is known, sans is used.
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

// Farther than any page reaches, every way.
const Rect kCanvas(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);

// A border is drawn only when it has a positive width, a visible style and some opacity.
bool isBorderDrawn(const litehtml::border& b) {
  return b.width > 0 && b.style != litehtml::border_style_none &&
         b.style != litehtml::border_style_hidden && b.color.alpha > 0;
}

}  // namespace

// The base starts as the page's own address until set_base_url replaces it.
PageContainer::PageContainer(std::string pageURL, PageResources& resources, Hooks hooks)
    : pageURL_(std::move(pageURL)),
      baseURL_(pageURL_),
      resources_(resources),
      hooks_(std::move(hooks)) {}

PageContainer::~PageContainer() = default;

void PageContainer::setViewport(int width, int height) {
  width_ = width;
  height_ = height;
}

void PageContainer::recordInto(DrawingList* list) {
  // A new list needs its faces added again and holds none of the old clip ids, so the generation
  // moves on and the clip stack empties.
  list_ = list;
  ++listGeneration_;
  clips_.clear();
}

std::string PageContainer::resolve(const char* src, const char* baseurl) const {
  // A null src reads as empty, which resolves to the base itself.
  const std::string relative = src ? src : "";
  // The page's base as it is, uncopied: it may be long, and every link is resolved against it.
  if (!baseurl || !*baseurl) return resolveURL(baseURL_, relative);
  // A base passed by the engine is itself resolved against the page's base first.
  return resolveURL(resolveURL(baseURL_, baseurl), relative);
}

litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t* faceName, int size,
                                              int weight, litehtml::font_style italic,
                                              unsigned int decoration, litehtml::font_metrics* fm) {
  // The face goes to litehtml as a raw handle and is freed only in delete_font.
  auto* face = new Face;
  face->face.family = familyFor(faceName ? faceName : "");
  // The size is held to 1 through kMaxFontSize and the weight to 100 through 900.
  face->face.size = std::clamp(size, 1, kMaxFontSize);
  face->face.weight = std::clamp(weight, 100, 900);
  face->face.italic = italic == litehtml::fontStyleItalic;
  face->description = describeFace(face->face);
  face->decoration = decoration;
  PangoFontMetrics* metrics =
      pango_context_get_metrics(pageTextContext(), face->description, nullptr);
  // Pango gives metrics in its own units; dividing by PANGO_SCALE and rounding turns them into
  // whole points.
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
  // The x-height is the inked height of an "x", or half the ascent when that comes out empty.
  face->metrics.x_height = ink.height > 0 ? ink.height : face->metrics.ascent / 2;
  // draw_spaces is set whenever the face has any decoration.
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
  PangoLayout* layout = pango_layout_new(pageTextContext());
  pango_layout_set_font_description(layout, face.description);
  pango_layout_set_text(layout, text, -1);
  return layout;
}

const PageContainer::Measured& PageContainer::measure(const char* text, Face& face) {
  // Widths are cached per face by text, so a word measured once costs only a lookup afterwards.
  if (auto known = face.words.find(std::string_view(text)); known != face.words.end())
    return known->second;
  auto it = face.words.try_emplace(text).first;
  PangoLayout* layout = layoutFor(text, face);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  it->second.exact = logical.width / double(PANGO_SCALE);
  // exact keeps the fractional width for drawing, while litehtml gets it rounded up, so 12.3
  // becomes 13.
  it->second.width = static_cast<int>(std::ceil(it->second.exact));
  it->second.baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  g_object_unref(layout);
  return it->second;
}

int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  auto* face = reinterpret_cast<Face*>(hFont);
  if (!face || !text || !*text) return 0;
  return measure(text, *face).width;
}

void PageContainer::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text,
                              litehtml::uint_ptr hFont, litehtml::web_color color,
                              const litehtml::position& pos) {
  auto* face = reinterpret_cast<Face*>(hFont);
  if (!list_ || !face || !text || !*text || color.alpha == 0) return;
  // The first text drawn with a face into a new list adds the face to that list once; later texts
  // reuse its id.
  if (face->listGeneration != listGeneration_) {
    face->listFace = list_->addFace(face->face);
    face->listGeneration = listGeneration_;
  }
  const Measured& m = measure(text, *face);
  // The baseline sits the descent above the bottom of the box, and the layout is placed so its own
  // baseline lands there.
  const double baseline = pos.bottom() - face->metrics.descent;
  const Color c = colorOf(color);
  list_->text(clip(), face->listFace, c, rectOf(pos), pos.x, baseline - m.baseline, m.exact, text);
  // Decoration lines are a fourteenth of the face's height, at least 1, so a height of 28 gives 2.
  const double line = std::max(1.0, face->metrics.height / 14.0);
  auto rule = [&](double y) {
    list_->fill(DrawingList::Kind::Box, clip(), Rect(pos.x, y, m.exact, line), c);
  };
  // The underline goes just below the baseline, the line-through half an x-height above it, and
  // the overline at the top of the box.
  if (face->decoration & litehtml::font_decoration_underline) rule(baseline + line + 0.5);
  if (face->decoration & litehtml::font_decoration_linethrough)
    rule(baseline - face->metrics.x_height / 2.0);
  if (face->decoration & litehtml::font_decoration_overline) rule(pos.y);
}

// There are 96 pixels to 72 points, so 12pt gives 16.
int PageContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72)); }

bool PageContainer::hasPicture(const std::string& url) {
  // An unknown picture is asked for and not drawn yet, and a known one with no width or height is
  // not drawn.
  auto size = resources_.pictureSize(url);
  if (!size) {
    if (hooks_.wantsPicture) hooks_.wantsPicture(url);
    return false;
  }
  return size->width > 0 && size->height > 0;
}

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  if (!list_) return;
  const Rect p = rectOf(marker.pos);
  // A marker picture that is at hand replaces the marker; otherwise the style's shape or number is
  // drawn.
  if (!marker.image.empty()) {
    const std::string url = resolve(marker.image.c_str(), marker.baseurl);
    if (hasPicture(url)) {
      list_->picture(clip(), url, p, DrawingList::Repeat::None, p);
      return;
    }
  }
  const Color c = colorOf(marker.color);
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      return;
    case litehtml::list_style_type_square:
      list_->fill(DrawingList::Kind::Box, clip(), p, c);
      return;
    case litehtml::list_style_type_disc:
      list_->fill(DrawingList::Kind::Disc, clip(), p, c);
      return;
    case litehtml::list_style_type_circle:
      list_->fill(DrawingList::Kind::Circle, clip(), p, c);
      return;
    default: {
      // Numbered markers end at the item's text.
      if (marker.index <= 0 || !marker.font) return;
      std::string number = std::to_string(marker.index) + ".";
      int width = text_width(number.c_str(), marker.font);
      auto* face = reinterpret_cast<Face*>(marker.font);
      // The number is right-aligned in the marker box and sits on its bottom: "3.", 14 wide, in a
      // box from x 10 to 40 starts at 26.
      litehtml::position at(marker.pos.x + marker.pos.width - width,
                            marker.pos.y + marker.pos.height - face->metrics.height, width,
                            face->metrics.height);
      draw_text(hdc, number.c_str(), marker.font, marker.color, at);
      return;
    }
  }
}

void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                               bool) {
  std::string url = resolve(src, baseurl);
  // An empty address, or one whose size is already known, asks for nothing.
  if (url.empty() || resources_.pictureSize(url)) return;
  if (hooks_.wantsPicture) hooks_.wantsPicture(url);
}

void PageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                   litehtml::size& sz) {
  // A picture not known yet measures 0 by 0.
  sz.width = sz.height = 0;
  auto size = resources_.pictureSize(resolve(src, baseurl)).value_or(Size());
  sz.width = static_cast<int>(std::lround(size.width));
  sz.height = static_cast<int>(std::lround(size.height));
}

void PageContainer::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
  if (!list_) return;
  const Rect border = rectOf(bg.border_box);
  // The root's background (the body's when the root has none) paints the canvas: the whole
  // view however tall it is made once the page is laid out, beside and below the page.
  const Rect area = bg.is_root ? kCanvas : rectOf(bg.clip_box);
  const auto radii = radiiOf(bg.border_radius);
  const bool rounded = std::any_of(radii.begin(), radii.end(), [](double v) { return v > 0; });
  // Inside the border box with its rounded corners, unless the area lies square inside it.
  std::uint32_t inside = clip();
  // A clip to the border box, with its corners, is added only when the corners are rounded or the
  // area reaches outside the border box; the root's canvas is never clipped.
  if (!bg.is_root && (rounded || area.intersection(border) != area))
    inside = list_->addClip(clip(), border, &radii);
  if (bg.color.alpha > 0) list_->fill(DrawingList::Kind::Box, inside, area, colorOf(bg.color));
  if (!bg.image.empty()) {
    const std::string url = resolve(bg.image.c_str(), bg.baseurl.c_str());
    // The position is the picture's top left on the page.
    if (hasPicture(url))
      list_->picture(inside, url,
                     Rect(bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height),
                     repeatOf(bg.repeat), area);
  }
}

void PageContainer::draw_borders(litehtml::uint_ptr, const litehtml::borders& borders,
                                 const litehtml::position& pos, bool) {
  if (!list_) return;
  auto same = [](const litehtml::web_color& a, const litehtml::web_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
  };
  const Rect box = rectOf(pos);
  const auto& r = borders.radius;
  // Only the x radii are checked to tell whether the corners are rounded.
  const bool rounded =
      r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_left_x > 0 || r.bottom_right_x > 0;
  const auto& t = borders.top;
  // Uniform means the top border is drawn and all four sides share its width and color; the other
  // sides' styles are not compared.
  const bool uniform = isBorderDrawn(t) && t.width == borders.left.width &&
                       t.width == borders.right.width && t.width == borders.bottom.width &&
                       same(t.color, borders.left.color) && same(t.color, borders.right.color) &&
                       same(t.color, borders.bottom.color);
  if (rounded && uniform) {
    // Between the outer rounded edge and the inner one.
    const auto outer = radiiOf(r);
    auto inner = outer;
    // The inner edge's radii shrink by the border width, but not below 0, so a radius of 5 with a
    // 2-wide border gives 3.
    for (double& v : inner) v = std::max(0.0, v - t.width);
    const Rect in(box.x() + t.width, box.y() + t.width, box.width() - 2 * t.width,
                  box.height() - 2 * t.width);
    list_->fill(DrawingList::Kind::Ring, clip(), box, colorOf(t.color), &outer, in, &inner);
    return;
  }
  auto side = [&](const litehtml::border& b, double x, double y, double w, double h) {
    if (!isBorderDrawn(b)) return;
    const Color c = colorOf(b.color);
    if (b.style == litehtml::border_style_dashed || b.style == litehtml::border_style_dotted) {
      // Dashes run along the longer side. A dotted dash is as long as the border is thick, a
      // dashed one three times that, and each is followed by an equal gap. For example, a
      // 100-long, 2-thick dashed side draws 6-long dashes every 12, with the last one, at 96, cut
      // to 4.
      const bool across = w >= h;
      const double thick = across ? h : w;
      const double dash = b.style == litehtml::border_style_dotted ? thick : 3 * thick;
      const double length = across ? w : h;
      // Far longer than a screen: drawn whole rather than as more dashes than it shows.
      if (length / (2 * dash) > 4096) {
        list_->fill(DrawingList::Kind::Box, clip(), Rect(x, y, w, h), c);
        return;
      }
      for (double at = 0; at < length; at += 2 * dash) {
        const double piece = std::min(dash, length - at);
        list_->fill(DrawingList::Kind::Box, clip(),
                    across ? Rect(x + at, y, piece, h) : Rect(x, y + at, w, piece), c);
      }
    } else {
      list_->fill(DrawingList::Kind::Box, clip(), Rect(x, y, w, h), c);
    }
  };
  // The top and bottom span the full width, and the left and right fill only the height between
  // them.
  side(borders.top, box.x(), box.y(), box.width(), t.width);
  side(borders.bottom, box.x(), box.maxY() - borders.bottom.width, box.width(),
       borders.bottom.width);
  side(borders.left, box.x(), box.y() + t.width, borders.left.width,
       box.height() - t.width - borders.bottom.width);
  side(borders.right, box.maxX() - borders.right.width, box.y() + t.width, borders.right.width,
       box.height() - t.width - borders.bottom.width);
}

void PageContainer::set_caption(const litehtml::tchar_t* caption) {
  title_ = caption ? caption : "";
}

void PageContainer::set_base_url(const litehtml::tchar_t* base_url) {
  if (base_url && *base_url) baseURL_ = resolveURL(pageURL_, base_url);
}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  // The text goes through ICU as UTF-16 and back to UTF-8; with no transform, it is left
  // untouched.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  switch (tt) {
    case litehtml::text_transform_uppercase:
      u.toUpper();
      break;
    case litehtml::text_transform_lowercase:
      u.toLower();
      break;
    case litehtml::text_transform_capitalize:
      // toTitle with no break iterator capitalizes word by word.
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
  text.clear();
  // @import addresses may be quoted, and a relative one resolves against the importing sheet's
  // base.
  const std::string full = resolve(unquoted(url).c_str(), baseurl.c_str());
  auto sheet = resources_.styleSheet(full);
  if (!sheet) {
    // A missing sheet is asked for only while fewer than kMaxStyleSheets have been imported, and
    // the engine gets empty text for now.
    if (hooks_.wantsStyleSheet && imported_.size() < kMaxStyleSheets) hooks_.wantsStyleSheet(full);
    return;
  }
  // Once a page, whether linked again or imported round a ring: each time would parse it anew.
  if (imported_.size() >= kMaxStyleSheets || !imported_.insert(full).second) return;
  text = *sheet;
  // Setting baseurl to the sheet's own address makes the addresses inside it resolve against it.
  baseurl = full;
}

void PageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius,
                             bool valid_x, bool valid_y) {
  litehtml::position box = pos;
  // An axis the clip does not bound is widened to 2,000,000 points centred on 0.
  if (!valid_x) box.x = -1000000, box.width = 2000000;
  if (!valid_y) box.y = -1000000, box.height = 2000000;
  const auto radii = radiiOf(radius);
  // Without a list, a 0 is pushed, so del_clip still pops exactly one entry for each set_clip.
  clips_.push_back(list_ ? list_->addClip(clip(), rectOf(box), &radii) : 0);
}

void PageContainer::del_clip() {
  // An extra del_clip on an empty stack is ignored.
  if (!clips_.empty()) clips_.pop_back();
}

void PageContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, width_, height_);
}

std::shared_ptr<litehtml::element> PageContainer::create_element(
    const litehtml::tchar_t*, const litehtml::string_map&,
    const std::shared_ptr<litehtml::document>& doc) {
  // The engine makes what the parser made, elements it added and reopened too.
  if (++created_ > kMaxElements) return std::make_shared<EndedElement>(doc);
  return nullptr;
}

bool PageContainer::isPastTheEnd(const litehtml::element& e) {
  // The cast picks out exactly the elements made past the bound.
  return dynamic_cast<const EndedElement*>(&e) != nullptr;
}

void PageContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  // Media queries see the viewport from setViewport as both window and device, at 96 dots per
  // inch.
  media.width = media.device_width = width_;
  media.height = media.device_height = height_;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  // The language is always Chinese as used in China.
  language = "zh";
  culture = "zh-CN";
}

}  // namespace platform
