#include "tools/art/ArtPainter.h"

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

const Rgba kWhite{1, 1, 1, 1};
const Rgba kAccent{232 / 255.0, 72 / 255.0, 49 / 255.0, 1};
const Rgba kDark{53 / 255.0, 58 / 255.0, 64 / 255.0, 1};
const Rgba kGold{1, 0.82, 0.36, 1};

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// "x,y,w,h" under the key, or the fallback.
Box boxOption(const ArtEntry& e, const std::string& key, Box fallback) {
  auto v = e.numbers(key);
  if (v.size() != 4) return fallback;
  return {v[0], v[1], v[2], v[3]};
}

// "x,y,w,h;x,y,w,h" under the key.
std::vector<Box> boxesOption(const ArtEntry& e, const std::string& key) {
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

struct Context {
  const ArtEntry& e;
  ArtCanvas& c;
  cairo_t* cr;
  double W, H;
  std::string& error;

  bool glyph(const std::string& name, double x, double y, double size, const Rgba& colour) {
    if (Glyphs::draw(c, name, x, y, size, colour)) return true;
    error = "no glyph \"" + name + "\"";
    return false;
  }
};

using Paint = std::function<bool(Context&)>;

// A glyph (or the caption as letters), alone or on a circle, rounded square or square.
bool icon(Context& k) {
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
    if (e.number("ring", 0) > 0) {
      const double ring = e.number("ring", 0);
      if (back == "circle")
        k.c.circle(k.W / 2, k.H / 2, s / 2 - ring / 2);
      else
        k.c.roundedRect(ring / 2, ring / 2, k.W - ring, k.H - ring, s * 0.22);
      k.c.stroke(e.colour(3, kGold), ring);
    }
  }
  const double gs = s * e.number("size", back == "none" ? 0.9 : 0.58);
  const double dy = e.number("dy", 0);
  const std::string name = e.option("glyph");
  if (name.empty()) {
    k.c.text(e.caption, (k.W - gs) / 2, (k.H - gs) / 2 + dy, gs, gs, fg, gs, true);
    return true;
  }
  return k.glyph(name, (k.W - gs) / 2, (k.H - gs) / 2 + dy, gs, fg);
}

// A raised button with its caption.
bool button(Context& k) {
  const auto& e = k.e;
  const Rgba top = e.colour(0, kAccent), bottom = e.colour(1, darker(top, 0.2));
  const Rgba text = e.colour(2, kWhite), border = e.colour(3, darker(bottom, 0.3));
  const double depth = 2.5, h = k.H - depth;
  const double r = e.number("r", h / 2);
  k.c.roundedRect(0, depth, k.W, h, r);
  k.c.fill(darker(bottom, 0.35));
  k.c.roundedRect(0, 0, k.W, h, r);
  k.c.fillVertical(0, h, top, bottom);
  k.c.roundedRect(r * 0.4 + 2, 1.5, k.W - r * 0.8 - 4, h * 0.42, r * 0.8);
  k.c.fill(withAlpha(kWhite, 0.22));
  k.c.roundedRect(0.5, 0.5, k.W - 1, h - 1, r);
  k.c.stroke(border, 1);
  k.c.text(e.caption, r * 0.5 + 4, 0, k.W - r - 8, h, text, h * 0.5, true, Align::Center,
           darker(bottom, 0.45), 2);
  return true;
}

// A two-sided title switch: both words, the chosen half filled.
bool switchHalves(Context& k) {
  const auto& e = k.e;
  const auto slash = e.caption.find('/');
  const std::string left = e.caption.substr(0, slash);
  const std::string right = slash == std::string::npos ? "" : e.caption.substr(slash + 1);
  const bool leftChosen = e.option("side", "left") == "left";
  const Rgba fill = e.colour(0, kWhite), chosen = e.colour(1, kDark), other = e.colour(2, kWhite);
  const Rgba line = e.colour(3, kWhite);
  const double r = k.H / 2 - 1;
  cairo_save(k.cr);
  k.c.rect(leftChosen ? 0 : k.W / 2, 0, k.W / 2, k.H);
  cairo_clip(k.cr);
  k.c.roundedRect(1, 1, k.W - 2, k.H - 2, r);
  k.c.fill(fill);
  cairo_restore(k.cr);
  k.c.roundedRect(1, 1, k.W - 2, k.H - 2, r);
  k.c.stroke(line, 1.5);
  const double pad = r * 0.6;
  k.c.text(left, pad, 0, k.W / 2 - pad * 1.5, k.H, leftChosen ? chosen : other, k.H * 0.56);
  k.c.text(right, k.W / 2 + pad / 2, 0, k.W / 2 - pad * 1.5, k.H, leftChosen ? other : chosen,
           k.H * 0.56);
  return true;
}

