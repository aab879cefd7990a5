/*
 * Paints one manifest entry into a Cairo context by looking up its kind in a fixed table of
 * painter functions. Each painter reads colours by position and options by key from the entry,
 * falls back to built-in defaults, and draws within W×H points from the origin through ArtCanvas.
 * paint wraps the painter in a save/restore with round line caps. When asked, it hands back the
 * texts drawn, keeping only those the entry itself supplied. Crowds, stars and colour picks come
 * from a seeded Dice, so a picture repeats exactly. An unknown kind or glyph sets `error` and
 * returns false.
 */
#include "tools/art/ArtPainter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>

#include "tools/art/ArtCanvas.h"
#include "tools/art/Glyphs.h"

namespace art {

namespace {

constexpr double pi = std::numbers::pi;

// Defaults used when an entry gives too few colours.
const Rgba kWhite{1, 1, 1, 1};
const Rgba kAccent{232 / 255.0, 72 / 255.0, 49 / 255.0, 1};
const Rgba kDark{53 / 255.0, 58 / 255.0, 64 / 255.0, 1};
const Rgba kGold{1, 0.82, 0.36, 1};

// A rectangle in picture points.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// "x,y,w,h" under the key, or the fallback.
Box boxOption(const ArtEntry& e, const std::string& key, Box fallback) {
  // Needs exactly four numbers. "1,2,3", or any unreadable piece, gives the fallback.
  auto v = e.numbers(key);
  if (v.size() != 4) return fallback;
  return {v[0], v[1], v[2], v[3]};
}

// "x,y,w,h;x,y,w,h" under the key.
std::vector<Box> boxesOption(const ArtEntry& e, const std::string& key) {
  // A throwaway entry lets each ";" piece be parsed by the same rules as ArtEntry::numbers. A
  // piece without exactly four numbers is dropped and the rest are kept. Example:
  // "0,0,10,4;bad;5,5,10,4" gives two boxes, and an absent option gives none.
  std::vector<Box> out;
  std::istringstream in(e.option(key));
  for (std::string piece; std::getline(in, piece, ';');) {
    ArtEntry one;
    one.options["b"] = piece;
    auto v = one.numbers("b");
    if (v.size() == 4) out.push_back({v[0], v[1], v[2], v[3]});
  }
  return out;
}

// What one painter call needs. The references live only for the duration of paint(). W and H are
// the entry's size in points.
struct Context {
  const ArtEntry& e;
  ArtCanvas& c;
  cairo_t* cr;
  double W, H;
  std::string& error;

