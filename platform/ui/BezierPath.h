#pragma once

#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

class BitmapContext;

// A path of lines and circular arcs, as shape layers and drawing code build them.
class BezierPath {
 public:
  struct Element {
    enum class Kind { Move, Line, Arc, Close };
    Kind kind = Kind::Move;
    Point point;  // move, line
    Point center;
    double radius = 0, startAngle = 0, endAngle = 0;
    bool clockwise = true;  // on screen (y grows downwards): angles increase
  };

  static BezierPath rect(const Rect& r);
  static BezierPath arc(Point center, double radius, double startAngle, double endAngle,
                        bool clockwise);

  void moveTo(Point p);
  void lineTo(Point p);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void close();
  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }

  // The path as polylines (arcs cut into short segments), one per subpath.
  std::vector<std::vector<Point>> flatten() const;
  // Replays the whole path into the context's current path.
  void addTo(BitmapContext& context) const;

 private:
  std::vector<Element> elements_;
};

}  // namespace platform
