/*
 * Draws named icon glyphs into a box on a Cairo context. Each glyph is a lambda in a name-keyed
 * table that draws through a Pen on a 24-unit grid. `draw` looks the name up, then maps the grid
 * onto the requested square with a translate and scale. It renders the lambda into a separate
 * group and paints that group, so `CAIRO_OPERATOR_CLEAR` cuts erase only the glyph's own ink.
 * `names` lists the table's keys in the map's sorted order.
 */
#include "tools/art/Glyphs.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace art {

namespace {

// Converts degrees to radians for `arc` and turns the gear's teeth in steps of pi/4.
constexpr double pi = std::numbers::pi;

// A glyph draws in grid units with the colour set as the source.
struct Pen {
  // The context is already translated and scaled by `draw`, so every coordinate and width a glyph
  // passes is in grid units.
  cairo_t* cr;
  // Set as the source again at each stroke or fill, because some glyphs, such as play, set a
  // different source in between.
  Rgba colour;
  // Supplies the circle, rounded-rectangle and text helpers that draw onto the same context.
  ArtCanvas& canvas;

  void move(double x, double y) { cairo_move_to(cr, x, y); }
  void line(double x, double y) { cairo_line_to(cr, x, y); }
  void curve(double x1, double y1, double x2, double y2, double x3, double y3) {
    cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
  }
  void close() { cairo_close_path(cr); }
  // Width is in grid units and scaled with the glyph: 2.8 at size 48 strokes 5.6 points wide.
  // Cairo's stroke clears the path, so each stroke starts the next shape afresh.
  void stroke(double width) {
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  }
  // Cairo's fill also clears the path, so sub-paths meant to combine, as in `fillEvenOdd`, must
  // all be built before one fill.
  void fill() {
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    cairo_fill(cr);
  }
  // Filled with holes: inner sub-paths cut out of outer ones.
  void fillEvenOdd() {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fill();
    // Puts back the winding rule, so later fills in the same glyph do not punch holes where shapes
    // overlap.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
  void circle(double cx, double cy, double r) { canvas.circle(cx, cy, r); }
  void box(double x, double y, double w, double h, double r = 0) {
    canvas.roundedRect(x, y, w, h, r);
  }
  // Angles are in degrees and run clockwise on screen, because y grows downwards. The new sub-path
  // keeps Cairo from drawing a line from the current point to the arc's start.
  void arc(double cx, double cy, double r, double fromDeg, double toDeg) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, fromDeg * pi / 180, toDeg * pi / 180);
  }
  // Takes flat x, y pairs and moves to the first pair, so the list must hold at least one pair.
  // Each later pair adds a line segment, and the loop's `i + 1` bound skips an odd trailing value.
  void polyline(std::initializer_list<double> xy) {
    auto it = xy.begin();
    move(it[0], it[1]);
    for (std::size_t i = 2; i + 1 < xy.size(); i += 2) line(it[i], it[i + 1]);
  }
  // A head and shoulders, centred on cx, the head's top at `top`, `s` wide.
  void person(double cx, double top, double s) {
    circle(cx, top + s * 0.25, s * 0.22);
    fill();
    move(cx - s / 2, top + s);
    curve(cx - s / 2, top + s * 0.62, cx - s * 0.25, top + s * 0.52, cx, top + s * 0.52);
    curve(cx + s * 0.25, top + s * 0.52, cx + s / 2, top + s * 0.62, cx + s / 2, top + s);
    close();
    fill();
  }
  // Text in the glyph's colour, bold, fitted into the grid box.
  void letters(const std::string& text, double x, double y, double w, double h) {
    // The box height also serves as the font size, and the text is drawn bold.
    canvas.text(text, x, y, w, h, colour, h, true);
  }
};

using Draw = std::function<void(Pen&)>;

