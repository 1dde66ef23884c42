#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Geometry.h"

namespace Quellora::platform::ui {

using Point = CGPoint;
using Size = CGSize;
using Rect = CGRect;

// A size offered to a node: an absent axis asks for the ideal size there, an
// infinite one offers unlimited room.
struct Proposal {
  std::optional<double> width;
  std::optional<double> height;
  bool operator==(const Proposal&) const = default;
  bool operator<(const Proposal& other) const;
};

struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  bool operator==(const EdgeInsets&) const = default;
};

enum class Edge : unsigned { top = 1, leading = 2, bottom = 4, trailing = 8 };

// A set of edges.
struct Edges {
  unsigned mask = 0;
  constexpr bool has(Edge e) const { return (mask & static_cast<unsigned>(e)) != 0; }
  constexpr Edges operator|(Edges other) const { return {mask | other.mask}; }
};
constexpr Edges edge(Edge e) { return {static_cast<unsigned>(e)}; }
constexpr Edges allEdges{15};
constexpr Edges horizontalEdges{2 | 8};
constexpr Edges verticalEdges{1 | 4};

// Where a child sits inside the space it is given: fractions 0 (leading/top) to 1.
struct Alignment {
  double x = 0.5;
  double y = 0.5;
  bool operator==(const Alignment&) const = default;

  static constexpr Alignment center() { return {0.5, 0.5}; }
  static constexpr Alignment leading() { return {0, 0.5}; }
  static constexpr Alignment trailing() { return {1, 0.5}; }
  static constexpr Alignment top() { return {0.5, 0}; }
  static constexpr Alignment bottom() { return {0.5, 1}; }
  static constexpr Alignment topLeading() { return {0, 0}; }
  static constexpr Alignment topTrailing() { return {1, 0}; }
  static constexpr Alignment bottomLeading() { return {0, 1}; }
  static constexpr Alignment bottomTrailing() { return {1, 1}; }
};

// A finite, non-negative length: anything else becomes 0.
double sanitizedSize(double value);
// A finite length (padding, offset, spacing): NaN and infinities become 0.
double finiteOrZero(double value);

// A 2-D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  static Affine rotation(double radians);
  // This transform applied after `first`.
  Affine after(const Affine& first) const;
  Point apply(Point p) const;
  std::optional<Affine> inverted() const;
  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
};

std::string describe(const Rect& rect);

}  // namespace Quellora::platform::ui
