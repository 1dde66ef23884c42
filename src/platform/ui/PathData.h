#pragma once

#include <vector>

#include "platform/ui/Geometry.h"

namespace Quellora::platform::ui {

// The outline a Path shape draws, in points.
class PathData {
 public:
  void move(Point to);
  void addLine(Point to);
  void addQuadCurve(Point to, Point control);
  void addCurve(Point to, Point control1, Point control2);
  // An arc from `startDegrees` to `endDegrees` (0 = pointing right), clockwise on screen when `clockwise`.
  void addArc(Point center, double radius, double startDegrees, double endDegrees, bool clockwise = true);
  void addRect(const Rect& rect);
  void addEllipse(const Rect& rect);
  void closeSubpath();
  bool isEmpty() const { return elements_.empty(); }

  // The smallest box holding the outline (empty at the origin when there is none).
  Rect bounds() const;

  // One step of the outline (drawn by addPath, ShapePainter.h).
  enum class Kind { move, line, quad, curve, arc, close };
  struct Element {
    Kind kind;
    Point p[3];
    double radius = 0, start = 0, end = 0;
    bool clockwise = true;
  };
  const std::vector<Element>& elements() const { return elements_; }

 private:
  std::vector<Element> elements_;
};

}  // namespace Quellora::platform::ui