// A speech bubble with its tail high on the sender's side (the top cap keeps it whole).
bool bubble(Context& k) {
  const auto& e = k.e;
  const bool left = e.option("tail", "left") == "left";
  const Rgba top = e.colour(0, kWhite), bottom = e.colour(1, top), border = e.colour(2, top);
  const double tail = e.number("tailw", 6), r = e.number("r", 8);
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
  k.c.text(e.caption, 0, k.H * 0.08 + 1, k.W, k.H - notch - k.H * 0.08 - 3, e.colour(2, kWhite),
           k.W * 0.6);
  return true;
}

// A title plate: banner (pointed ends), pill or box, with its caption.
bool plate(Context& k) {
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
  if (style == "box") {
    shape(ew + 2);
    k.c.stroke(withAlpha(edge, 0.5), 0.8);
  }
  const double side = style == "banner" ? k.H * 0.45 : k.H * 0.3;
  k.c.text(e.caption, side, 0, k.W - 2 * side, k.H, text, k.H * e.number("text", 0.62), true,
           Align::Center, withAlpha(darker(bottom, 0.5), 0.8), e.number("outline", 0));
  return true;
}

// A frame with an open middle: scanner corners, a framed border, or a selection ring.
bool frame(Context& k) {
  const auto& e = k.e;
  const std::string style = e.option("style", "border");
  const Rgba edge = e.colour(0, kGold), inner = e.colour(1, withAlpha(edge, 0.5));
  cairo_t* cr = k.cr;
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
  k.c.roundedRect(t - 0.5, t - 0.5, k.W - 2 * t + 1, k.H - 2 * t + 1, std::max(0.0, r - t / 2));
  k.c.stroke(inner, 1);
  if (e.option("fill") == "yes") {
    k.c.roundedRect(t, t, k.W - 2 * t, k.H - 2 * t, std::max(0.0, r - t / 2));
    k.c.fill(e.colour(2, {0, 0, 0, 0.4}));
  }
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
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, k.W, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, left.r, left.g, left.b, left.a);
  cairo_pattern_add_color_stop_rgba(p, 1, right.r, right.g, right.b, right.a);
  k.c.rect(0, 0, k.W, k.H);
  cairo_set_source(k.cr, p);
  cairo_fill(k.cr);
  cairo_pattern_destroy(p);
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
  k.c.rect(0, 0, k.W, k.H / 2);
  k.c.fill(withAlpha(kWhite, 0.15));
  return true;
}

// A head picture: a person on a plain circle or square.
bool head(Context& k) {
  const auto& e = k.e;
  const Rgba figure = e.colour(0, kWhite), back = e.colour(1, {0.75, 0.77, 0.8, 1});
  const double s = std::min(k.W, k.H);
  if (e.option("shape", "circle") == "circle")
    k.c.circle(k.W / 2, k.H / 2, s / 2);
  else
    k.c.rect(0, 0, k.W, k.H);
  k.c.fillVertical(0, k.H, lighter(back, 0.12), back);
  cairo_save(k.cr);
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
  for (double x = -k.H; x < k.W; x += 4) {
    cairo_move_to(k.cr, x, k.H);
    cairo_line_to(k.cr, x + k.H, 0);
  }
  k.c.stroke(withAlpha(kWhite, 0.22), 0.6);
  cairo_restore(k.cr);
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
  for (const auto& s : boxesOption(e, "slots")) {
    k.c.roundedRect(s.x, s.y, s.w, s.h, s.h / 2);
    k.c.fill(e.colour(4, withAlpha(darker(bottom, 0.45), 0.8)));
  }
  return true;
}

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
  c.rect(cx - 0.5, 0, 1, cy - r);
  c.fill(trim);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, 1, 0.82);
  c.circle(0, 0, r);
  cairo_restore(cr);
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

