/*
 * Lays out, measures and draws text with Pango on cairo, and works out which part of a text a box
 * shows. Each PangoText builds its own context and layout from one shared font map and shared
 * unhinted font options, turning the style's spans from UTF-16 positions into byte-ranged
 * attributes. measure lays a text out once. shown lays it out, keeps the lines that fit the box,
 * searches for the longest ellipsised last line when the mode truncates, and then lays that result
 * out again. draw calls shown and draws its text clipped to the rect.
 */
#include "platform/graphics/PangoText.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>

#include "platform/foundation/Log.h"

namespace platform {

namespace {

// One font map for the whole process, created on first use and never freed; every layout's context
// is made from it.
PangoFontMap* fontMap() {
  static PangoFontMap* map = pango_cairo_font_map_new();
  return map;
}

// Unhinted outlines and metrics keep widths linear in the scale, so a label measured in points
// draws at 2x or 3x without a line breaking differently.
const cairo_font_options_t* fontOptions() {
  // Built on the first call and kept for the life of the process.
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return o;
  }();
  return options;
}

// The caller owns the returned description and frees it with pango_font_description_free. Absolute
// size is in Pango units, so a 17-point font is set as 17 * PANGO_SCALE.
PangoFontDescription* describe(const Font& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, PangoText::kFontFamily);
  pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(d, font.size * PANGO_SCALE);
  return d;
}

// Fontconfig quietly substitutes a missing family; say so once, since every measurement
// then differs from other machines.
void checkFontOnce(PangoContext* context) {
  static bool checked = false;
  if (checked) return;
  // Set before the check, so the check and its log happen at most once, even when no font loads.
  checked = true;
  PangoFontDescription* wanted = describe(Font::system(17));
  std::string family = "nothing";
  // Loads the font Pango picks for the wanted description and reads its family; family stays
  // "nothing" when no font loads at all.
  if (PangoFont* font = pango_font_map_load_font(fontMap(), context, wanted)) {
    PangoFontDescription* got = pango_font_describe(font);
    if (const char* f = pango_font_description_get_family(got)) family = f;
    pango_font_description_free(got);
    g_object_unref(font);
  }
  pango_font_description_free(wanted);
  if (family != PangoText::kFontFamily)
    log("graphics: font \"" + std::string(PangoText::kFontFamily) + "\" is missing; texts use " +
        family + " (install fonts-noto-cjk)");
}

// Byte offset of every UTF-16 position of a valid UTF-8 text (one past the end included).
std::vector<std::size_t> utf16Offsets(const std::string& text) {
  std::vector<std::size_t> offsets;
  // A character yields at most as many offsets as it has bytes (a 4-byte one yields two), plus the
  // end, so this size is never outgrown.
  offsets.reserve(text.size() + 1);
  for (const char* p = text.c_str(); *p;) {
    gunichar c = g_utf8_get_char(p);
    std::size_t at = static_cast<std::size_t>(p - text.c_str());
    offsets.push_back(at);
    // Both UTF-16 units of a pair map to the character's start byte. For "a😀b" (bytes 0, 1-4, 5)
    // the offsets are 0, 1, 1, 5, 6.
    if (c >= 0x10000) offsets.push_back(at);  // a surrogate pair's second half
    p = g_utf8_next_char(p);
  }
  offsets.push_back(text.size());
  return offsets;
}

guint16 channel16(double v) {
  // Maps 0...1 onto Pango's 16-bit channels, clamping values outside: 0.5 gives lround(32767.5) =
  // 32768.
  return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

bool truncating(LineBreakMode mode) {
  return mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateTail ||
         mode == LineBreakMode::TruncateMiddle;
}

// One line that never wraps: a single-line label that truncates or clips.
bool singleLine(const TextStyle& style) {
  return style.lines == 1 &&
         (truncating(style.lineBreakMode) || style.lineBreakMode == LineBreakMode::Clip);
}

}  // namespace