  // Returns false and names the glyph in `error` when Glyphs::draw reports it cannot draw it;
  // painters pass that false back up.
  bool glyph(const std::string& name, double x, double y, double size, const Rgba& colour) {
    if (Glyphs::draw(c, name, x, y, size, colour)) return true;
    error = "no glyph \"" + name + "\"";
    return false;
  }
};

using Paint = std::function<bool(Context&)>;

// A glyph (or the caption as letters), alone or on a circle, rounded square or square.
bool icon(Context& k) {
  // Colours: 0 the glyph, 1 and 2 the background gradient top and bottom, 3 the ring. back is
  // none, circle or round, and any other value gives a square. s, the shorter side, keeps a circle
  // inside the picture.
  const auto& e = k.e;
  const std::string back = e.option("back", "none");
  const Rgba fg = e.colour(0, kWhite), bg = e.colour(1, kAccent), bg2 = e.colour(2, bg);
  const double s = std::min(k.W, k.H);
  if (back != "none") {
    if (back == "circle")
      k.c.circle(k.W / 2, k.H / 2, s / 2);
    else if (back == "round")
      k.c.roundedRect(0, 0, k.W, k.H, s * 0.22);
    else
      k.c.rect(0, 0, k.W, k.H);
    k.c.fillVertical(0, k.H, bg, bg2);
    // The ring is inset by half its width so the whole stroke stays inside the shape. Example:
    // ring=2 on a 40-point circle strokes radius 19, so the outer edge lands at 20.
    if (e.number("ring", 0) > 0) {
      const double ring = e.number("ring", 0);
      if (back == "circle")
        k.c.circle(k.W / 2, k.H / 2, s / 2 - ring / 2);
      else
        k.c.roundedRect(ring / 2, ring / 2, k.W - ring, k.H - ring, s * 0.22);
      k.c.stroke(e.colour(3, kGold), ring);
    }
  }
  // By default the glyph takes 90% of s with no background and 58% on one. Example: a 40-point
  // round icon gets a 23.2-point glyph, centred, then moved down by dy.
  const double gs = s * e.number("size", back == "none" ? 0.9 : 0.58);
  const double dy = e.number("dy", 0);
  const std::string name = e.option("glyph");
  // With no glyph option the caption is drawn as letters in the same square box.
  if (name.empty()) {
    k.c.text(e.caption, (k.W - gs) / 2, (k.H - gs) / 2 + dy, gs, gs, fg, gs, true);
    return true;
  }
  return k.glyph(name, (k.W - gs) / 2, (k.H - gs) / 2 + dy, gs, fg);
}

// A raised button with its caption.
bool button(Context& k) {
  const auto& e = k.e;
  // Colours: 0 top, 1 bottom (default 20% darker than top), 2 text, 3 border. The face is H minus
  // a 2.5-point depth. A darker copy drawn 2.5 lower shows as the button's edge. The default
  // radius h/2 gives a pill. Example: H=40 gives h=37.5 and r=18.75.
  const Rgba top = e.colour(0, kAccent), bottom = e.colour(1, darker(top, 0.2));
  const Rgba text = e.colour(2, kWhite), border = e.colour(3, darker(bottom, 0.3));
  const double depth = 2.5, h = k.H - depth;
  const double r = e.number("r", h / 2);
  k.c.roundedRect(0, depth, k.W, h, r);
  k.c.fill(darker(bottom, 0.35));
  k.c.roundedRect(0, 0, k.W, h, r);
  k.c.fillVertical(0, h, top, bottom);
  // A translucent white gloss over the top 42% of the face, inset to stay clear of the rounded
  // ends.
  k.c.roundedRect(r * 0.4 + 2, 1.5, k.W - r * 0.8 - 4, h * 0.42, r * 0.8);
  k.c.fill(withAlpha(kWhite, 0.22));
  // Inset by half the 1-point width so the border lies within the face.
  k.c.roundedRect(0.5, 0.5, k.W - 1, h - 1, r);
  k.c.stroke(border, 1);
  // The text box leaves out the rounded ends. It starts at half the face height and shrinks to
  // fit, with a dark 2-point outline.
  k.c.text(e.caption, r * 0.5 + 4, 0, k.W - r - 8, h, text, h * 0.5, true, Align::Center,
           darker(bottom, 0.45), 2);
  return true;
}

// A two-sided title switch: both words, the chosen half filled.
bool switchHalves(Context& k) {
  // The caption splits at the first "/". With no slash the right side is empty and text() draws
  // nothing for it. Any side other than "left" chooses the right half. Colours: 0 chosen fill, 1
  // chosen word, 2 other word, 3 outline.
  const auto& e = k.e;
  const auto slash = e.caption.find('/');
  const std::string left = e.caption.substr(0, slash);
  const std::string right = slash == std::string::npos ? "" : e.caption.substr(slash + 1);
  const bool leftChosen = e.option("side", "left") == "left";
  const Rgba fill = e.colour(0, kWhite), chosen = e.colour(1, kDark), other = e.colour(2, kWhite);
  const Rgba line = e.colour(3, kWhite);
  const double r = k.H / 2 - 1;
  // Clipping to the chosen half lets the full rounded shape be filled there only. The restore
  // lifts the clip before the whole outline is stroked.
  cairo_save(k.cr);
  k.c.rect(leftChosen ? 0 : k.W / 2, 0, k.W / 2, k.H);
  cairo_clip(k.cr);
  k.c.roundedRect(1, 1, k.W - 2, k.H - 2, r);
  k.c.fill(fill);
  cairo_restore(k.cr);
  k.c.roundedRect(1, 1, k.W - 2, k.H - 2, r);
  k.c.stroke(line, 1.5);
  // Padding follows the end radius. Left words run from pad, right words from W/2 + pad/2, both
  // W/2 − 1.5·pad wide. Example: H=30 gives r=14 and pad 8.4.
  const double pad = r * 0.6;
  k.c.text(left, pad, 0, k.W / 2 - pad * 1.5, k.H, leftChosen ? chosen : other, k.H * 0.56);
  k.c.text(right, k.W / 2 + pad / 2, 0, k.W / 2 - pad * 1.5, k.H, leftChosen ? other : chosen,
           k.H * 0.56);
  return true;
}

// A speech bubble with its tail high on the sender's side (the top cap keeps it whole).
bool bubble(Context& k) {
  // The path runs clockwise from the top-right arc. The tail is inserted on the right edge between
  // the two right arcs, or on the left edge between the two left arcs. With the defaults r=8 and
  // taily=14 the tail starts at y=9, just below the top arc, which ends at 8.5.
  const auto& e = k.e;
  const bool left = e.option("tail", "left") == "left";
  const Rgba top = e.colour(0, kWhite), bottom = e.colour(1, top), border = e.colour(2, top);
  const double tail = e.number("tailw", 6), r = e.number("r", 8);
  // tailw is reserved on the tail's side. The 0.5 insets keep the 1-point border inside the
  // picture.
  const double x0 = left ? tail : 0.5, x1 = left ? k.W - 0.5 : k.W - tail;
  const double ty = e.number("taily", 14);
  cairo_t* cr = k.cr;
  cairo_new_path(cr);
  cairo_arc(cr, x1 - r, 0.5 + r, r, -pi / 2, 0);
  if (!left) {
    cairo_line_to(cr, x1, ty - 5);
    cairo_line_to(cr, k.W - 0.5, ty - 3);
    cairo_line_to(cr, x1, ty + 3);
  }
  cairo_arc(cr, x1 - r, k.H - 0.5 - r, r, 0, pi / 2);
  cairo_arc(cr, x0 + r, k.H - 0.5 - r, r, pi / 2, pi);
  if (left) {
    cairo_line_to(cr, x0, ty + 3);
    cairo_line_to(cr, 0.5, ty - 3);
    cairo_line_to(cr, x0, ty - 5);
  }
  cairo_arc(cr, x0 + r, 0.5 + r, r, pi, 3 * pi / 2);
  cairo_close_path(cr);
  // fillVertical consumes the path, so a copy is appended back to stroke the same outline. The
  // round join softens the tail's tip.
  cairo_path_t* path = cairo_copy_path(cr);
  k.c.fillVertical(0, k.H, top, bottom);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  k.c.stroke(border, 1);
  return true;
}

// An input field: a rounded box with a border and a soft inner shade at the top.
bool field(Context& k) {
  // Colours: 0 fill, 1 border. The gradient runs from 6% darker at the top down to the fill, which
  // gives the inner shade. The shape is built again because the fill consumed it.
  const auto& e = k.e;
  const Rgba fill = e.colour(0, kWhite), border = e.colour(1, {0.7, 0.7, 0.7, 1});
  const double r = e.number("r", 6);
  k.c.roundedRect(0.5, 0.5, k.W - 1, k.H - 1, r);
  k.c.fillVertical(0, k.H, darker(fill, 0.06), fill);
  k.c.roundedRect(0.5, 0.5, k.W - 1, k.H - 1, r);
  k.c.stroke(border, 1);
  return true;
}

// A hanging ribbon with a notch cut into its foot.
bool ribbon(Context& k) {
  // A rectangle whose foot is cut by a V reaching `notch` up from the bottom (default 0.4·W). A
  // dark band covers the top 6% plus 1 point. A thin highlight runs down the left side to the
  // height of the V's apex.
  const auto& e = k.e;
  const Rgba top = e.colour(0, kAccent), bottom = e.colour(1, darker(top, 0.25));
  const double notch = e.number("notch", k.W * 0.4);
  cairo_t* cr = k.cr;
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, k.W, 0);
  cairo_line_to(cr, k.W, k.H);
  cairo_line_to(cr, k.W / 2, k.H - notch);
  cairo_line_to(cr, 0, k.H);
  cairo_close_path(cr);
  k.c.fillVertical(0, k.H, top, bottom);
  k.c.rect(0, 0, k.W, k.H * 0.06 + 1);
  k.c.fill(darker(top, 0.3));
  k.c.rect(1, 0, 1.2, k.H - notch);
  k.c.fill(withAlpha(kWhite, 0.35));
  // The caption sits between the top band and the notch's apex, at most 0.6·W in size.
  k.c.text(e.caption, 0, k.H * 0.08 + 1, k.W, k.H - notch - k.H * 0.08 - 3, e.colour(2, kWhite),
           k.W * 0.6);
  return true;
}

// A title plate: banner (pointed ends), pill or box, with its caption.
bool plate(Context& k) {
  // Styles: pill, box, and anything else gives a banner with pointed ends. shape(in) builds the
  // outline inset by `in`. The first call at ew/2 keeps the edge stroke, ew wide, within the
  // picture. Colours: 0 top, 1 bottom, 2 text, 3 edge.
  const auto& e = k.e;
  const std::string style = e.option("style", "banner");
  const Rgba top = e.colour(0, kAccent), bottom = e.colour(1, darker(top, 0.2));
  const Rgba text = e.colour(2, kWhite), edge = e.colour(3, kGold);
  const double ew = e.number("edge", 1.2);
  cairo_t* cr = k.cr;
  auto shape = [&](double in) {
    if (style == "pill") {
      k.c.roundedRect(in, in, k.W - 2 * in, k.H - 2 * in, k.H / 2 - in);
    } else if (style == "box") {
      k.c.roundedRect(in, in, k.W - 2 * in, k.H - 2 * in, std::min(k.H * 0.2, 4.0));
    } else {
      // The points reach 0.38·H inward at mid-height. `in`·1.5 pulls the tips in further, since a
      // sharp join overshoots its point more than a flat side does.
      const double tip = k.H * 0.38;
      cairo_new_path(cr);
      cairo_move_to(cr, in * 1.5, k.H / 2);
      cairo_line_to(cr, tip + in, in);
      cairo_line_to(cr, k.W - tip - in, in);
      cairo_line_to(cr, k.W - in * 1.5, k.H / 2);
      cairo_line_to(cr, k.W - tip - in, k.H - in);
      cairo_line_to(cr, tip + in, k.H - in);
      cairo_close_path(cr);
    }
  };
  shape(ew / 2);
  k.c.fillVertical(0, k.H, top, bottom);
  shape(ew / 2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  k.c.stroke(edge, ew);
  // Only a box gets a second, thinner line, inset by ew+2 inside the edge.
  if (style == "box") {
    shape(ew + 2);
    k.c.stroke(withAlpha(edge, 0.5), 0.8);
  }
  // Side margins keep text off the pointed ends: 0.45·H for a banner, 0.3·H otherwise. The
  // "outline" option defaults to 0, which draws no outline.
  const double side = style == "banner" ? k.H * 0.45 : k.H * 0.3;
  k.c.text(e.caption, side, 0, k.W - 2 * side, k.H, text, k.H * e.number("text", 0.62), true,
           Align::Center, withAlpha(darker(bottom, 0.5), 0.8), e.number("outline", 0));
  return true;
}

// A frame with an open middle: scanner corners, a framed border, or a selection ring.
bool frame(Context& k) {
  // Styles: corners, select, and anything else gives a border. Colours: 0 edge, 1 inner line
  // (default: the edge at half alpha).
  const auto& e = k.e;
  const std::string style = e.option("style", "border");
  const Rgba edge = e.colour(0, kGold), inner = e.colour(1, withAlpha(edge, 0.5));
  cairo_t* cr = k.cr;
  // Scanner corners: a thin full rectangle, then four L-brackets. Each tuple gives a corner and
  // its inward direction. The t/2 offset keeps the square-capped stroke inside. Example: 200x100
  // with t=4 gives len 16, and the top-left L runs (18,2)→(2,2)→(2,18). The square cap stays set
  // until paint's restore.
  if (style == "corners") {
    const double len = std::min(k.W, k.H) * 0.16, t = e.number("t", 4);
    k.c.rect(0.5, 0.5, k.W - 1, k.H - 1);
    k.c.stroke(inner, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    for (auto [x, y, dx, dy] : {std::tuple{0.0, 0.0, 1.0, 1.0},
                                {k.W, 0.0, -1.0, 1.0},
                                {0.0, k.H, 1.0, -1.0},
                                {k.W, k.H, -1.0, -1.0}}) {
      const double ox = x + dx * t / 2, oy = y + dy * t / 2;
      cairo_move_to(cr, ox + dx * len, oy);
      cairo_line_to(cr, ox, oy);
      cairo_line_to(cr, ox, oy + dy * len);
      k.c.stroke(edge, t);
    }
    return true;
  }
  const double t = e.number("t", 3), r = e.number("r", 3);
  // A translucent stroke twice as wide under the solid one shows as a glow on both sides.
  if (style == "select") {
    k.c.roundedRect(t / 2, t / 2, k.W - t, k.H - t, r);
    k.c.stroke(withAlpha(edge, 0.35), t * 2);
    k.c.roundedRect(t / 2, t / 2, k.W - t, k.H - t, r);
    k.c.stroke(edge, t);
    return true;
  }
  // A border of width t: an outer band, a bright inner line, corner studs.
  k.c.roundedRect(0, 0, k.W, k.H, r);
  k.c.roundedRect(t, t, k.W - 2 * t, k.H - 2 * t, std::max(0.0, r - t / 2));
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  k.c.fillVertical(0, k.H, lighter(edge, 0.15), darker(edge, 0.25));
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // The bright line sits half a point outside the opening, on the band's inner rim.
  k.c.roundedRect(t - 0.5, t - 0.5, k.W - 2 * t + 1, k.H - 2 * t + 1, std::max(0.0, r - t / 2));
  k.c.stroke(inner, 1);
  if (e.option("fill") == "yes") {
    k.c.roundedRect(t, t, k.W - 2 * t, k.H - 2 * t, std::max(0.0, r - t / 2));
    k.c.fill(e.colour(2, {0, 0, 0, 0.4}));
  }
  // Studs are drawn only for bands at least 4 wide, centred on each corner of the band.
  if (t >= 4) {
    for (auto [x, y] : {std::pair{t / 2, t / 2},
                        {k.W - t / 2, t / 2},
                        {t / 2, k.H - t / 2},
                        {k.W - t / 2, k.H - t / 2}}) {
      k.c.circle(x, y, t * 0.32);
      k.c.fill(lighter(edge, 0.6));
    }
  }
  return true;
}

// The scanner's sweep: a fading grid that ends in a bright line at the foot.
bool scanline(Context& k) {
  // Colour 0 is the line colour. With step = W/20 there are 20 vertical lines. Each fades from
  // clear at the top to 0.45 alpha at the foot. Horizontal lines gain alpha with depth, up to 0.5
  // at the bottom. The foot gets a bright 3-point line with a 7-point glow above it.
  const Rgba c = k.e.colour(0, {0.2, 0.85, 0.5, 1});
  const double step = k.W / 20;
  for (double x = step / 2; x < k.W; x += step) {
    k.c.rect(x - 0.25, 0, 0.5, k.H);
    k.c.fillVertical(0, k.H, withAlpha(c, 0), withAlpha(c, 0.45));
  }
  for (double y = step / 2; y < k.H; y += step) {
    k.c.rect(0, y - 0.25, k.W, 0.5);
    k.c.fill(withAlpha(c, 0.5 * y / k.H));
  }
  k.c.rect(0, k.H - 3, k.W, 3);
  k.c.fill(withAlpha(lighter(c, 0.4), 0.95));
  k.c.rect(0, k.H - 10, k.W, 7);
  k.c.fillVertical(k.H - 10, k.H - 3, withAlpha(c, 0), withAlpha(c, 0.6));
  return true;
}

// A bar: a rounded band, shaded across, with stripes when asked.
bool bar(Context& k) {
  const auto& e = k.e;
  const Rgba left = e.colour(0, kAccent), right = e.colour(1, left);
  // Colours 0 and 1 shade the bar from left to right; colour 1 defaults to colour 0.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, k.W, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, left.r, left.g, left.b, left.a);
  cairo_pattern_add_color_stop_rgba(p, 1, right.r, right.g, right.b, right.a);
  k.c.rect(0, 0, k.W, k.H);
  cairo_set_source(k.cr, p);
  cairo_fill(k.cr);
  cairo_pattern_destroy(p);
  // Each stripe is a parallelogram H/2 wide, slanted across the bar, one every H. Starting at −H
  // covers the left edge. All stripes go into one path and are filled once, clipped to the bar.
  if (e.option("stripes") == "yes") {
    cairo_save(k.cr);
    k.c.rect(0, 0, k.W, k.H);
    cairo_clip(k.cr);
    for (double x = -k.H; x < k.W + k.H; x += k.H) {
      cairo_move_to(k.cr, x, k.H);
      cairo_line_to(k.cr, x + k.H * 0.5, k.H);
      cairo_line_to(k.cr, x + k.H, 0);
      cairo_line_to(k.cr, x + k.H * 0.5, 0);
      cairo_close_path(k.cr);
    }
    k.c.fill(withAlpha(kWhite, 0.18));
    cairo_restore(k.cr);
  }
  // A 15% white gloss over the top half.
  k.c.rect(0, 0, k.W, k.H / 2);
  k.c.fill(withAlpha(kWhite, 0.15));
  return true;
}

// A head picture: a person on a plain circle or square.
bool head(Context& k) {
  // Colours: 0 the figure, 1 the ground. The shape defaults to circle; any other value gives a
  // square.
  const auto& e = k.e;
  const Rgba figure = e.colour(0, kWhite), back = e.colour(1, {0.75, 0.77, 0.8, 1});
  const double s = std::min(k.W, k.H);
  if (e.option("shape", "circle") == "circle")
    k.c.circle(k.W / 2, k.H / 2, s / 2);
  else
    k.c.rect(0, 0, k.W, k.H);
  k.c.fillVertical(0, k.H, lighter(back, 0.12), back);
  cairo_save(k.cr);
  // On a circle the clip cuts the shoulders at the rim. The glyph's top is at H − 0.97·g, so its
  // box runs 0.03·g past the bottom.
  if (e.option("shape", "circle") == "circle") {
    k.c.circle(k.W / 2, k.H / 2, s / 2);
    cairo_clip(k.cr);
  }
  const double g = s * 0.78;
  Glyphs::draw(k.c, "person", (k.W - g) / 2, k.H - g * 0.97, g, figure);
  cairo_restore(k.cr);
  return true;
}

// Mountains under a sun: the stand-in for a picture still loading.
void landscape(ArtCanvas& c, cairo_t* cr, double x, double y, double w, double h,
               const Rgba& colour) {
  // The sun sits at 72%/30% of the box, with a radius of 12% of the shorter side. The mountains
  // are one two-peaked polygon filled in the same colour.
  c.circle(x + w * 0.72, y + h * 0.3, std::min(w, h) * 0.12);
  c.fill(colour);
  cairo_move_to(cr, x, y + h);
  cairo_line_to(cr, x + w * 0.35, y + h * 0.38);
  cairo_line_to(cr, x + w * 0.55, y + h * 0.7);
  cairo_line_to(cr, x + w * 0.7, y + h * 0.52);
  cairo_line_to(cr, x + w, y + h);
  cairo_close_path(cr);
  c.fill(colour);
}

// A placeholder picture: a soft ground with a landscape sign and an optional caption.
bool photo(Context& k) {
  // Colours: 0 and 1 the ground, 2 the motif and caption. A caption shrinks and raises the motif
  // to leave room below. Example: 100x100 with a caption gives s=45, a 58.5x45 sign at y=19.5, and
  // a caption box from y=70 to 90.
  const auto& e = k.e;
  const Rgba top = e.colour(0, {0.9, 0.91, 0.93, 1}), bottom = e.colour(1, top);
  const Rgba motif = e.colour(2, {0.75, 0.77, 0.8, 1});
  k.c.rect(0, 0, k.W, k.H);
  k.c.fillVertical(0, k.H, top, bottom);
  const double s = std::min(k.W, k.H) * (e.caption.empty() ? 0.55 : 0.45);
  const double ty = e.caption.empty() ? (k.H - s) / 2 : k.H * 0.42 - s / 2;
  landscape(k.c, k.cr, (k.W - s * 1.3) / 2, ty, s * 1.3, s, motif);
  if (!e.caption.empty()) k.c.text(e.caption, 4, k.H * 0.7, k.W - 8, k.H * 0.2, motif, k.H * 0.16);
  return true;
}

// A scratch card's cover: a foil with a fine hatch and the caption.
bool cover(Context& k) {
  const auto& e = k.e;
  const Rgba base = e.colour(0, {0.75, 0.76, 0.78, 1}), sheen = e.colour(1, lighter(base, 0.4));
  const Rgba text = e.colour(2, darker(base, 0.5));
  const double r = e.number("r", 8);
  // A diagonal base–sheen–base gradient with the sheen at 45%. Alphas are forced to 1 so the foil
  // is opaque.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, k.W, k.H);
  cairo_pattern_add_color_stop_rgba(p, 0, base.r, base.g, base.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.45, sheen.r, sheen.g, sheen.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, base.r, base.g, base.b, 1);
  k.c.roundedRect(0, 0, k.W, k.H, r);
  cairo_set_source(k.cr, p);
  cairo_fill(k.cr);
  cairo_pattern_destroy(p);
  cairo_save(k.cr);
  k.c.roundedRect(0, 0, k.W, k.H, r);
  cairo_clip(k.cr);
  // 45° lines every 4 points, starting at −H so lines entering the left edge from below are
  // included. All are clipped to the card and stroked once.
  for (double x = -k.H; x < k.W; x += 4) {
    cairo_move_to(k.cr, x, k.H);
    cairo_line_to(k.cr, x + k.H, 0);
  }
  k.c.stroke(withAlpha(kWhite, 0.22), 0.6);
  cairo_restore(k.cr);
  // The border is inset 1 point with width 2. The caption gets a white outline. A "sub" option
  // adds a smaller second line, not bold.
  k.c.roundedRect(1, 1, k.W - 2, k.H - 2, r - 1);
  k.c.stroke(e.colour(3, withAlpha(darker(base, 0.3), 0.8)), 2);
  k.c.text(e.caption, k.W * 0.12, k.H * 0.25, k.W * 0.76, k.H * 0.5, text, k.H * 0.26, true,
           Align::Center, withAlpha(kWhite, 0.7), 2);
  if (!e.option("sub").empty())
    k.c.text(e.option("sub"), k.W * 0.15, k.H * 0.7, k.W * 0.7, k.H * 0.16, text, k.H * 0.12,
             false);
  return true;
}

// A scratch card's prize layer: a ground, a heading and dark slots where the amounts go.
bool prize(Context& k) {
  // Colours: 0 and 1 the ground, 2 the heading, 3 the accent, 4 the slots. The inner border and
  // the four corner studs sit at fixed distances of 3 and 10 points, whatever the size.
  const auto& e = k.e;
  const Rgba top = e.colour(0, {1, 0.97, 0.88, 1}), bottom = e.colour(1, top);
  const Rgba text = e.colour(2, kAccent), accent = e.colour(3, kGold);
  const double r = e.number("r", 8);
  k.c.roundedRect(0, 0, k.W, k.H, r);
  k.c.fillVertical(0, k.H, top, bottom);
  k.c.roundedRect(3, 3, k.W - 6, k.H - 6, r - 2);
  k.c.stroke(accent, 1.5);
  for (auto [x, y] :
       {std::pair{10.0, 10.0}, {k.W - 10, 10.0}, {10.0, k.H - 10}, {k.W - 10, k.H - 10}}) {
    k.c.circle(x, y, 2.2);
    k.c.fill(accent);
  }
  const Box head = boxOption(e, "head", {k.W * 0.15, k.H * 0.1, k.W * 0.7, k.H * 0.3});
  k.c.text(e.caption, head.x, head.y, head.w, head.h, text, head.h * 0.8);
  // Slots from the "slots" option are pills, one per "x,y,w,h" piece; none are drawn when the
  // option is absent.
  for (const auto& s : boxesOption(e, "slots")) {
    k.c.roundedRect(s.x, s.y, s.w, s.h, s.h / 2);
    k.c.fill(e.colour(4, withAlpha(darker(bottom, 0.45), 0.8)));
  }
  return true;
}

// Ten points alternating between r and 0.45·r, 36° apart, starting straight up. Only the path is
// built; the caller fills it.
void star(cairo_t* cr, double cx, double cy, double r) {
  for (int i = 0; i < 10; ++i) {
    const double a = -pi / 2 + i * pi / 5, rr = i % 2 ? r * 0.45 : r;
    if (i == 0)
      cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    else
      cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
}

// A lantern hanging on its string from the top edge.
void lantern(ArtCanvas& c, cairo_t* cr, double cx, double cy, double r, const Rgba& body,
             const Rgba& trim) {
  // The string runs from the top edge down to the top of the body. The circle is squashed to 82%
  // height by scaling the matrix only while the path is built. The path keeps that shape after the
  // restore, and the restored matrix keeps later drawing unscaled.
  c.rect(cx - 0.5, 0, 1, cy - r);
  c.fill(trim);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, 1, 0.82);
  c.circle(0, 0, r);
  cairo_restore(cr);
  // The highlight centre is offset up and to the left, giving the body a lit side.
  c.fillRadial(cx - r * 0.3, cy - r * 0.3, r * 1.3, lighter(body, 0.25), body);
  c.rect(cx - r * 0.45, cy - r * 0.95, r * 0.9, r * 0.2);
  c.fill(trim);
  c.rect(cx - r * 0.45, cy + r * 0.75, r * 0.9, r * 0.2);
  c.fill(trim);
  for (double dx : {-0.2, 0.0, 0.2}) {
    c.rect(cx + dx * r - 0.4, cy + r * 0.95, 0.8, r * 0.6);
    c.fill(trim);
  }
}

// A small fixed sequence: a picture comes out the same on every run.
struct Dice {
  // Unsigned arithmetic wraps modulo 2^32, so the sequence is fixed for a given seed. next() takes
  // 16 bits from the middle of the state and scales them to [0, 1]. Every call advances the state,
  // so drawing in a different order changes everything drawn after.
  unsigned seed;
  double next() {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 0xffff) / 65535.0;
  }
  template <std::size_t N>
  const Rgba& pick(const Rgba (&from)[N]) {
    // next() can return exactly 1.0, which makes the index N; the % N folds that back to 0.
    return from[static_cast<std::size_t>(next() * N) % N];
  }
};

const Rgba kSkinTones[] = {{0.98, 0.84, 0.72, 1}, {0.95, 0.78, 0.62, 1}, {0.87, 0.68, 0.52, 1},
                           {0.99, 0.88, 0.78, 1}};
const Rgba kHairTones[] = {{0.13, 0.1, 0.09, 1}, {0.3, 0.2, 0.14, 1}, {0.22, 0.16, 0.12, 1},
                           {0.45, 0.3, 0.18, 1}, {0.08, 0.08, 0.1, 1}};
const Rgba kShirtTones[] = {{0.91, 0.28, 0.19, 1}, {0.18, 0.5, 0.93, 1}, {0.26, 0.63, 0.28, 1},
                            {0.98, 0.7, 0.15, 1},  {0.56, 0.27, 0.68, 1}, {0.2, 0.23, 0.27, 1},
                            {0.93, 0.93, 0.95, 1}, {0.0, 0.59, 0.53, 1}};

// A person seen at a distance, `h` tall from the foot of the shoulders to the top of the head:
// shoulders, a head with hair, and from the front two eyes and a smile.
void figure(ArtCanvas& c, cairo_t* cr, double cx, double foot, double h, const Rgba& shirt,
            const Rgba& skin, const Rgba& hair, bool fromBehind) {
  // r is 21% of h. The head's top touches foot − h. The shoulders start 1.1·r below the head's
  // centre, so the head overlaps them. Example: h=50 gives r=10.5, headY=foot−39.5 and shoulders
  // 32 wide topping out at foot−28.
  const double r = h * 0.21, headY = foot - h + r, top = headY + r * 1.1;
  const double sw = h * 0.64;
  cairo_new_path(cr);
  cairo_move_to(cr, cx - sw / 2, foot);
  cairo_curve_to(cr, cx - sw / 2, top + (foot - top) * 0.15, cx - sw * 0.38, top, cx, top);
  cairo_curve_to(cr, cx + sw * 0.38, top, cx + sw / 2, top + (foot - top) * 0.15, cx + sw / 2,
                 foot);
  cairo_close_path(cr);
  c.fill(shirt);
  c.circle(cx, headY, r);
  // Seen from behind, the whole head is hair and no face is drawn.
  c.fill(fromBehind ? hair : skin);
  if (fromBehind) return;
  cairo_new_path(cr);
  // The upper half of a slightly larger circle, closed straight across, gives a hair cap.
  cairo_arc(cr, cx, headY - r * 0.05, r * 1.04, pi * 1.02, pi * 1.98);
  cairo_close_path(cr);
  c.fill(hair);
  // Eyes and smile are skipped on heads under 2.5 points in radius.
  if (r < 2.5) return;
  for (double side : {-1.0, 1.0}) {
    c.circle(cx + side * r * 0.38, headY + r * 0.12, r * 0.11);
    c.fill({0.15, 0.12, 0.12, 1});
  }
  cairo_new_path(cr);
  cairo_arc(cr, cx, headY + r * 0.3, r * 0.32, pi * 0.2, pi * 0.8);
  c.stroke({0.7, 0.25, 0.25, 1}, std::max(0.4, r * 0.09));
}

// A crowd of people across a band whose foot is `foot`, each about `h` tall.
void crowd(ArtCanvas& c, cairo_t* cr, double x0, double x1, double foot, double h, int count,
           Dice& dice, bool fromBehind) {
  // Figures sit in equal slots, each moved by up to ±15% of a slot and scaled to 86–106% of h.
  // Each figure takes five draws from the dice. Example: x0=0, x1=100, count=4 centres them near
  // 12.5, 37.5, 62.5 and 87.5.
  if (count <= 0) return;
  const double step = (x1 - x0) / count;
  for (int i = 0; i < count; ++i) {
    const double cx = x0 + step * (i + 0.5) + (dice.next() - 0.5) * step * 0.3;
    const double tall = h * (0.86 + dice.next() * 0.2);
    const Rgba& shirt = dice.pick(kShirtTones);
    const Rgba& skin = dice.pick(kSkinTones);
    const Rgba& hair = dice.pick(kHairTones);
    figure(c, cr, cx, foot, tall, shirt, skin, hair, fromBehind);
  }
}

// A composed picture: a ground, a motif, people, panels, an emblem, a title, lines, a button,
// a player's bar, dots.
bool poster(Context& k) {
  // Layers are drawn in a fixed order, each over the last: ground, motif, lanterns, crowd, panels,
  // disc, glyph, title, lines, button, player's bar, dots. Colours: 0 and 1 the ground, 2 the
  // title, 3 the accent, 4 the panels, 5 the glyph, 6 the lines.
  const auto& e = k.e;
  const Rgba top = e.colour(0, kAccent), bottom = e.colour(1, darker(top, 0.35));
  const Rgba title = e.colour(2, kGold), accent = e.colour(3, lighter(top, 0.3));
  cairo_t* cr = k.cr;
  k.c.rect(0, 0, k.W, k.H);
  k.c.fillVertical(0, k.H, top, bottom);
  const std::string motif = e.option("motif");
  if (motif == "rays") {
    // Twelve wedges, every other 15° slice, with radius W+H so they reach past every corner. All
    // are filled in one go.
    const double cx = k.W / 2, cy = e.number("raysy", k.H * 0.35);
    for (int i = 0; i < 24; i += 2) {
      cairo_move_to(cr, cx, cy);
      cairo_arc(cr, cx, cy, k.W + k.H, i * pi / 12, (i + 1) * pi / 12);
      cairo_close_path(cr);
    }
    k.c.fill(withAlpha(accent, 0.12));
  } else if (motif == "stars") {
    // The fixed seed 7 gives the same 40 stars on every poster, all in the top 80%. Each star is
    // filled alone so its alpha can differ.
    Dice dice{7};
    for (int i = 0; i < 40; ++i) {
      const double x = dice.next() * k.W, y = dice.next() * k.H * 0.8;
      const double r = 0.8 + dice.next() * 2.2;
      star(cr, x, y, r);
      k.c.fill(withAlpha(accent, 0.35 + dice.next() * 0.5));
    }
  } else if (motif == "mountains") {
    // Three zig-zag ridges with bases at 72%, 82% and 92% of H. Peaks alternate between 12% and 3%
    // above the base, offset by layer. Lower layers are darker.
    for (int layer = 0; layer < 3; ++layer) {
      const double base = k.H * (0.72 + layer * 0.1);
      cairo_move_to(cr, 0, k.H);
      for (int i = 0; i <= 6; ++i) {
        const double x = k.W * i / 6;
        const double y = base - ((i + layer) % 2 ? k.H * 0.12 : k.H * 0.03);
        cairo_line_to(cr, x, y);
      }
      cairo_line_to(cr, k.W, k.H);
      cairo_close_path(cr);
      k.c.fill(withAlpha(darker(bottom, 0.2 + layer * 0.15), 0.6));
    }
  } else if (motif == "clouds") {
    // Five clouds placed by fractions of the picture. Each is three circles, the middle one larger
    // and raised, with sizes set by W.
    for (auto [x, y, r] : {std::tuple{0.15, 0.12, 0.09},
                           {0.85, 0.2, 0.12},
                           {0.3, 0.78, 0.1},
                           {0.8, 0.7, 0.08},
                           {0.55, 0.05, 0.07}}) {
      for (int i = 0; i < 3; ++i) {
        k.c.circle(k.W * x + (i - 1) * k.W * r * 0.9, k.H * y + (i == 1 ? -k.W * r * 0.3 : 0),
                   k.W * r * (i == 1 ? 0.8 : 0.6));
        k.c.fill(withAlpha(accent, 0.18));
      }
    }
  } else if (motif == "waves") {
    // Five wavy lines from 55% of H downward, 9% apart. Each is built from eighth-width S-curves
    // of ±6 points and runs out to the right edge.
    for (int i = 0; i < 5; ++i) {
      const double y = k.H * (0.55 + i * 0.09);
      cairo_move_to(cr, 0, y);
      for (double x = 0; x <= k.W; x += k.W / 8)
        cairo_curve_to(cr, x + k.W / 32, y - 6, x + k.W / 16 + k.W / 32, y + 6, x + k.W / 8, y);
      k.c.stroke(withAlpha(accent, 0.25), 1.5);
    }
  }
  // Each value is an x fraction. A lantern whose first decimal digit is odd hangs 3% of H lower.
  // Example: 0.15 hangs lower, 0.25 higher.
  for (const auto& l : e.numbers("lanterns")) {
    lantern(k.c, cr, l * k.W, k.H * 0.09 + (static_cast<int>(l * 10) % 2) * k.H * 0.03,
            std::min(k.W, k.H) * 0.07, {0.85, 0.08, 0.08, 1}, kGold);
  }
  // The count is truncated to an integer. The defaults put the shoulders' foot at H+1, so they run
  // off the bottom, at 0.3·H tall, with seed 5.
  if (const int people = static_cast<int>(e.number("crowd", 0)); people > 0) {
    Dice dice{static_cast<unsigned>(e.number("seed", 5))};
    crowd(k.c, cr, 0, k.W, e.number("crowdy", k.H + 1), e.number("crowdh", k.H * 0.3), people,
          dice, false);
  }
  // Each "x,y,w,h" piece gives a translucent dark panel with radius 8 and a title-tinted edge.
  for (const auto& p : boxesOption(e, "panel")) {
    k.c.roundedRect(p.x, p.y, p.w, p.h, 8);
    k.c.fill(e.colour(4, {0, 0, 0, 0.28}));
    k.c.roundedRect(p.x + 0.5, p.y + 0.5, p.w - 1, p.h - 1, 8);
    k.c.stroke(withAlpha(title, 0.6), 1);
  }
  const auto disc = e.numbers("disc");
  // disc is x,y,r. The highlight sits above the centre. The ring is 8% of r, at most 3 points.
  if (disc.size() == 3) {
    k.c.circle(disc[0], disc[1], disc[2]);
    k.c.fillRadial(disc[0], disc[1] - disc[2] * 0.3, disc[2] * 1.2, lighter(accent, 0.35), accent);
    const double ring = std::min(3.0, disc[2] * 0.08);
    k.c.circle(disc[0], disc[1], disc[2] - ring * 2 / 3);
    k.c.stroke(withAlpha(kWhite, 0.7), ring);
  }
  const auto gb = e.numbers("glyphbox");
  // The glyph needs both a name and a three-number box x,y,size. A glyph Glyphs cannot draw ends
  // the painting with false.
  if (!e.option("glyph").empty() && gb.size() == 3 &&
      !k.glyph(e.option("glyph"), gb[0], gb[1], gb[2], e.colour(5, kWhite)))
    return false;
  const Box tb = boxOption(e, "title", {k.W * 0.08, k.H * 0.1, k.W * 0.84, k.H * 0.14});
  // The outline width follows the title box, at least 1.5.
  k.c.text(e.caption, tb.x, tb.y, tb.w, tb.h, title, tb.h * 0.8, true, Align::Center,
           withAlpha(darker(bottom, 0.6), 0.9), std::max(1.5, tb.h * 0.08));
  for (int i = 1; i <= 4; ++i) {
    const std::string key = "line" + std::to_string(i);
    const std::string text = e.option(key);
    if (text.empty()) continue;
    const Box b =
        boxOption(e, key + "box", {k.W * 0.1, tb.y + tb.h + 8 + (i - 1) * 26, k.W * 0.8, 20});
    k.c.text(text, b.x, b.y, b.w, b.h, e.colour(6, kWhite), b.h * 0.8, i == 1);
  }
  // The default Box has w=0, so no button is drawn unless "btn" gives one. Its shadow sits 2
  // points lower, and the label is inset half the height at each end.
  const Box bb = boxOption(e, "btn", {});
  if (bb.w > 0) {
    k.c.roundedRect(bb.x, bb.y + 2, bb.w, bb.h, bb.h / 2);
    k.c.fill(withAlpha(darker(bottom, 0.5), 0.6));
    k.c.roundedRect(bb.x, bb.y, bb.w, bb.h, bb.h / 2);
    k.c.fillVertical(bb.y, bb.y + bb.h, lighter(title, 0.2), darker(title, 0.1));
    k.c.roundedRect(bb.x + 1, bb.y + 1, bb.w - 2, bb.h - 2, bb.h / 2 - 1);
    k.c.stroke(withAlpha(kWhite, 0.8), 1.5);
    k.c.text(e.option("btntext"), bb.x + bb.h / 2, bb.y, bb.w - bb.h, bb.h, darker(top, 0.3),
             bb.h * 0.45);
  }
  // A player's bar: the part played, a knob, the time beside it.
  if (const auto bar = e.numbers("progress"); bar.size() == 4) {
    // progress is x, y, w and the played fraction. The track is centred on y and 3 points tall.
    // The knob sits at the played end, and the time is right-aligned beneath. The fraction is used
    // as given.
    const double x = bar[0], y = bar[1], w = bar[2], played = w * bar[3];
    k.c.roundedRect(x, y - 1.5, w, 3, 1.5);
    k.c.fill(withAlpha(kWhite, 0.35));
    k.c.roundedRect(x, y - 1.5, played, 3, 1.5);
    k.c.fill(accent);
    k.c.circle(x + played, y, 5);
    k.c.fill(kWhite);
    k.c.text(e.option("time"), x, y + 5, w, 14, withAlpha(kWhite, 0.85), 10, false, Align::Right);
  }
  const auto dots = e.numbers("dots");
  if (dots.size() == 3) {
    // dots is count, index of the current dot, and y. Dots are 14 points apart, centred on W/2:
    // with n=3 the offsets are −14, 0 and 14. An index outside the range leaves every dot dim.
    const int n = static_cast<int>(dots[0]), at = static_cast<int>(dots[1]);
    for (int i = 0; i < n; ++i) {
      k.c.circle(k.W / 2 + (i - (n - 1) / 2.0) * 14, dots[2], 3.5);
      k.c.fill(withAlpha(kWhite, i == at ? 0.95 : 0.4));
    }
  }
  return true;
}

// A tiger tally: a bronze token split down the middle, a hole for its cord, "虎" on its face.
void tally(ArtCanvas& c, cairo_t* cr, double cx, double cy, double w, double h,
           const Rgba& bronze) {
  // The token's outline and the cord hole are one path. The even-odd rule makes the hole clear.
  const double x = cx - w / 2, y = cy - h / 2;
  cairo_new_path(cr);
  cairo_move_to(cr, x + w * 0.5, y);
  cairo_curve_to(cr, x + w * 0.85, y, x + w, y + h * 0.15, x + w, y + h * 0.35);
  cairo_line_to(cr, x + w, y + h * 0.85);
  cairo_curve_to(cr, x + w, y + h, x + w * 0.8, y + h, x + w * 0.5, y + h);
  cairo_curve_to(cr, x + w * 0.2, y + h, x, y + h, x, y + h * 0.85);
  cairo_line_to(cr, x, y + h * 0.35);
  cairo_curve_to(cr, x, y + h * 0.15, x + w * 0.15, y, x + w * 0.5, y);
  cairo_close_path(cr);
  c.circle(cx, y + h * 0.14, w * 0.07);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  c.fillVertical(y, y + h, lighter(bronze, 0.3), darker(bronze, 0.2));
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  c.roundedRect(x + w * 0.12, y + h * 0.28, w * 0.76, h * 0.62, w * 0.12);
  c.stroke(darker(bronze, 0.35), std::max(1.0, w * 0.04));
  c.text("虎", x + w * 0.18, y + h * 0.32, w * 0.64, h * 0.54, darker(bronze, 0.5), h * 0.5);
  // The dashed line marks the split. Clearing the dash afterwards keeps later strokes solid.
  const double dash[] = {w * 0.05, w * 0.05};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, cx, y + h * 0.24);
  cairo_line_to(cr, cx, y + h * 0.96);
  c.stroke(withAlpha(darker(bronze, 0.5), 0.6), std::max(0.6, w * 0.02));
  cairo_set_dash(cr, nullptr, 0, 0);
}

// A gift: a wrapped box, an opened empty box, a tiger tally or a red packet, over a band.
bool gift(Context& k) {
  // "area" confines the drawing, by default the whole picture, and s is its shorter side. Colours:
  // 0 the box, 1 the band and glow, 2 the caption, 3 the caption band, 4 the tally in "pair".
  // Styles: box, open, tally, pair, packet; any other value draws only glow and caption.
  const auto& e = k.e;
  const std::string style = e.option("style", "box");
  const Rgba box = e.colour(0, kAccent), band = e.colour(1, kGold), text = e.colour(2, kWhite);
  const Box a = boxOption(e, "area", {0, 0, k.W, k.H});
  cairo_t* cr = k.cr;
  const double s = std::min(a.w, a.h);
  const double cx = a.x + a.w / 2;
  if (e.option("glow") == "yes") {
    k.c.circle(cx, a.y + a.h / 2, s * 0.5);
    k.c.fillRadial(cx, a.y + a.h / 2, s * 0.5, withAlpha(band, 0.55), withAlpha(band, 0));
  }
  if (style == "box" || style == "open") {
    // The box's foot sits 0.1·s above the area's bottom.
    const double bw = s * 0.62, bh = s * 0.42, bx = cx - bw / 2, by = a.y + a.h - bh - s * 0.1;
    k.c.roundedRect(bx, by, bw, bh, 2);
    k.c.fillVertical(by, by + bh, box, darker(box, 0.25));
    if (style == "box") {
      k.c.rect(cx - bw * 0.08, by, bw * 0.16, bh);
      k.c.fill(band);
      // The lid is 12% wider than the box. The bow is two squashed circles tilted ±0.45 radians,
      // stroked after the restore so the line width is not squashed.
      const double lw = bw * 1.12, lh = s * 0.13, lx = cx - lw / 2, ly = by - lh;
      k.c.roundedRect(lx, ly, lw, lh, 2);
      k.c.fillVertical(ly, ly + lh, lighter(box, 0.2), box);
      k.c.rect(cx - bw * 0.08, ly, bw * 0.16, lh);
      k.c.fill(lighter(band, 0.2));
      for (double side : {-1.0, 1.0}) {
        cairo_save(cr);
        cairo_translate(cr, cx + side * s * 0.1, ly - s * 0.06);
        cairo_rotate(cr, side * 0.45);
        cairo_scale(cr, 1, 0.55);
        k.c.circle(0, 0, s * 0.11);
        cairo_restore(cr);
        k.c.stroke(band, s * 0.04);
      }
    } else {
      // The open box shows a dark inside. The lid is rotated −0.5 radians about the box's
      // top-left, leaning up and away.
      k.c.rect(bx + 3, by + 3, bw - 6, bh * 0.35);
      k.c.fill(darker(box, 0.5));
      cairo_save(cr);
      cairo_translate(cr, bx + bw * 0.05, by - s * 0.02);
      cairo_rotate(cr, -0.5);
      k.c.roundedRect(-bw * 0.1, -s * 0.13, bw * 1.05, s * 0.13, 2);
      k.c.fillVertical(-s * 0.13, 0, lighter(box, 0.2), box);
      cairo_restore(cr);
    }
  } else if (style == "tally") {
    tally(k.c, cr, cx, a.y + a.h / 2, s * 0.56, s * 0.8, box);
  } else if (style == "pair") {
    // A time coin and a tiger tally side by side, their counts written on the band below.
    const double r = s * 0.36, y = a.y + a.h / 2;
    k.c.circle(a.x + a.w * 0.27, y, r);
    k.c.fillVertical(y - r, y + r, lighter(band, 0.3), darker(band, 0.15));
    k.c.circle(a.x + a.w * 0.27, y, r * 0.72);
    k.c.stroke(darker(band, 0.3), 1.2);
    k.c.text("金", a.x + a.w * 0.27 - r * 0.5, y - r * 0.5, r, r, darker(band, 0.45), r);
    tally(k.c, cr, a.x + a.w * 0.73, y, r * 1.45, r * 2.05, e.colour(4, {0.79, 0.54, 0.17, 1}));
  } else if (style == "packet") {
    // The flap is a curve across the top 28–42% of the packet. The clasp circle carries the "mark"
    // option, "福" by default.
    const double pw = s * 0.62, ph = s * 0.86, px = cx - pw / 2, py = a.y + (a.h - ph) / 2;
    k.c.roundedRect(px, py, pw, ph, s * 0.05);
    k.c.fillVertical(py, py + ph, box, darker(box, 0.2));
    cairo_move_to(cr, px, py + ph * 0.28);
    cairo_curve_to(cr, px + pw * 0.3, py + ph * 0.42, px + pw * 0.7, py + ph * 0.42, px + pw,
                   py + ph * 0.28);
    cairo_line_to(cr, px + pw, py + s * 0.05);
    cairo_line_to(cr, px, py + s * 0.05);
    cairo_close_path(cr);
    k.c.fill(lighter(box, 0.12));
    k.c.circle(cx, py + ph * 0.4, pw * 0.17);
    k.c.fillVertical(py + ph * 0.3, py + ph * 0.5, lighter(band, 0.3), band);
    k.c.text(e.option("mark", "福"), cx - pw * 0.12, py + ph * 0.4 - pw * 0.12, pw * 0.24,
             pw * 0.24, darker(box, 0.1), pw * 0.2);
  }
  // No caption is drawn without a capbox. capband=yes puts a pill behind it.
  const Box cb = boxOption(e, "capbox", {});
  if (cb.w > 0) {
    if (e.option("capband") == "yes") {
      k.c.roundedRect(cb.x, cb.y, cb.w, cb.h, cb.h / 2);
      k.c.fill(e.colour(3, darker(box, 0.35)));
    }
    k.c.text(e.caption, cb.x + 2, cb.y, cb.w - 4, cb.h, text, cb.h * 0.72, true, Align::Center,
             withAlpha(darker(box, 0.6), 0.8), 1.5);
  }
  return true;
}

// An ellipse path centred on (cx, cy).
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // A unit circle drawn under a scaled matrix. The restore keeps the path's shape but returns the
  // matrix, so later strokes are not distorted.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// A portrait: head and shoulders on a ground, with hair, a headgear and armour as asked.
// Colours: ground top, ground bottom, skin, hair, clothes, trim (headgear, collar, armour).
bool face(Context& k) {
  // Drawn back to front: ground, rays, back hair or hood, neck and shoulders, collar, armour,
  // ears, face, top hair, features, beard or smile, headgear, and then the ring outside the clip.
  // Example: on 100x100 the defaults give r=24, rx=21.12 and ry=24.96, centred at (50, 43).
  const auto& e = k.e;
  cairo_t* cr = k.cr;
  const Rgba groundTop = e.colour(0, {0.75, 0.85, 0.95, 1}), groundBottom = e.colour(1, groundTop);
  const Rgba skin = e.colour(2, kSkinTones[0]), hair = e.colour(3, kHairTones[0]);
  const Rgba clothes = e.colour(4, kShirtTones[1]), trim = e.colour(5, kGold);
  const std::string hairStyle = e.option("hair", "short"), gear = e.option("headgear", "none");
  const double s = std::min(k.W, k.H);
  const double cx = k.W / 2, cy = k.H * e.number("heady", 0.43);
  const double r = s * e.number("headsize", 0.24), rx = r * 0.88, ry = r * 1.04;
  const bool circle = e.option("shape", "square") == "circle";

  if (circle)
    k.c.circle(k.W / 2, k.H / 2, s / 2);
  else
    k.c.rect(0, 0, k.W, k.H);
  k.c.fillVertical(0, k.H, groundTop, groundBottom);
  // This save holds the circle clip until the restore near the end, so the ring after it is not
  // clipped.
  cairo_save(cr);
  if (circle) {
    k.c.circle(k.W / 2, k.H / 2, s / 2);
    cairo_clip(cr);
  }
  if (e.option("motif") == "rays") {
    for (int i = 0; i < 24; i += 2) {
      cairo_move_to(cr, cx, cy);
      cairo_arc(cr, cx, cy, k.W + k.H, i * pi / 12, (i + 1) * pi / 12);
      cairo_close_path(cr);
    }
    k.c.fill(withAlpha(kWhite, 0.12));
  }

  // Behind the head: long hair or the back of a hood.
  if (hairStyle == "long") {
    k.c.roundedRect(cx - rx * 1.2, cy - ry * 0.9, rx * 2.4, ry * 2.6, rx * 0.9);
    k.c.fill(hair);
  }
  if (gear == "hood") {
    ellipse(cr, cx, cy - ry * 0.05, rx * 1.55, ry * 1.45);
    k.c.fillVertical(cy - ry * 1.5, cy + ry * 1.4, lighter(trim, 0.1), darker(trim, 0.25));
  }

  // Neck and shoulders, a collar in the trim colour, armour plates when asked.
  const double neckTop = cy + ry * 0.55, shoulder = cy + ry * 1.22;
  // The neck reaches 0.3·r past the shoulder line so it tucks under the clothes.
  k.c.rect(cx - rx * 0.36, neckTop, rx * 0.72, shoulder - neckTop + r * 0.3);
  k.c.fill(darker(skin, 0.08));
  // The shoulders are at most 98% of W and 96% of s wide. The path ends at H+1, which hides the
  // bottom edge.
  const double sw = std::min(k.W * 0.98, s * 0.96);
  cairo_new_path(cr);
  cairo_move_to(cr, cx - sw / 2, k.H + 1);
  cairo_curve_to(cr, cx - sw / 2, shoulder + r * 0.4, cx - sw * 0.36, shoulder, cx - rx * 0.5,
                 shoulder);
  cairo_line_to(cr, cx + rx * 0.5, shoulder);
  cairo_curve_to(cr, cx + sw * 0.36, shoulder, cx + sw / 2, shoulder + r * 0.4, cx + sw / 2,
                 k.H + 1);
  cairo_close_path(cr);
  k.c.fillVertical(shoulder, k.H, lighter(clothes, 0.1), darker(clothes, 0.2));
  // A skin-coloured V-neck, then a collar line in the trim colour around it.
  cairo_move_to(cr, cx - rx * 0.5, shoulder);
  cairo_line_to(cr, cx, shoulder + r * 0.75);
  cairo_line_to(cr, cx + rx * 0.5, shoulder);
  cairo_close_path(cr);
  k.c.fill(darker(skin, 0.05));
  cairo_move_to(cr, cx - rx * 0.62, shoulder - 0.5);
  cairo_line_to(cr, cx, shoulder + r * 0.85);
  cairo_line_to(cr, cx + rx * 0.62, shoulder - 0.5);
  k.c.stroke(trim, r * 0.14);
  // armour=yes adds an oval plate on each shoulder, filled and then outlined, and a stud on the
  // chest.
  if (e.option("armour") == "yes") {
    for (double side : {-1.0, 1.0}) {
      ellipse(cr, cx + side * sw * 0.34, shoulder + r * 0.45, sw * 0.17, r * 0.42);
      k.c.fillVertical(shoulder, shoulder + r, lighter(trim, 0.25), darker(trim, 0.2));
      ellipse(cr, cx + side * sw * 0.34, shoulder + r * 0.45, sw * 0.17, r * 0.42);
      k.c.stroke(darker(trim, 0.4), r * 0.06);
    }
    k.c.circle(cx, shoulder + r * 1.25, r * 0.16);
    k.c.fill(trim);
  }

  // Ears, then the face, lighter at the brow.
  for (double side : {-1.0, 1.0}) {
    ellipse(cr, cx + side * rx * 0.98, cy + ry * 0.08, r * 0.16, r * 0.22);
    k.c.fill(darker(skin, 0.06));
  }
  ellipse(cr, cx, cy, rx, ry);
  k.c.fillVertical(cy - ry, cy + ry, lighter(skin, 0.06), darker(skin, 0.05));

  // Hair over the top of the head, down to a fringe swept to one side.
  if (hairStyle != "none" && gear != "helmet" && gear != "hood") {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - rx * 1.3, cy + ry * 0.05);
    cairo_line_to(cr, cx - rx * 0.92, cy + ry * 0.05);
    cairo_curve_to(cr, cx - rx * 0.8, cy - ry * 0.45, cx - rx * 0.2, cy - ry * 0.6, cx + rx * 0.2,
                   cy - ry * 0.42);
    cairo_curve_to(cr, cx + rx * 0.5, cy - ry * 0.3, cx + rx * 0.8, cy - ry * 0.35,
                   cx + rx * 0.95, cy - ry * 0.1);
    cairo_line_to(cr, cx + rx * 1.3, cy - ry * 0.1);
    cairo_line_to(cr, cx + rx * 1.3, cy - ry * 2.5);
    cairo_line_to(cr, cx - rx * 1.3, cy - ry * 2.5);
    cairo_close_path(cr);
    cairo_clip(cr);
    ellipse(cr, cx, cy - ry * 0.06, rx * 1.09, ry * 1.1);
    k.c.fillVertical(cy - ry * 1.2, cy, lighter(hair, 0.12), hair);
    cairo_restore(cr);
    // Spiky hair adds five spikes spread from 1.15π to 1.85π around the crown. A bun is a circle
    // on top with a trim-coloured band.
    if (hairStyle == "spiky") {
      cairo_new_path(cr);
      for (int i = 0; i < 5; ++i) {
        const double a = pi * (1.15 + i * 0.175);
        const double bx = cx + std::cos(a) * rx * 1.0, by = cy - ry * 0.06 + std::sin(a) * ry;
        cairo_move_to(cr, bx - r * 0.22, by + r * 0.1);
        cairo_line_to(cr, cx + std::cos(a) * rx * 1.45, cy + std::sin(a) * ry * 1.4);
        cairo_line_to(cr, bx + r * 0.22, by + r * 0.1);
        cairo_close_path(cr);
      }
      k.c.fill(hair);
    } else if (hairStyle == "bun") {
      k.c.circle(cx, cy - ry * 1.12, r * 0.36);
      k.c.fill(hair);
      k.c.rect(cx - r * 0.3, cy - ry * 0.98, r * 0.6, r * 0.1);
      k.c.fill(trim);
    }
  }

