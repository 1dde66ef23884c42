/*
 * Records an outline as a list of elements (moves, lines, quadratic and cubic curves, arcs,
 * closes) and replays them into a cairo context through addPath. The rectangle and ellipse helpers
 * expand into those primitive elements. Arc angles are converted from degrees to radians when
 * added. bounds replays the list into a throwaway context and asks cairo for the extents. addPath
 * skips any element with a non-finite point, and any arc whose radius or angles are unusable.
 */
#include "platform/ui/PathData.h"

#include <cairo.h>

#include <cmath>

#include "platform/ui/ShapePainter.h"

namespace Quellora::platform::ui {

namespace {
// True only when both coordinates are finite; addPath drops elements that fail it.
bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
// For example, 90 degrees becomes π/2.
double radians(double degrees) { return degrees * M_PI / 180; }
}  // namespace

// p[0] holds the end point for every kind except arc, where it holds the centre; the unused slots
// are value-initialized because addPath checks all three for finiteness.
void PathData::move(Point to) { elements_.push_back({Kind::move, {to, {}, {}}}); }
void PathData::addLine(Point to) { elements_.push_back({Kind::line, {to, {}, {}}}); }
// The control goes in p[1]; addPath raises the quadratic to a cubic when drawing.
void PathData::addQuadCurve(Point to, Point control) { elements_.push_back({Kind::quad, {to, control, {}}}); }
void PathData::addCurve(Point to, Point c1, Point c2) { elements_.push_back({Kind::curve, {to, c1, c2}}); }

// With `clockwise` true, addPath uses cairo_arc, whose increasing angles turn clockwise on a
// y-down screen.
void PathData::addArc(Point center, double radius, double startDegrees, double endDegrees, bool clockwise) {
  Element e{Kind::arc, {center, {}, {}}};
  e.radius = radius;
  e.start = radians(startDegrees);
  e.end = radians(endDegrees);
  e.clockwise = clockwise;
  elements_.push_back(e);
}

// Corners run from the origin to the top right, bottom right and bottom left, then the subpath
// closes back to the origin.
void PathData::addRect(const Rect& r) {
  move(r.origin);
  addLine({r.origin.x + r.size.width, r.origin.y});
  addLine({r.origin.x + r.size.width, r.origin.y + r.size.height});
  addLine({r.origin.x, r.origin.y + r.size.height});
  closeSubpath();
}

void PathData::addEllipse(const Rect& r) {
  // Four cubic quarter arcs from the rightmost point, clockwise.
  constexpr double k = 0.5522847498;
  // For the rect (0, 0, 100, 50): centre (50, 25), rx 50, ry 25, so the first curve runs from
  // (100, 25) to (50, 50). k times each radius is the control-point distance for a quarter arc.
  const double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
  const double rx = r.size.width / 2, ry = r.size.height / 2;
  move({cx + rx, cy});
  addCurve({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
  addCurve({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
  addCurve({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
  addCurve({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
  closeSubpath();
}

// A close element carries no points; its empty slots still pass addPath's finiteness test.
void PathData::closeSubpath() { elements_.push_back({Kind::close, {}}); }

// The 1x1 surface only provides a context with an identity matrix, so the extents are in points;
// skipped elements do not count towards them.
Rect PathData::bounds() const {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  addPath(cr, *this);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return {{x1, y1}, {x2 - x1, y2 - y1}};
}

// Appends to the context's current path without clearing it first, so callers that need a fresh
// path must clear it beforehand.
void addPath(cairo_t* cr, const PathData& path) {
  using Kind = PathData::Kind;
  for (const PathData::Element& e : path.elements()) {
    // A skipped element leaves the current point unchanged, so the next line or curve continues
    // from the last good point.
    if (!finite(e.p[0]) || !finite(e.p[1]) || !finite(e.p[2])) continue;
    switch (e.kind) {
      case Kind::move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
      case Kind::line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
      case Kind::quad: {
        // With no current point the curve starts at the control point. Otherwise the cubic
        // controls are start + 2/3(c − start) and end + 2/3(c − end); for example, start (0,0),
        // control (3,3) and end (6,0) give (2,2) and (4,2).
        double x0 = e.p[1].x, y0 = e.p[1].y;
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
        const Point c = e.p[1], to = e.p[0];
        cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), to.x + 2.0 / 3 * (c.x - to.x),
                       to.y + 2.0 / 3 * (c.y - to.y), to.x, to.y);
        break;
      }
      case Kind::curve: cairo_curve_to(cr, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y, e.p[0].x, e.p[0].y); break;
      case Kind::arc:
        // A NaN radius fails !(radius > 0). A rejected arc is dropped entirely and leaves the
        // current point unchanged.
        if (!(e.radius > 0) || !std::isfinite(e.radius) || !std::isfinite(e.start) || !std::isfinite(e.end)) break;
        (e.clockwise ? cairo_arc : cairo_arc_negative)(cr, e.p[0].x, e.p[0].y, e.radius, e.start, e.end);
        break;
      case Kind::close: cairo_close_path(cr); break;
    }
  }
}

}  // namespace Quellora::platform::ui
