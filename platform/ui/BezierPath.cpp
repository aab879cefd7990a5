#include "platform/ui/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/BitmapContext.h"

namespace platform {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;

// The signed sweep a phone draws: increasing angles when clockwise, at most one full turn.
double sweepOf(const BezierPath::Element& e) {
  double d = e.clockwise ? e.endAngle - e.startAngle : e.startAngle - e.endAngle;
  if (d >= kTwoPi) {
    d = kTwoPi;
  } else {
    d = std::fmod(d, kTwoPi);
    if (d < 0) d += kTwoPi;
  }
  return e.clockwise ? d : -d;
}

Point onCircle(Point c, double r, double a) {
  return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}
}  // namespace

BezierPath BezierPath::rect(const Rect& r) {
  BezierPath p;
  p.moveTo(r.origin);
  p.lineTo({r.maxX(), r.minY()});
  p.lineTo({r.maxX(), r.maxY()});
  p.lineTo({r.minX(), r.maxY()});
  p.close();
  return p;
}

BezierPath BezierPath::arc(Point center, double radius, double startAngle, double endAngle,
                           bool clockwise) {
  BezierPath p;
  p.addArc(center, radius, startAngle, endAngle, clockwise);
  return p;
}

void BezierPath::moveTo(Point p) {
  Element e;
  e.kind = Element::Kind::Move;
  e.point = p;
  elements_.push_back(e);
}

void BezierPath::lineTo(Point p) {
  Element e;
  e.kind = Element::Kind::Line;
  e.point = p;
  elements_.push_back(e);
}

void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle,
                        bool clockwise) {
  Element e;
  e.kind = Element::Kind::Arc;
  e.center = center;
  e.radius = radius;
  e.startAngle = startAngle;
  e.endAngle = endAngle;
  e.clockwise = clockwise;
  elements_.push_back(e);
}

void BezierPath::close() {
  Element e;
  e.kind = Element::Kind::Close;
  elements_.push_back(e);
}

std::vector<std::vector<Point>> BezierPath::flatten() const {
  std::vector<std::vector<Point>> out;
  auto current = [&]() -> std::vector<Point>& {
    if (out.empty()) out.emplace_back();
    return out.back();
  };
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Element::Kind::Move:
        out.push_back({e.point});
        break;
      case Element::Kind::Line:
        current().push_back(e.point);
        break;
      case Element::Kind::Arc: {
        double sweep = sweepOf(e);
        int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kTwoPi * 96)));
        auto& line = current();
        for (int i = 0; i <= steps; ++i)
          line.push_back(onCircle(e.center, e.radius, e.startAngle + sweep * i / steps));
        break;
      }
      case Element::Kind::Close:
        if (!out.empty() && !out.back().empty()) {
          Point first = out.back().front();
          out.back().push_back(first);
          out.push_back({first});
        }
        break;
    }
  }
  std::erase_if(out, [](const std::vector<Point>& l) { return l.size() < 2; });
  return out;
}

void BezierPath::addTo(BitmapContext& context) const {
  for (const auto& e : elements_) {
    switch (e.kind) {
      case Element::Kind::Move:
        context.moveTo(e.point);
        break;
      case Element::Kind::Line:
        context.lineTo(e.point);
        break;
      case Element::Kind::Arc: {
        double sweep = sweepOf(e);
        context.addArc(e.center, e.radius, e.startAngle, e.startAngle + sweep, e.clockwise);
        break;
      }
      case Element::Kind::Close:
        context.closePath();
        break;
    }
  }
}

}  // namespace platform