  // The face: brows, eyes with a glint, nose, a smile and a touch of colour on the cheeks.
  const Rgba dark{0.16, 0.12, 0.11, 1};
  // Per side: a brow in a shade darker than the hair, an eye with a white glint, and a faint
  // blush.
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, cx + side * rx * 0.2, cy - ry * 0.25);
    cairo_line_to(cr, cx + side * rx * 0.58, cy - ry * 0.22);
    k.c.stroke(darker(hair, 0.1), r * 0.08);
    ellipse(cr, cx + side * rx * 0.38, cy + ry * 0.04, r * 0.09, r * 0.12);
    k.c.fill(dark);
    k.c.circle(cx + side * rx * 0.38 + r * 0.03, cy + ry * 0.0, r * 0.035);
    k.c.fill(kWhite);
    k.c.circle(cx + side * rx * 0.56, cy + ry * 0.34, r * 0.13);
    k.c.fill({0.95, 0.45, 0.45, 0.25});
  }
  cairo_move_to(cr, cx, cy + ry * 0.12);
  cairo_line_to(cr, cx - r * 0.06, cy + ry * 0.3);
  cairo_line_to(cr, cx + r * 0.04, cy + ry * 0.32);
  k.c.stroke(darker(skin, 0.22), r * 0.05);
  // beard=yes draws a crescent from cheek to cheek with a mouth on it; otherwise a smile arc is
  // drawn.
  if (e.option("beard") == "yes") {
    cairo_new_path(cr);
    cairo_move_to(cr, cx - rx * 0.9, cy + ry * 0.2);
    cairo_curve_to(cr, cx - rx * 0.8, cy + ry * 1.1, cx - rx * 0.3, cy + ry * 1.35, cx,
                   cy + ry * 1.38);
    cairo_curve_to(cr, cx + rx * 0.3, cy + ry * 1.35, cx + rx * 0.8, cy + ry * 1.1, cx + rx * 0.9,
                   cy + ry * 0.2);
    cairo_curve_to(cr, cx + rx * 0.6, cy + ry * 0.45, cx + rx * 0.3, cy + ry * 0.38, cx,
                   cy + ry * 0.4);
    cairo_curve_to(cr, cx - rx * 0.3, cy + ry * 0.38, cx - rx * 0.6, cy + ry * 0.45,
                   cx - rx * 0.9, cy + ry * 0.2);
    cairo_close_path(cr);
    k.c.fill(hair);
    ellipse(cr, cx, cy + ry * 0.58, rx * 0.3, ry * 0.12);
    k.c.fill({0.62, 0.22, 0.22, 1});
  } else {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy + ry * 0.38, rx * 0.3, pi * 0.15, pi * 0.85);
    k.c.stroke({0.72, 0.24, 0.24, 1}, r * 0.08);
  }

  // Headgear over it all.
  if (gear == "helmet") {
    // The helmet is a dome, a brim, cheek guards and a nose guard, with a plume in colour 6.
    cairo_new_path(cr);
    cairo_move_to(cr, cx - rx * 1.16, cy - ry * 0.18);
    cairo_curve_to(cr, cx - rx * 1.2, cy - ry * 1.5, cx + rx * 1.2, cy - ry * 1.5, cx + rx * 1.16,
                   cy - ry * 0.18);
    cairo_close_path(cr);
    k.c.fillVertical(cy - ry * 1.3, cy - ry * 0.2, lighter(trim, 0.35), darker(trim, 0.15));
    k.c.roundedRect(cx - rx * 1.22, cy - ry * 0.34, rx * 2.44, ry * 0.2, r * 0.06);
    k.c.fill(darker(trim, 0.3));
    for (double side : {-1.0, 1.0}) {
      k.c.roundedRect(cx + side * rx * 1.02 - rx * 0.16, cy - ry * 0.2, rx * 0.32, ry * 0.72,
                      r * 0.08);
      k.c.fill(darker(trim, 0.1));
    }
    k.c.rect(cx - rx * 0.07, cy - ry * 0.2, rx * 0.14, ry * 0.38);
    k.c.fill(darker(trim, 0.3));
    cairo_new_path(cr);
    cairo_move_to(cr, cx - r * 0.08, cy - ry * 1.16);
    cairo_curve_to(cr, cx - r * 0.1, cy - ry * 1.7, cx + r * 0.6, cy - ry * 1.8, cx + r * 0.9,
                   cy - ry * 1.45);
    cairo_curve_to(cr, cx + r * 0.5, cy - ry * 1.5, cx + r * 0.2, cy - ry * 1.35, cx + r * 0.1,
                   cy - ry * 1.14);
    cairo_close_path(cr);
    k.c.fill(e.colour(6, {0.85, 0.12, 0.12, 1}));
  } else if (gear == "hat") {
    k.c.roundedRect(cx - rx * 0.78, cy - ry * 1.62, rx * 1.56, ry * 1.05, rx * 0.35);
    k.c.fillVertical(cy - ry * 1.62, cy - ry * 0.5, lighter(trim, 0.15), trim);
    k.c.roundedRect(cx - rx * 1.05, cy - ry * 0.72, rx * 2.1, ry * 0.26, ry * 0.1);
    k.c.fill(darker(trim, 0.25));
    k.c.circle(cx, cy - ry * 1.05, r * 0.14);
    k.c.fill(e.colour(6, kGold));
  } else if (gear == "hood") {
    // The clip stops the hood's front at 0.7·ry below the eyes. The even-odd rule leaves the face
    // opening clear, so the hood frames the face over the back drawn earlier.
    cairo_save(cr);
    k.c.rect(0, 0, k.W, cy + ry * 0.7);
    cairo_clip(cr);
    ellipse(cr, cx, cy - ry * 0.05, rx * 1.55, ry * 1.45);
    ellipse(cr, cx, cy + ry * 0.08, rx * 1.02, ry * 1.0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    k.c.fillVertical(cy - ry * 1.5, cy + ry, lighter(trim, 0.12), darker(trim, 0.15));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_restore(cr);
    ellipse(cr, cx, cy + ry * 0.08, rx * 1.02, ry * 1.0);
    k.c.stroke(darker(trim, 0.35), r * 0.06);
  } else if (gear == "band") {
    k.c.rect(cx - rx * 1.02, cy - ry * 0.5, rx * 2.04, ry * 0.18);
    k.c.fill(trim);
    cairo_move_to(cr, cx + rx * 0.95, cy - ry * 0.42);
    cairo_line_to(cr, cx + rx * 1.45, cy - ry * 0.05);
    cairo_move_to(cr, cx + rx * 0.95, cy - ry * 0.42);
    cairo_line_to(cr, cx + rx * 1.35, cy + ry * 0.2);
    k.c.stroke(trim, r * 0.12);
  } else if (gear == "crown") {
    cairo_new_path(cr);
    const double base = cy - ry * 0.85, tip = cy - ry * 1.5, w = rx * 1.1;
    cairo_move_to(cr, cx - w / 2, base);
    cairo_line_to(cr, cx - w / 2, tip + ry * 0.2);
    cairo_line_to(cr, cx - w / 4, base - ry * 0.25);
    cairo_line_to(cr, cx, tip);
    cairo_line_to(cr, cx + w / 4, base - ry * 0.25);
    cairo_line_to(cr, cx + w / 2, tip + ry * 0.2);
    cairo_line_to(cr, cx + w / 2, base);
    cairo_close_path(cr);
    k.c.fillVertical(tip, base, lighter(trim, 0.3), darker(trim, 0.1));
    k.c.circle(cx, base - ry * 0.14, r * 0.08);
    k.c.fill({0.85, 0.12, 0.2, 1});
  }
  cairo_restore(cr);
  // The ring is inset by half its width, s·0.02, so it stays inside the picture.
  if (e.option("ring") == "yes") {
    if (circle)
      k.c.circle(k.W / 2, k.H / 2, s / 2 - s * 0.02);
    else
      k.c.rect(s * 0.02, s * 0.02, k.W - s * 0.04, k.H - s * 0.04);
    k.c.stroke(withAlpha(kWhite, 0.85), s * 0.04);
  }
  return true;
}