// Built once, on the first call, as a function-local static. Lookups and `names` share the same
// instance.
const std::map<std::string, Draw>& table() {
  static const std::map<std::string, Draw> glyphs = {
      {"chevron-left",
       [](Pen& p) {
         p.polyline({15, 3.5, 7, 12, 15, 20.5});
         p.stroke(2.8);
       }},
      {"chevron-right",
       [](Pen& p) {
         p.polyline({9, 3.5, 17, 12, 9, 20.5});
         p.stroke(2.8);
       }},
      {"triangle-down",
       [](Pen& p) {
         p.polyline({4, 7, 20, 7, 12, 18});
         p.close();
         p.fill();
       }},
      {"triangle-up",
       [](Pen& p) {
         p.polyline({4, 17, 20, 17, 12, 6});
         p.close();
         p.fill();
       }},
      {"home",
       [](Pen& p) {
         p.polyline({2.5, 12, 12, 3.5, 21.5, 12});
         p.stroke(2.4);
         p.polyline({5.5, 10, 5.5, 21, 18.5, 21, 18.5, 10});
         p.stroke(2.2);
         p.box(10, 14, 4, 7, 0.5);
         p.fill();
       }},
      {"refresh",
       [](Pen& p) {
         // The arc stops short of a full turn, from -40 to 250 degrees, leaving a gap near the
         // top-right where the filled arrowhead sits.
         p.arc(12, 12.5, 7.5, -40, 250);
         p.stroke(2.4);
         p.polyline({14.5, 1.8, 19.5, 6.8, 12.8, 8.6});
         p.close();
         p.fill();
       }},
      {"share",
       [](Pen& p) {
         p.polyline({8.5, 9.5, 5, 9.5, 5, 21, 19, 21, 19, 9.5, 15.5, 9.5});
         p.stroke(2.2);
         p.polyline({12, 15, 12, 2.8});
         p.stroke(2.2);
         p.polyline({7.8, 7, 12, 2.8, 16.2, 7});
         p.stroke(2.2);
       }},
      {"handset",
       [](Pen& p) {
         // A quarter of a large circle forms the curved handle, and the two filled circles form
         // its ends.
         p.arc(19.5, 4.5, 13.5, 90, 180);
         p.stroke(3.6);
         p.circle(6, 5.5, 3.4);
         p.fill();
         p.circle(18.5, 18, 3.4);
         p.fill();
       }},
      {"pin",
       [](Pen& p) {
         p.move(12, 22.5);
         p.curve(8, 17.5, 4.5, 13.5, 4.5, 9.5);
         p.arc(12, 9.5, 7.5, 180, 360);
         p.curve(19.5, 13.5, 16, 17.5, 12, 22.5);
         p.close();
         p.circle(12, 9.5, 2.9);
         // The small circle is an inner sub-path, so even-odd filling leaves a round hole in the
         // pin's head.
         p.fillEvenOdd();
       }},
      {"magnifier",
       [](Pen& p) {
         p.circle(10, 10, 6.3);
         p.stroke(2.5);
         p.polyline({14.8, 14.8, 20.5, 20.5});
         p.stroke(3.2);
       }},
      {"person", [](Pen& p) { p.person(12, 2.5, 17); }},
      {"persons",
       [](Pen& p) {
         p.person(15.5, 4, 13.5);
         p.person(9, 2.5, 15.5);
       }},
      {"person-plus",
       [](Pen& p) {
         p.person(9.5, 3, 15.5);
         p.polyline({19.5, 3.5, 19.5, 11.5});
         p.stroke(2.4);
         p.polyline({15.5, 7.5, 23.5, 7.5});
         p.stroke(2.4);
       }},
      {"plus",
       [](Pen& p) {
         p.polyline({12, 4.5, 12, 19.5});
         p.stroke(2.8);
         p.polyline({4.5, 12, 19.5, 12});
         p.stroke(2.8);
       }},
      {"list",
       [](Pen& p) {
         for (double y : {6.0, 12.0, 18.0}) {
           p.polyline({9, y, 21, y});
           p.stroke(2.4);
           p.circle(4.5, y, 1.7);
           p.fill();
         }
       }},
      {"torch-off",
       [](Pen& p) {
         p.polyline({7, 3, 17, 3, 17, 7.5, 14.5, 11.5, 14.5, 21.5, 9.5, 21.5, 9.5, 11.5, 7, 7.5});
         p.close();
         p.stroke(1.8);
         p.polyline({3.5, 3.5, 20.5, 20.5});
         p.stroke(2);
       }},
      {"torch-on",
       [](Pen& p) {
         p.polyline({8, 7, 16, 7, 16, 10.5, 14, 13.5, 14, 22, 10, 22, 10, 13.5, 8, 10.5});
         p.close();
         p.fill();
         p.polyline({12, 1, 12, 4});
         p.stroke(1.8);
         p.polyline({5, 2.5, 7, 5});
         p.stroke(1.8);
         p.polyline({19, 2.5, 17, 5});
         p.stroke(1.8);
       }},
      {"arrow-up",
       [](Pen& p) {
         p.polyline({12, 20.5, 12, 4.5});
         p.stroke(2.8);
         p.polyline({5.5, 11, 12, 4.5, 18.5, 11});
         p.stroke(2.8);
       }},
      {"ring",
       [](Pen& p) {
         p.circle(12, 12, 9);
         p.stroke(2);
       }},
      {"tick",
       [](Pen& p) {
         p.polyline({4.5, 12.5, 10, 18, 19.5, 6.5});
         p.stroke(3);
       }},
      {"info",
       [](Pen& p) {
         p.circle(12, 12, 9.5);
         p.stroke(2);
         p.circle(12, 7.3, 1.6);
         p.fill();
         p.polyline({12, 11, 12, 17.5});
         p.stroke(2.6);
       }},
      {"question",
       [](Pen& p) {
         p.circle(12, 12, 9.5);
         p.stroke(2);
         p.letters("?", 7, 6, 10, 12);
       }},
      {"clock",
       [](Pen& p) {
         p.circle(12, 12, 9);
         p.stroke(2.2);
         p.polyline({12, 6.5, 12, 12, 16, 14.5});
         p.stroke(2.2);
       }},
      {"play",
       [](Pen& p) {
         p.circle(12, 12, 10.5);
         // The circle is filled with translucent black whatever the glyph's colour.
         // `fill_preserve` keeps the path, so the same circle is then outlined in the glyph's
         // colour.
         cairo_set_source_rgba(p.cr, 0, 0, 0, 0.35);
         cairo_fill_preserve(p.cr);
         p.stroke(1.5);
         p.polyline({9.5, 7, 17.5, 12, 9.5, 17});
         p.close();
         p.fill();
       }},
      {"lock",
       [](Pen& p) {
         // The stroke consumes the shackle's arc. The body box and keyhole circle are then filled
         // together even-odd, which cuts the keyhole out.
         p.arc(12, 10, 4.8, 180, 360);
         p.stroke(2.4);
         p.box(4.5, 10, 15, 11.5, 2);
         p.circle(12, 15, 1.8);
         p.fillEvenOdd();
       }},
      {"document",
       [](Pen& p) {
         p.polyline({5, 2.5, 15, 2.5, 19.5, 7, 19.5, 21.5, 5, 21.5});
         p.close();
         p.stroke(2);
         for (double y : {10.0, 14.0, 18.0}) {
           p.polyline({8.5, y, 16, y});
           p.stroke(1.8);
         }
       }},
      {"book",
       [](Pen& p) {
         p.move(12, 6);
         p.curve(9, 4, 5, 4, 2.5, 5);
         p.line(2.5, 19.5);
         p.curve(5, 18.5, 9, 18.5, 12, 20.5);
         p.curve(15, 18.5, 19, 18.5, 21.5, 19.5);
         p.line(21.5, 5);
         p.curve(19, 4, 15, 4, 12, 6);
         p.close();
         p.stroke(2);
         p.polyline({12, 6, 12, 20});
         p.stroke(1.8);
       }},
      {"gift",
       [](Pen& p) {
         p.box(3, 8, 18, 5, 1);
         p.fill();
         p.box(4.5, 13, 15, 9, 1);
         p.fill();
         // Drawn with the clear operator, this box erases a 2-unit strip down the box and lid. The
         // cut only affects the glyph because `draw` renders into its own group. OVER is restored
         // before the bow is drawn.
         cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
         p.box(11, 8, 2, 14);
         p.fill();
         cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
         p.move(12, 7.5);
         p.curve(9, 2, 4.5, 4, 7, 7.5);
         p.stroke(1.8);
         p.move(12, 7.5);
         p.curve(15, 2, 19.5, 4, 17, 7.5);
         p.stroke(1.8);
       }},
      {"shirt",
       [](Pen& p) {
         p.polyline({8.5,  3,    3,    6,    1.5,  11, 5.5, 12.5, 5.5,  21.5,
                     18.5, 21.5, 18.5, 12.5, 22.5, 11, 21,  6,    15.5, 3});
         p.curve(14.5, 5.5, 9.5, 5.5, 8.5, 3);
         p.close();
         p.fill();
       }},
      {"flag",
       [](Pen& p) {
         p.polyline({5, 2.5, 5, 22});
         p.stroke(2.4);
         p.move(5, 3.5);
         p.curve(10, 1.5, 13, 6, 20, 4);
         p.line(20, 13.5);
         p.curve(13, 15.5, 10, 11, 5, 13);
         p.close();
         p.fill();
       }},
      {"shield",
       [](Pen& p) {
         p.move(12, 2);
         p.line(20.5, 5);
         p.curve(20.5, 13, 17.5, 18.5, 12, 22);
         p.curve(6.5, 18.5, 3.5, 13, 3.5, 5);
         p.close();
         p.fill();
         cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
         p.polyline({8, 12, 11, 15, 16.5, 8.5});
         p.stroke(2.4);
         cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
       }},
      {"envelope",
       [](Pen& p) {
         p.box(2.5, 5, 19, 14, 1.5);
         p.stroke(2);
         p.polyline({3, 6, 12, 13, 21, 6});
         p.stroke(2);
       }},
      {"gear",
       [](Pen& p) {
         // Each of the 8 teeth is drawn upright in a frame rotated about the centre by i × 45
         // degrees. Save and restore undo each rotation before the next tooth.
         for (int i = 0; i < 8; ++i) {
           cairo_save(p.cr);
           cairo_translate(p.cr, 12, 12);
           cairo_rotate(p.cr, i * pi / 4);
           p.box(-2, -10.5, 4, 5, 0.8);
           p.fill();
           cairo_restore(p.cr);
         }
         p.circle(12, 12, 7);
         p.circle(12, 12, 3);
         // The even-odd fill of the two circles gives a ring of radius 7 with a hole of radius 3.
         // The ring overlaps the teeth's inner ends.
         p.fillEvenOdd();
       }},
      {"speech",
       [](Pen& p) {
         p.box(2.5, 3.5, 19, 13, 3);
         p.fill();
         p.polyline({6.5, 15, 5.5, 21, 12, 15.5});
         p.close();
         p.fill();
         cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
         for (double y : {8.0, 12.0}) {
           p.polyline({7, y, 17, y});
           p.stroke(1.6);
         }
         cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
       }},
      {"trash",
       [](Pen& p) {
         p.polyline({3.5, 6, 20.5, 6});
         p.stroke(2.2);
         p.polyline({9, 5.5, 9, 3, 15, 3, 15, 5.5});
         p.stroke(1.8);
         p.polyline({5.5, 6, 7, 21.5, 17, 21.5, 18.5, 6});
         p.stroke(2.2);
         for (double x : {10.0, 14.0}) {
           p.polyline({x, 10, x, 18});
           p.stroke(1.6);
         }
       }},
      {"qr",
       [](Pen& p) {
         // Three corner markers, each an outlined 7-unit square with a filled 2-unit centre.
         for (auto [x, y] : {std::pair{3.0, 3.0}, {14.0, 3.0}, {3.0, 14.0}}) {
           p.box(x, y, 7, 7, 1);
           p.stroke(2);
           p.box(x + 2.5, y + 2.5, 2, 2);
           p.fill();
         }
         // Five small squares fill the fourth corner as a data pattern.
         for (auto [x, y] :
              {std::pair{14.0, 14.0}, {18.5, 14.0}, {16.0, 16.5}, {14.0, 19.0}, {18.5, 19.0}}) {
           p.box(x, y, 2.5, 2.5);
           p.fill();
         }
       }},
      {"coin",
       [](Pen& p) {
         p.circle(12, 12, 9.5);
         p.stroke(2.2);
         p.letters("¥", 6, 5.5, 12, 13);
       }},
      {"chart",
       [](Pen& p) {
         p.polyline({3, 3, 3, 21, 21, 21});
         p.stroke(2);
         p.box(6.5, 12, 3.5, 7);
         p.fill();
         p.box(11.5, 7, 3.5, 12);
         p.fill();
         p.box(16.5, 10, 3.5, 9);
         p.fill();
       }},
      {"bag",
       [](Pen& p) {
         p.move(4, 8);
         p.line(20, 8);
         p.line(21, 21.5);
         p.line(3, 21.5);
         p.close();
         p.fill();
         p.arc(12, 8, 4, 180, 360);
         p.stroke(2);
       }},
      {"gem",
       [](Pen& p) {
         p.polyline({7, 4, 17, 4, 22, 9.5, 12, 21.5, 2, 9.5});
         p.close();
         p.fill();
         // The facet lines are stroked with the clear operator, so they show as gaps through the
         // filled gem.
         cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
         p.polyline({3, 9.5, 21, 9.5});
         p.stroke(1.2);
         p.polyline({9, 4.5, 12, 9.5, 15, 4.5});
         p.stroke(1.2);
         p.polyline({12, 9.5, 12, 20});
         p.stroke(1.2);
         cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
       }},
      {"helmet",
       [](Pen& p) {
         p.move(3.5, 15);
         p.curve(3.5, 7, 7.5, 3, 12, 3);
         p.curve(16.5, 3, 20.5, 7, 20.5, 15);
         p.line(20.5, 21);
         p.line(14.5, 21);
         p.line(14.5, 14);
         p.line(9.5, 14);
         p.line(9.5, 21);
         p.line(3.5, 21);
         p.close();
         p.fill();
         p.polyline({12, 1, 12, 6});
         p.stroke(2.2);
       }},
      {"sword",
       [](Pen& p) {
         p.polyline({4, 20, 17.5, 6.5});
         p.stroke(3);
         p.polyline({17.5, 6.5, 20.5, 3.5});
         p.stroke(2);
         p.polyline({3.5, 13, 11, 20.5});
         p.stroke(2.4);
         p.circle(3.5, 20.5, 2);
         p.fill();
       }},
      {"trophy",
       [](Pen& p) {
         p.move(6, 3);
         p.line(18, 3);
         p.curve(18, 10, 16, 14, 12, 14);
         p.curve(8, 14, 6, 10, 6, 3);
         p.close();
         p.fill();
         p.arc(6, 7.5, 3, 90, 270);
         p.stroke(1.8);
         p.arc(18, 7.5, 3, -90, 90);
         p.stroke(1.8);
         p.polyline({12, 14, 12, 18.5});
         p.stroke(2.4);
         p.box(7, 18.5, 10, 3, 1);
         p.fill();
       }},
      {"medal",
       [](Pen& p) {
         p.polyline({7, 2, 11, 10, 13, 10, 9, 2});
         p.close();
         p.fill();
         p.polyline({17, 2, 13, 10, 11, 10, 15, 2});
         p.close();
         p.fill();
         p.circle(12, 15.5, 6.5);
         p.fill();
         // The inner circle is cleared as a thin line, leaving an engraved ring on the disc.
         cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
         p.circle(12, 15.5, 4);
         p.stroke(1.2);
         cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
       }},
      {"mobile",
       [](Pen& p) {
         p.box(5, 1.5, 14, 21, 2.5);
         p.box(6.8, 4.5, 10.4, 13.5);
         p.circle(12, 20.2, 1.1);
         // Body, screen and button are three sub-paths. The even-odd fill leaves the screen and
         // button as holes in the body.
         p.fillEvenOdd();
       }},
      {"user",
       [](Pen& p) {
         p.circle(12, 8, 4.5);
         p.stroke(2);
         p.move(3.5, 21.5);
         p.curve(3.5, 16, 7.5, 14, 12, 14);
         p.curve(16.5, 14, 20.5, 16, 20.5, 21.5);
         p.stroke(2);
       }},
      {"people",
       [](Pen& p) {
         p.person(16, 5, 11);
         p.person(8.5, 3, 14);
       }},
      {"boot",
       [](Pen& p) {
         p.move(7, 2.5);
         p.line(14.5, 2.5);
         p.line(14.5, 12.5);
         p.curve(18, 13, 21.5, 14.5, 21.5, 18);
         p.line(21.5, 20.5);
         p.line(4, 20.5);
         p.line(4, 16);
         p.curve(5.5, 13, 7, 11, 7, 8);
         p.close();
         p.fill();
         p.polyline({3.5, 22.5, 22, 22.5});
         p.stroke(1.6);
       }},
      {"potion",
       [](Pen& p) {
         p.box(9.5, 1.5, 5, 3, 0.8);
         p.fill();
         p.move(10, 4.5);
         p.line(14, 4.5);
         p.line(14, 8.5);
         p.curve(18.5, 10, 20, 13, 20, 15.5);
         p.curve(20, 20, 16.5, 22.5, 12, 22.5);
         p.curve(7.5, 22.5, 4, 20, 4, 15.5);
         p.curve(4, 13, 5.5, 10, 10, 8.5);
         p.close();
         p.fill();
         cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
         p.circle(9, 15, 1.8);
         p.fill();
         cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
       }},
      {"gamepad",
       [](Pen& p) {
         p.move(7, 6.5);
         p.line(17, 6.5);
         p.curve(21, 6.5, 23, 12, 23, 16);
         p.curve(23, 19.5, 20, 20.5, 18, 18);
         p.line(16, 15.5);
         p.line(8, 15.5);
         p.line(6, 18);
         p.curve(4, 20.5, 1, 19.5, 1, 16);
         p.curve(1, 12, 3, 6.5, 7, 6.5);
         p.close();
         p.fill();
         // The cross and the two buttons are erased out of the pad, so whatever lies under the
         // glyph shows through them.
         cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
         p.polyline({5, 11, 9, 11});
         p.stroke(1.6);
         p.polyline({7, 9, 7, 13});
         p.stroke(1.6);
         p.circle(16, 10, 1.2);
         p.fill();
         p.circle(18.5, 12.5, 1.2);
         p.fill();
         cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
       }},
      {"dart",
       [](Pen& p) {
         p.move(20.5, 3.5);
         p.line(13.5, 7.5);
         p.line(16.5, 10.5);
         p.close();
         p.fill();
         p.polyline({15, 9, 6, 18});
         p.stroke(2.6);
         p.circle(5, 19, 2.4);
         p.stroke(1.6);
       }},
      {"token",
       [](Pen& p) {
         p.box(5, 3, 14, 18, 2.5);
         p.fill();
         cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
         p.box(7.5, 5.5, 9, 13, 1.5);
         p.stroke(1.2);
         // The character is drawn while the clear operator is still set, so it is cut out of the
         // plate rather than painted on it.
         p.letters("令", 8, 7, 8, 10);
         cairo_set_operator(p.cr, CAIRO_OPERATOR_OVER);
         p.polyline({12, 3, 12, 0.8});
         p.stroke(1.6);
       }},
  };
  return glyphs;
}

}  // namespace