PangoText::PangoText(const std::string& text, const TextStyle& style, double width, double alpha,
                     cairo_t* cr) {
  // Each PangoText owns its own context, released in the destructor.
  context_ = pango_font_map_create_context(fontMap());
  pango_cairo_context_set_font_options(context_, fontOptions());
  pango_context_set_round_glyph_positions(context_, FALSE);
  // Only when drawing: copies the cairo target's transformation and font settings into the
  // context, so the layout matches the surface.
  if (cr) pango_cairo_update_context(cr, context_);
  checkFontOnce(context_);

  // Invalid bytes are replaced, so text_ can differ from the caller's text; every byte offset
  // below is into text_.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  text_ = valid;
  g_free(valid);
  const std::string& clean = text_;

  layout_ = pango_layout_new(context_);
  pango_layout_set_text(layout_, clean.c_str(), -1);
  PangoFontDescription* font = describe(style.font);
  pango_layout_set_font_description(layout_, font);
  pango_font_description_free(font);

  // Every line the system font's height, a span's own font setting the height of its lines.
  PangoAttrList* list = pango_attr_list_new();
  // In Pango units: a 17-point font gets lround(1.2 * 17 * 1024) = 20890, about 20.4 points.
  auto lineHeight = [](const Font& font) {
    return pango_attr_line_height_new_absolute(
        static_cast<int>(std::lround(kLineHeight * font.size * PANGO_SCALE)));
  };
  // Added with its default range, it covers the whole text; span attributes inserted later
  // override it over their own ranges.
  pango_attr_list_insert(list, lineHeight(style.font));
  if (!style.spans.empty()) {
    auto offsets = utf16Offsets(clean);
    for (const auto& span : style.spans) {
      // Span positions are UTF-16 units clamped to the text's end, and a span left empty is
      // skipped. In "a😀b" a span at 1 of length 2 gives from 1 and to 3, bytes 1 to 5: the emoji.
      std::size_t last = offsets.size() - 1;
      std::size_t from = std::min(span.location, last);
      std::size_t to = std::min(span.location + std::min(span.length, last), last);
      if (to <= from) continue;
      auto place = [&](PangoAttribute* attr) {
        attr->start_index = static_cast<guint>(offsets[from]);
        attr->end_index = static_cast<guint>(offsets[to]);
        pango_attr_list_insert(list, attr);
      };
      if (span.color) {
        place(pango_attr_foreground_new(channel16(span.color->r), channel16(span.color->g),
                                        channel16(span.color->b)));
        // The layout's alpha multiplies the span colour's alpha, and the result is kept at least
        // 1.
        place(pango_attr_foreground_alpha_new(
            std::max<guint16>(1, channel16(span.color->a * alpha))));
      }
      if (span.font) {
        PangoFontDescription* d = describe(*span.font);
        place(pango_attr_font_desc_new(d));
        pango_font_description_free(d);
        // A span with its own font also sets its own line height over its range.
        place(lineHeight(*span.font));
      }
    }
  }
  pango_layout_set_attributes(layout_, list);
  pango_attr_list_unref(list);

  // Width in Pango units; -1 turns wrapping off, which measure and shown use for single lines.
  pango_layout_set_width(layout_,
                         width > 0 ? static_cast<int>(std::lround(width * PANGO_SCALE)) : -1);
  // Truncation is done by shown, not by Pango's ellipsizing; here every mode but CharWrap wraps at
  // words, breaking inside a word only when it is wider than the line.
  pango_layout_set_wrap(layout_, style.lineBreakMode == LineBreakMode::CharWrap
                                     ? PANGO_WRAP_CHAR
                                     : PANGO_WRAP_WORD_CHAR);
  switch (style.alignment) {
    case TextAlignment::Center:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::Right:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT);
      break;
    case TextAlignment::Justified:
      pango_layout_set_justify(layout_, TRUE);
      // Justified text is also left aligned, which the fall into the default case sets.
      [[fallthrough]];
    default:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
  }
  // Extra space between lines, added to the fixed line height.
  if (style.lineSpacing > 0)
    pango_layout_set_spacing(layout_,
                             static_cast<int>(std::lround(style.lineSpacing * PANGO_SCALE)));
}

PangoText::~PangoText() {
  if (layout_) g_object_unref(layout_);
  if (context_) g_object_unref(context_);
}

// Walks the lines top to bottom: bottom is the line's logical bottom in points from the layout's
// top, width its logical width, start and length a byte range of text_. Pango gives even an empty
// text one line, so the loop runs at least once.
std::vector<PangoText::Line> PangoText::lines() const {
  std::vector<Line> out;
  PangoLayoutIter* it = pango_layout_get_iter(layout_);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    out.push_back({static_cast<double>(logical.y + logical.height) / PANGO_SCALE,
                   static_cast<double>(logical.width) / PANGO_SCALE,
                   static_cast<std::size_t>(line->start_index),
                   static_cast<std::size_t>(line->length), line->is_paragraph_start != 0});
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return out;
}