// A photo of an event: a room with a banner (the caption) and what happened there: players at
// their screens (hall), a stage before an audience (stage), a prize podium (podium), a party
// under lanterns (party) or a group photo (group). Colours: wall top, wall foot, floor, banner,
// banner text.
bool scene(Context& k) {
  // Colours: 0 and 1 the wall, 2 the floor, 3 the banner, 4 the banner text. The horizon is 0.62·H
  // by default. Every setting draws from the same dice, seed 11 by default, so changing the seed
  // changes the people and screens.
  const auto& e = k.e;
  cairo_t* cr = k.cr;
  const Rgba wallTop = e.colour(0, {0.86, 0.88, 0.92, 1}), wallFoot = e.colour(1, wallTop);
  const Rgba floor = e.colour(2, {0.55, 0.45, 0.38, 1}), banner = e.colour(3, kAccent);
  const Rgba bannerText = e.colour(4, kWhite);
  const std::string setting = e.option("setting", "group");
  Dice dice{static_cast<unsigned>(e.number("seed", 11))};
  const double W = k.W, H = k.H, horizon = H * e.number("horizon", 0.62);

  k.c.rect(0, 0, W, horizon);
  k.c.fillVertical(0, horizon, wallTop, wallFoot);
  k.c.rect(0, horizon, W, H - horizon);
  k.c.fillVertical(horizon, H, floor, darker(floor, 0.3));
  k.c.rect(0, horizon - 1, W, 2);
  k.c.fill(withAlpha(darker(wallFoot, 0.3), 0.6));
  // Ceiling lights: a fitting each, with a faint cone of light under it.
  for (int i = 0; i < 4; ++i) {
    // Four fittings at 12.5%, 37.5%, 62.5% and 87.5% of W. Each cone widens to 1.4 fittings at 55%
    // of the horizon. The fittings start at y=−2, so their top edge is hidden.
    const double x = W * (0.125 + i * 0.25), fw = W * 0.07;
    cairo_move_to(cr, x - fw / 2, 0);
    cairo_line_to(cr, x + fw / 2, 0);
    cairo_line_to(cr, x + fw * 1.4, horizon * 0.55);
    cairo_line_to(cr, x - fw * 1.4, horizon * 0.55);
    cairo_close_path(cr);
    k.c.fillVertical(0, horizon * 0.55, withAlpha(kWhite, 0.16), withAlpha(kWhite, 0));
    k.c.roundedRect(x - fw / 2, -2, fw, H * 0.03, 1.5);
    k.c.fill({0.9, 0.9, 0.88, 1});
  }

  // Draws nothing when the caption is empty. The banner is 68% of W, centred, with posts at both
  // ends and two gold stripes.
  auto drawBanner = [&](double y, double h) {
    if (e.caption.empty()) return;
    const double bw = W * 0.68, bx = (W - bw) / 2;
    k.c.rect(bx - 2, y - h * 0.1, 1.5, h * 1.2);
    k.c.fill(darker(banner, 0.4));
    k.c.rect(bx + bw + 0.5, y - h * 0.1, 1.5, h * 1.2);
    k.c.fill(darker(banner, 0.4));
    k.c.rect(bx, y, bw, h);
    k.c.fillVertical(y, y + h, lighter(banner, 0.1), darker(banner, 0.15));
    k.c.rect(bx, y + h * 0.08, bw, h * 0.06);
    k.c.fill(withAlpha(kGold, 0.8));
    k.c.rect(bx, y + h * 0.86, bw, h * 0.06);
    k.c.fill(withAlpha(kGold, 0.8));
    k.c.text(e.caption, bx + h * 0.3, y, bw - h * 0.6, h, bannerText, h * 0.6, true,
             Align::Center, withAlpha(darker(banner, 0.5), 0.8), std::max(0.8, h * 0.05));
  };

  if (setting == "hall") {
    drawBanner(H * 0.08, H * 0.15);
    // A row of tables with a screen each, players sitting before them, seen from behind.
    const int seats = 4;
    const double tableY = horizon + H * 0.06;
    k.c.rect(0, tableY, W, H * 0.05);
    k.c.fill({0.28, 0.26, 0.25, 1});
    for (int i = 0; i < seats; ++i) {
      const double x = W * (i + 0.5) / seats, sw = W * 0.17, sh = H * 0.16;
      const double sy = tableY - sh - H * 0.02;
      k.c.rect(x - W * 0.008, sy + sh, W * 0.016, H * 0.02);
      k.c.fill({0.2, 0.2, 0.22, 1});
      k.c.roundedRect(x - sw / 2, sy, sw, sh, 1.5);
      k.c.fill({0.12, 0.12, 0.14, 1});
      const Rgba glow = dice.pick(kShirtTones);
      k.c.rect(x - sw / 2 + 1.5, sy + 1.5, sw - 3, sh - 3);
      k.c.fillVertical(sy, sy + sh, lighter(glow, 0.35), darker(glow, 0.2));
      landscape(k.c, cr, x - sw / 2 + 1.5, sy + sh * 0.35, sw - 3, sh * 0.6 - 1.5,
                withAlpha(kWhite, 0.35));
    }
    crowd(k.c, cr, 0, W, H + 2, H * 0.36, seats, dice, true);
  } else if (setting == "stage") {
    // A screen on the wall, a presenter on the stage, the audience in front.
    const double sw = W * 0.46, sh = H * 0.3, sx = (W - sw) / 2, sy = H * 0.06;
    k.c.rect(sx - 2, sy - 2, sw + 4, sh + 4);
    k.c.fill({0.15, 0.15, 0.17, 1});
    k.c.rect(sx, sy, sw, sh);
    k.c.fillVertical(sy, sy + sh, lighter(banner, 0.3), darker(banner, 0.1));
    k.c.text(e.caption, sx + 4, sy, sw - 8, sh, bannerText, sh * 0.3, true, Align::Center,
             withAlpha(darker(banner, 0.5), 0.8), 1);
    const double stageY = horizon - H * 0.02;
    k.c.rect(W * 0.1, stageY, W * 0.8, H * 0.1);
    k.c.fillVertical(stageY, stageY + H * 0.1, {0.45, 0.3, 0.22, 1}, {0.3, 0.2, 0.15, 1});
    figure(k.c, cr, W * 0.68, stageY + 1, H * 0.3, {0.2, 0.23, 0.27, 1}, kSkinTones[1],
           kHairTones[0], false);
    k.c.rect(W * 0.3 - 1, stageY - H * 0.16, 2, H * 0.16);
    k.c.fill({0.25, 0.25, 0.27, 1});
    k.c.roundedRect(W * 0.3 - W * 0.04, stageY - H * 0.2, W * 0.08, H * 0.06, 1);
    k.c.fill({0.35, 0.25, 0.2, 1});
    crowd(k.c, cr, -W * 0.05, W * 1.05, H + 2, H * 0.3, 7, dice, true);
  } else if (setting == "podium") {
    drawBanner(H * 0.07, H * 0.14);
    // Three steps, a winner on each, the trophy over the first.
    const double base = H * 0.92, stepW = W * 0.2;
    const struct {
      double x, h;
      Rgba medal;
    } steps[] = {{0.5, 0.26, kGold}, {0.3, 0.18, {0.8, 0.82, 0.86, 1}}, {0.7, 0.12, {0.8, 0.5, 0.25, 1}}};
    for (const auto& st : steps) {
      const double x = W * st.x - stepW / 2, top = base - H * st.h;
      k.c.rect(x, top, stepW, H * st.h);
      k.c.fillVertical(top, base, {0.96, 0.96, 0.97, 1}, {0.78, 0.8, 0.84, 1});
      k.c.rect(x, top, stepW, H * 0.025);
      k.c.fill(banner);
      figure(k.c, cr, W * st.x, top, H * 0.3, dice.pick(kShirtTones), dice.pick(kSkinTones),
             dice.pick(kHairTones), false);
      k.c.circle(W * st.x, top - H * 0.09, H * 0.022);
      k.c.fill(st.medal);
    }
    const double ts = H * 0.16;
    // The trophy rests just above the centre winner's head, whose top is base − 0.26·H − 0.3·H.
    Glyphs::draw(k.c, "trophy", W * 0.5 - ts / 2, base - H * 0.26 - H * 0.3 - ts * 0.95, ts,
                 kGold);
    // Forty confetti flecks over the wall, coloured from the dice.
    for (int i = 0; i < 40; ++i) {
      const double x = dice.next() * W, y = dice.next() * horizon;
      k.c.rect(x, y, 1.6, 1.0);
      k.c.fill(withAlpha(dice.pick(kShirtTones), 0.9));
    }
  } else if (setting == "party") {
    // People behind the table are drawn first, so the table covers their lower half. Six plates go
    // on the table, and five guests seen from behind sit in front.
    for (double l : {0.07, 0.93})
      lantern(k.c, cr, l * W, H * 0.13, std::min(W, H) * 0.07, {0.85, 0.08, 0.08, 1}, kGold);
    drawBanner(H * 0.06, H * 0.14);
    // A long table, people around it.
    crowd(k.c, cr, W * 0.04, W * 0.96, horizon + H * 0.12, H * 0.34, 6, dice, false);
    const double ty = horizon + H * 0.1;
    k.c.roundedRect(W * 0.06, ty, W * 0.88, H * 0.1, 2);
    k.c.fillVertical(ty, ty + H * 0.1, {0.95, 0.93, 0.9, 1}, {0.85, 0.82, 0.78, 1});
    for (int i = 0; i < 6; ++i) {
      const double x = W * (0.14 + i * 0.145);
      ellipse(cr, x, ty + H * 0.035, W * 0.035, H * 0.018);
      k.c.fill(dice.pick(kShirtTones));
    }
    crowd(k.c, cr, -W * 0.02, W * 1.02, H + 2, H * 0.28, 5, dice, true);
  } else {
    drawBanner(H * 0.08, H * 0.15);
    // A group photo: a back row standing, a front row a little lower.
    crowd(k.c, cr, W * 0.06, W * 0.94, horizon + H * 0.1, H * 0.34, 6, dice, false);
    crowd(k.c, cr, W * 0.02, W * 0.98, H + 2, H * 0.38, 5, dice, false);
  }
  return true;
}

