/*
 * Wraps a Cairo context with three kinds of helper: path builders (rounded rectangle, circle,
 * rectangle), painters that consume the current path (flat fill, stroke, vertical and radial
 * gradients), and Pango text that shrinks until its ink fits a box. A caller builds a path and
 * then calls one painter. Every painter except fillKeep clears the path. Once keepWords has been
 * called, each text drawn is also recorded with its box mapped to device space and divided by the
 * scale. mix, darker and lighter interpolate linearly in RGBA.
 */
#include "tools/art/ArtCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <pango/pangocairo.h>

namespace art {

namespace {

// Channels are already in Cairo's 0..1 range, so they pass through unchanged.
void setSource(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// The same font and rendering options as the phone platform's text.
const cairo_font_options_t* fontOptions() {
  // Built on the first call and kept for the life of the program. No hinting and unrounded metrics
  // let glyph extents change smoothly as the fitting loop in text() shrinks the size.
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return o;
  }();
  return options;
}

}  // namespace

Rgba mix(const Rgba& a, const Rgba& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Rgba withAlpha(const Rgba& c, double alpha) { return {c.r, c.g, c.b, alpha}; }
// The black or white target carries c's own alpha, so only the colour moves. Example: darker of
// grey 0.5 by 0.2 gives 0.4.
Rgba darker(const Rgba& c, double amount) { return mix(c, {0, 0, 0, c.a}, amount); }
Rgba lighter(const Rgba& c, double amount) { return mix(c, {1, 1, 1, c.a}, amount); }

void ArtCanvas::roundedRect(double x, double y, double w, double h, double r) {
  // The radius is clamped so opposite arcs never overlap. Example: w=40, h=10, r=8 becomes r=5,
  // which makes a pill.
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  constexpr double pi = std::numbers::pi;
  // Starting a new sub-path keeps the first arc from being joined by a line to whatever point was
  // current. Corners then run clockwise from the top-right in Cairo's y-down space.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, x + w - r, y + r, r, -pi / 2, 0);
  cairo_arc(cr_, x + w - r, y + h - r, r, 0, pi / 2);
  cairo_arc(cr_, x + r, y + h - r, r, pi / 2, pi);
  cairo_arc(cr_, x + r, y + r, r, pi, 3 * pi / 2);
  cairo_close_path(cr_);
}

void ArtCanvas::circle(double cx, double cy, double r) {
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, cx, cy, r, 0, 2 * std::numbers::pi);
  cairo_close_path(cr_);
}

void ArtCanvas::rect(double x, double y, double w, double h) { cairo_rectangle(cr_, x, y, w, h); }

// fill and stroke clear the path, so each call needs a freshly built shape. fillKeep leaves the
// path in place for a following stroke.
void ArtCanvas::fill(const Rgba& c) {
  setSource(cr_, c);
  cairo_fill(cr_);
}

void ArtCanvas::fillKeep(const Rgba& c) {
  setSource(cr_, c);
  cairo_fill_preserve(cr_);
}

void ArtCanvas::stroke(const Rgba& c, double width) {
  setSource(cr_, c);
  cairo_set_line_width(cr_, width);
  cairo_stroke(cr_);
}

// The gradient varies with y only. Outside [y0, y1] Cairo's default padding repeats the end
// colours. The pattern can be destroyed right after the fill because Cairo keeps its own reference
// while the pattern is the source.
void ArtCanvas::fillVertical(double y0, double y1, const Rgba& top, const Rgba& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr_, p);
  cairo_fill(cr_);
  cairo_pattern_destroy(p);
}

// A radial gradient from a point at (cx, cy) out to radius r; `inner` sits at the centre.
void ArtCanvas::fillRadial(double cx, double cy, double r, const Rgba& inner, const Rgba& outer) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
  cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outer.a);
  cairo_set_source(cr_, p);
  cairo_fill(cr_);
  cairo_pattern_destroy(p);
}

void ArtCanvas::text(const std::string& text, double x, double y, double w, double h,
                     const Rgba& colour, double maxSize, bool bold, Align align,
                     const Rgba& outline, double outlineWidth) {
  // An empty string or an empty box draws nothing and records no word.
  if (text.empty() || w <= 0 || h <= 0) return;
  if (words_) {
    // Both corners are mapped to device space so the record follows any translate, scale or
    // rotate. min and abs handle flipped axes, and dividing by scale_ brings the box back to
    // picture points. Example: with the context scaled by 2 and scale_=2, a box at (10,5) size
    // 20x10 comes out as (10,5) size 20x10.
    double x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    cairo_user_to_device(cr_, &x0, &y0);
    cairo_user_to_device(cr_, &x1, &y1);
    words_->push_back({text, std::min(x0, x1) / scale_, std::min(y0, y1) / scale_,
                       std::abs(x1 - x0) / scale_, std::abs(y1 - y0) / scale_});
  }
  PangoLayout* layout = pango_cairo_create_layout(cr_);
  PangoContext* context = pango_layout_get_context(layout);
  pango_cairo_context_set_font_options(context, fontOptions());
  pango_context_set_round_glyph_positions(context, FALSE);
  // The layout has to be told its context changed, or the font options set just above are not
  // picked up.
  pango_layout_context_changed(layout);
  pango_layout_set_text(layout, text.c_str(), -1);
  pango_layout_set_alignment(layout, align == Align::Left    ? PANGO_ALIGN_LEFT
                                     : align == Align::Right ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_CENTER);
  double size = maxSize;
  PangoRectangle ink, logical;
  // Each round shrinks the size by 5% until the ink fits both ways. The loop stops at 4 points
  // whether or not the text fits. Example: maxSize 20 tries 20, 19, 18.05, 17.15 and so on.
  for (;;) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, "Noto Sans CJK SC");
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in user units, scaled by PANGO_SCALE.
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_get_extents(layout, &ink, &logical);
    const double inkW = ink.width / double(PANGO_SCALE), inkH = ink.height / double(PANGO_SCALE);
    if ((inkW <= w && inkH <= h) || size <= 4) break;
    size *= 0.95;
  }
  // Centred on the ink, so that a glyph's own margins do not push it off centre.
  const double inkX = ink.x / double(PANGO_SCALE), inkY = ink.y / double(PANGO_SCALE);
  const double inkW = ink.width / double(PANGO_SCALE), inkH = ink.height / double(PANGO_SCALE);
  // Subtracting the ink offset puts the visible glyphs, not the logical box, where wanted.
  // Example, centred: x=0, w=100, inkW=60, inkX=3 gives left=17, so the ink spans 20..80.
  double left = align == Align::Left    ? x - inkX
                : align == Align::Right ? x + w - inkW - inkX
                                        : x + (w - inkW) / 2 - inkX;
  const double top = y + (h - inkH) / 2 - inkY;
  // The save/restore pair keeps the outline's line join and the text colour from reaching later
  // drawing.
  cairo_save(cr_);
  cairo_move_to(cr_, left, top);
  // The outline is stroked first and the glyphs are filled over it, so only the outer half of the
  // stroke shows. stroke() clears the path and moves the current point, so the move_to is repeated
  // because show_layout draws at the current point.
  if (outline.a > 0 && outlineWidth > 0) {
    pango_cairo_layout_path(cr_, layout);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    stroke(outline, outlineWidth);
    cairo_move_to(cr_, left, top);
  }
  setSource(cr_, colour);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
}

}  // namespace art
