#pragma once

#include "platform/graphics/Geometry.h"

namespace platform {

// A 2D affine transform [a b 0; c d 0; tx ty 1] applied to row vectors, as a phone's views
// take it: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double angle);

  // `other` applied after this one.
  AffineTransform concat(const AffineTransform& other) const;
  // The translation, scale or rotation applied before this transform.
  AffineTransform scaled(double sx, double sy) const;
  AffineTransform rotated(double angle) const;
  AffineTransform inverted() const;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  bool isIdentity() const { return *this == AffineTransform{}; }
  bool operator==(const AffineTransform&) const = default;
};

// A layer's 4x4 transform on row vectors, with the perspective entry m34, as a phone's layers
// take it.
struct Transform3D {
  double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
  double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
  double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

  static Transform3D identity() { return {}; }
  static Transform3D translation(double tx, double ty, double tz);
  static Transform3D scale(double sx, double sy, double sz);
  // Rotation by `angle` radians about the axis (x, y, z); a zero axis gives the identity.
  static Transform3D rotation(double angle, double x, double y, double z);
  static Transform3D fromAffine(const AffineTransform& t);

  // `other` applied after this one.
  Transform3D concat(const Transform3D& other) const;
  // The step applied before this transform, as a phone's translate/scale/rotate do.
  Transform3D scaled(double sx, double sy, double sz) const;
  Transform3D rotated(double angle, double x, double y, double z) const;

  bool isIdentity() const { return *this == Transform3D{}; }
  // The part that acts on the screen plane.
  AffineTransform affine() const { return {m11, m12, m21, m22, m41, m42}; }
  bool operator==(const Transform3D&) const = default;
};

}  // namespace platform