std::size_t PangoText::shownLineCount(const TextStyle& style, double height) const {
  auto all = lines();
  std::size_t shown = all.size();
  if (style.lines > 0) shown = std::min(shown, static_cast<std::size_t>(style.lines));
  std::size_t fitting = 0;
  while (fitting < shown && all[fitting].bottom <= height + 1e-6) ++fitting;
  // At least one, so the first line shows even in a box too short for it, and callers can index
  // the line before the count.
  return std::max<std::size_t>(1, fitting);
}

Size PangoText::measure(const std::string& text, const TextStyle& style, double maxWidth) {
  // Empty text or a font of no size measures as zero.
  if (text.empty() || style.font.size <= 0) return {};
  bool oneLine = singleLine(style);
  // A single-line label is laid out unwrapped to get its natural width, which is capped at
  // maxWidth below.
  PangoText layout(text, style, oneLine ? 0 : maxWidth, 1.0, nullptr);
  auto lines = layout.lines();
  std::size_t count = lines.size();
  if (style.lines > 0) count = std::min(count, static_cast<std::size_t>(style.lines));
  double width = 0;
  for (std::size_t i = 0; i < count; ++i) width = std::max(width, lines[i].width);
  if (oneLine && maxWidth > 0) width = std::min(width, maxWidth);
  // Rounded up to whole points; the height is the last counted line's bottom, so a limit of 2 on a
  // five-line text gives two lines' height.
  return {std::ceil(width), std::ceil(lines[count - 1].bottom)};
}

namespace {

// One character, three bytes in UTF-8; the blank trimming below strips exactly its length.
constexpr const char* kEllipsis = "\u2026";

// Byte offsets of the characters of a valid UTF-8 text, with its end.
std::vector<std::size_t> characterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
    starts.push_back(static_cast<std::size_t>(p - text.c_str()));
  starts.push_back(text.size());
  return starts;
}

}  // namespace