// A composed picture: a ground, a motif, panels, an emblem, a title, lines, a button, dots.
bool poster(Context& k) {
  const auto& e = k.e;
  const Rgba top = e.colour(0, kAccent), bottom = e.colour(1, darker(top, 0.35));
  const Rgba title = e.colour(2, kGold), accent = e.colour(3, lighter(top, 0.3));
  cairo_t* cr = k.cr;
  k.c.rect(0, 0, k.W, k.H);
  k.c.fillVertical(0, k.H, top, bottom);
  const std::string motif = e.option("motif");
  if (motif == "rays") {
    const double cx = k.W / 2, cy = e.number("raysy", k.H * 0.35);
    for (int i = 0; i < 24; i += 2) {
      cairo_move_to(cr, cx, cy);
      cairo_arc(cr, cx, cy, k.W + k.H, i * pi / 12, (i + 1) * pi / 12);
      cairo_close_path(cr);
    }
    k.c.fill(withAlpha(accent, 0.12));
  } else if (motif == "stars") {
    unsigned seed = 7;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return ((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < 40; ++i) {
      const double x = next() * k.W, y = next() * k.H * 0.8, r = 0.8 + next() * 2.2;
      star(cr, x, y, r);
      k.c.fill(withAlpha(accent, 0.35 + next() * 0.5));
    }
  } else if (motif == "mountains") {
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
    for (int i = 0; i < 5; ++i) {
      const double y = k.H * (0.55 + i * 0.09);
      cairo_move_to(cr, 0, y);
      for (double x = 0; x <= k.W; x += k.W / 8)
        cairo_curve_to(cr, x + k.W / 32, y - 6, x + k.W / 16 + k.W / 32, y + 6, x + k.W / 8, y);
      k.c.stroke(withAlpha(accent, 0.25), 1.5);
    }
  }
  for (const auto& l : e.numbers("lanterns")) {
    lantern(k.c, cr, l * k.W, k.H * 0.09 + (static_cast<int>(l * 10) % 2) * k.H * 0.03,
            std::min(k.W, k.H) * 0.07, {0.85, 0.08, 0.08, 1}, kGold);
  }
  for (const auto& p : boxesOption(e, "panel")) {
    k.c.roundedRect(p.x, p.y, p.w, p.h, 8);
    k.c.fill(e.colour(4, {0, 0, 0, 0.28}));
    k.c.roundedRect(p.x + 0.5, p.y + 0.5, p.w - 1, p.h - 1, 8);
    k.c.stroke(withAlpha(title, 0.6), 1);
  }
  const auto disc = e.numbers("disc");
  if (disc.size() == 3) {
    k.c.circle(disc[0], disc[1], disc[2]);
    k.c.fillRadial(disc[0], disc[1] - disc[2] * 0.3, disc[2] * 1.2, lighter(accent, 0.35), accent);
    k.c.circle(disc[0], disc[1], disc[2] - 2);
    k.c.stroke(withAlpha(kWhite, 0.7), 3);
  }
  const auto gb = e.numbers("glyphbox");
  if (!e.option("glyph").empty() && gb.size() == 3 &&
      !k.glyph(e.option("glyph"), gb[0], gb[1], gb[2], e.colour(5, kWhite)))
    return false;
  const Box tb = boxOption(e, "title", {k.W * 0.08, k.H * 0.1, k.W * 0.84, k.H * 0.14});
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
  const auto dots = e.numbers("dots");
  if (dots.size() == 3) {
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
  const double dash[] = {w * 0.05, w * 0.05};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, cx, y + h * 0.24);
  cairo_line_to(cr, cx, y + h * 0.96);
  c.stroke(withAlpha(darker(bronze, 0.5), 0.6), std::max(0.6, w * 0.02));
  cairo_set_dash(cr, nullptr, 0, 0);
}

// A gift: a wrapped box, an opened empty box, a tiger tally or a red packet, over a band.
bool gift(Context& k) {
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
    const double bw = s * 0.62, bh = s * 0.42, bx = cx - bw / 2, by = a.y + a.h - bh - s * 0.1;
    k.c.roundedRect(bx, by, bw, bh, 2);
    k.c.fillVertical(by, by + bh, box, darker(box, 0.25));
    if (style == "box") {
      k.c.rect(cx - bw * 0.08, by, bw * 0.16, bh);
      k.c.fill(band);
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

const std::map<std::string, Paint>& kindsTable() {
  static const std::map<std::string, Paint> table = {
      {"icon", icon},         {"button", button}, {"switch", switchHalves}, {"bubble", bubble},
      {"field", field},       {"ribbon", ribbon}, {"plate", plate},         {"frame", frame},
      {"scanline", scanline}, {"bar", bar},       {"head", head},           {"photo", photo},
      {"cover", cover},       {"prize", prize},   {"poster", poster},       {"gift", gift},
  };
  return table;
}

}  // namespace

bool ArtPainter::paint(cairo_t* cr, const ArtEntry& entry, std::string& error) {
  auto it = kindsTable().find(entry.kind);
  if (it == kindsTable().end()) {
    error = "no kind \"" + entry.kind + "\"";
    return false;
  }
  ArtCanvas canvas(cr);
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Context k{entry, canvas, cr, entry.width, entry.height, error};
  const bool ok = it->second(k);
  cairo_restore(cr);
  return ok;
}

std::vector<std::string> ArtPainter::kinds() {
  std::vector<std::string> out;
  for (const auto& [name, paint] : kindsTable()) out.push_back(name);
  return out;
}

}  // namespace art
