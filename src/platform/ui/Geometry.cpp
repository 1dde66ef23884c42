/*
 * Supplies geometry helpers: an ordering for proposals, size sanitizing, and 2-D affine transforms
 * stored as {a, b, c, d, tx, ty}, mapping (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
 */
#include "platform/ui/Geometry.h"

#include <cmath>
#include <cstdio>
#include <tuple>

namespace Quellora::platform::ui {

bool Proposal::operator<(const Proposal& other) const {
  return std::tie(width, height) < std::tie(other.width, other.height);
}

double sanitizedSize(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

// For example rotation(pi/2) has cs 0 and sn 1, and maps (1, 0) to (0, 1).
Affine Affine::rotation(double radians) {
  const double cs = std::cos(radians), sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

// The result applies f first, then this transform.
Affine Affine::after(const Affine& f) const {
  return {a * f.a + c * f.b, b * f.a + d * f.b, a * f.c + c * f.d, b * f.c + d * f.d,
          a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
}

Point Affine::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

// For example scale 2 with tx 10 has det 4 and inverts to scale 0.5 with tx -5, mapping 12 back to
// 1; a near-zero determinant gives no inverse.
std::optional<Affine> Affine::inverted() const {
  const double det = a * d - b * c;
  if (std::abs(det) < 1e-12) return std::nullopt;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return Affine{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

std::string describe(const Rect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g x %g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
  return text;
}

}  // namespace Quellora::platform::ui