ShownText PangoText::shown(const std::string& text, const TextStyle& style, Size box) {
  ShownText out;
  // Nothing to lay out: the text comes back as drawn, with every other field left at its default.
  if (text.empty() || style.font.size <= 0 || box.width <= 0 || box.height <= 0) {
    out.drawn = text;
    return out;
  }
  const bool oneLine = style.lines == 1 && (truncating(style.lineBreakMode) ||
                                            style.lineBreakMode == LineBreakMode::Clip);
  const double width = box.width;
  PangoText layout(text, style, oneLine ? 0 : width, 1.0, nullptr);
  const std::string& clean = layout.text_;
  auto all = layout.lines();
  const std::size_t count = layout.shownLineCount(style, box.height);
  // A single line is cut when its unwrapped width passes the box; wrapped text is cut when more
  // lines exist than are shown.
  const bool wider = oneLine && all.front().width > width + 1e-6;
  out.cut = count < all.size() || wider;
  out.drawn = clean;
  if (out.cut && truncating(style.lineBreakMode)) {
    // The last line shown takes the rest of its paragraph, shortened until it and the ellipsis
    // fit the width.
    const Line& last = all[count - 1];
    std::size_t paragraphEnd = clean.size();
    // The paragraph ends at the end of the line just before the next paragraph start, or at the
    // text's end, so the tail spans the hidden lines of that paragraph too.
    for (std::size_t i = count; i < all.size(); ++i)
      if (all[i].paragraphStart) {
        paragraphEnd = all[i - 1].start + all[i - 1].length;
        break;
      }
    const std::string tail = clean.substr(last.start, paragraphEnd - last.start);
    const auto starts = characterStarts(tail);
    const std::size_t chars = starts.size() - 1;
    TextStyle single = style;
    // Spans are dropped because their positions no longer match a shortened candidate, and each
    // candidate is measured as one unwrapped line.
    single.spans.clear();
    single.lines = 1;
    auto fits = [&](const std::string& candidate) {
      return PangoText(candidate, single, 0, 1.0, nullptr).lines().front().width <= width + 1e-6;
    };
    // Builds a candidate keeping `kept` characters: head mode keeps the last ones, middle mode
    // splits them with the extra one in front, any other case keeps the first. Head and middle
    // apply only to a single line; wrapped text always truncates at its end. Keeping 5 in middle
    // mode puts 3 before the ellipsis and 2 after.
    auto make = [&](std::size_t kept) {
      const bool head = oneLine && style.lineBreakMode == LineBreakMode::TruncateHead;
      const bool middle = oneLine && style.lineBreakMode == LineBreakMode::TruncateMiddle;
      if (head) return kEllipsis + tail.substr(starts[chars - kept]);
      if (middle) {
        std::size_t front = (kept + 1) / 2, back = kept - front;
        return tail.substr(0, starts[front]) + kEllipsis + tail.substr(starts[chars - back]);
      }
      return tail.substr(0, starts[kept]) + kEllipsis;
    };
    std::size_t low = 0, high = chars;  // the most characters that fit lies in [low, high]
    while (low < high) {
      // Rounding mid up keeps the loop moving when low = mid. With 10 characters the first try is
      // 5. If none fits, low stays 0 and the ellipsis alone is kept.
      std::size_t mid = (low + high + 1) / 2;
      if (fits(make(mid)))
        low = mid;
      else
        high = mid - 1;
    }
    std::string lastShown = make(low);
    // Trailing blanks before the ellipsis read as a gap; a phone drops them.
    if (!(oneLine && style.lineBreakMode != LineBreakMode::TruncateTail)) {
      // Here the ellipsis is at the end, so dropping its bytes leaves the text before it.
      std::string body = lastShown.substr(0, lastShown.size() - std::string(kEllipsis).size());
      while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.pop_back();
      lastShown = body + kEllipsis;
    }
    // Lines before the last shown one stay as laid out, and the shortened tail replaces everything
    // from the last shown line's start, so hidden paragraphs are dropped.
    out.drawn = clean.substr(0, last.start) + lastShown;
  }
  // The paragraphs as drawn: laid out again, so that they are the very lines the picture shows.
  PangoText drawn(out.drawn, style, oneLine ? 0 : width, 1.0, nullptr);
  auto drawnLines = drawn.lines();
  // The new text can lay out into fewer lines than count; count is at least 1, so shownCount - 1
  // is a valid index.
  const std::size_t shownCount = std::min(count, drawnLines.size());
  out.height = drawnLines[shownCount - 1].bottom;
  for (std::size_t i = 0; i < shownCount; ++i) {
    const Line& line = drawnLines[i];
    std::string piece = drawn.text_.substr(line.start, line.length);
    // Wrapped lines are joined back into their paragraph; the breaks between paragraphs belong to
    // no line, so they are not in any piece.
    if (i == 0 || line.paragraphStart)
      out.paragraphs.push_back(piece);
    else
      out.paragraphs.back() += piece;
  }
  return out;
}

void PangoText::draw(cairo_t* cr, const std::string& text, const Rect& rect, const TextStyle& style,
                     double alpha) {
  if (text.empty() || style.font.size <= 0 || rect.isEmpty()) return;
  // Going through shown makes draw show exactly what shown reports.
  const ShownText what = shown(text, style, rect.size);
  bool clipOneLine = style.lines == 1 && style.lineBreakMode == LineBreakMode::Clip;
  double width = rect.width();
  // A clipped single line that is too wide is laid out unwrapped, so it runs past the rect and the
  // clip below cuts it instead of it wrapping.
  if (clipOneLine && what.cut) width = 0;  // no wrap: cut at the edge
  PangoText layout(what.drawn, style, width, alpha, cr);
  auto lines = layout.lines();
  std::size_t shown = layout.shownLineCount(style, rect.height());
  double bottom = lines[shown - 1].bottom;

  cairo_save(cr);
  // The lines shown, and below the last one the room its descenders need: a 1.2 em line keeps
  // only 0.16 em below the baseline, and a "g" reaches 0.25 em. The next line's glyphs begin
  // lower than that.
  const double descenders = 0.1 * style.font.size;
  // At 17 points, a last shown bottom of 61.2 in a 70-point rect clips at 61.2 + 1.7 = 62.9.
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(),
                  std::min(rect.height(), bottom) + descenders);
  cairo_clip(cr);
  // The base colour; spans with their own colour override it through their foreground attributes.
  cairo_set_source_rgba(cr, style.color.r, style.color.g, style.color.b, style.color.a * alpha);
  cairo_move_to(cr, rect.x(), rect.y());
  // Drawn from the current point, the rect's top left.
  pango_cairo_show_layout(cr, layout.layout_);
  // Undoes the clip and source, so the caller's cairo state is unchanged.
  cairo_restore(cr);
}

}  // namespace platform