// The keys are the values allowed in a manifest's kind field. The table is built once. A std::map
// keeps kinds() in sorted order.
const std::map<std::string, Paint>& kindsTable() {
  static const std::map<std::string, Paint> table = {
      {"icon", icon},         {"button", button}, {"switch", switchHalves}, {"bubble", bubble},
      {"field", field},       {"ribbon", ribbon}, {"plate", plate},         {"frame", frame},
      {"scanline", scanline}, {"bar", bar},       {"head", head},           {"photo", photo},
      {"cover", cover},       {"prize", prize},   {"poster", poster},       {"gift", gift},
      {"face", face},         {"scene", scene},
  };
  return table;
}

}  // namespace

bool ArtPainter::paint(cairo_t* cr, const ArtEntry& entry, std::string& error,
                       std::vector<ArtWord>* words) {
  // The lookup comes first, so an unknown kind draws nothing and leaves the context untouched.
  auto it = kindsTable().find(entry.kind);
  if (it == kindsTable().end()) {
    error = "no kind \"" + entry.kind + "\"";
    return false;
  }
  ArtCanvas canvas(cr);
  std::vector<ArtWord> drawn;
  // Every text drawn is collected at the entry's scale, and filtered after painting.
  if (words) canvas.keepWords(&drawn, entry.scale);
  // The save/restore keeps a painter's leftover state, such as caps, fill rule, clips and dash,
  // from reaching the caller. Round caps are the default for every painter.
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Context k{entry, canvas, cr, entry.width, entry.height, error};
  const bool ok = it->second(k);
  cairo_restore(cr);
  if (!words) return ok;
  // What the line gives the picture to say, not the marks a kind draws by itself ("福" on a
  // gift, a glyph's letters): its caption (each side of a switch's), its options' texts.
  std::vector<std::string> said{entry.caption};
  if (const auto slash = entry.caption.find('/'); slash != std::string::npos)
    said.insert(said.end(), {entry.caption.substr(0, slash), entry.caption.substr(slash + 1)});
  for (const auto& [key, value] : entry.options) said.push_back(value);
  const bool leftChosen = entry.option("side", "left") == "left";
  for (auto& word : drawn) {
    if (std::find(said.begin(), said.end(), word.text) == said.end()) continue;
    // The word's x is its box's left edge in picture points. A switch's left word starts at pad
    // and its right word after W/2, which decides the marking.
    if (entry.kind == "switch") word.chosen = (word.x < entry.width / 2) == leftChosen;
    words->push_back(std::move(word));
  }
  return ok;
}

// Names come out in the table's sorted order.
std::vector<std::string> ArtPainter::kinds() {
  std::vector<std::string> out;
  for (const auto& [name, paint] : kindsTable()) out.push_back(name);
  return out;
}

}  // namespace art