// Returns false for an unknown name before touching the context. Otherwise it draws the glyph with
// its grid's top-left at (x, y), scaled to `size`. For example, size 48 gives scale 2, and grid
// point (12, 12) lands at (x + 24, y + 24).
bool Glyphs::draw(ArtCanvas& canvas, const std::string& name, double x, double y, double size,
                  const Rgba& colour) {
  const auto& glyphs = table();
  auto it = glyphs.find(name);
  if (it == glyphs.end()) return false;
  cairo_t* cr = canvas.cr();
  // Save and restore bracket the transform, line cap and join. Restore also resets any operator a
  // glyph leaves set, so the caller's state is unchanged afterwards.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, size / 24, size / 24);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Drops any path the caller left open, so the glyph's first shape does not join onto it.
  cairo_new_path(cr);
  // Drawn apart, so that the cuts a glyph makes in itself leave what lies under it alone.
  cairo_push_group(cr);
  Pen pen{cr, colour, canvas};
  it->second(pen);
  // The group becomes the source and is painted over the caller's surface, through the caller's
  // clip.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

// Comes out sorted by name, following the map's key order.
std::vector<std::string> Glyphs::names() {
  std::vector<std::string> out;
  for (const auto& [name, draw] : table()) out.push_back(name);
  return out;
}

}  // namespace art
