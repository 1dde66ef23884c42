/*
 * Builds cairo paths for shape nodes and uses them to fill, stroke, hit-test and measure a shape's
 * ink. addOutline makes the shared geometry: a circle, a capsule, rounded corners, a custom path
 * or a plain rectangle. addDrawnPath adds the inset for an inside stroke and then the trim.
 * trimPath re-emits only the part of a flattened path that lies between two fractions of its
 * length. Hit-testing and ink bounds build their paths on a throwaway one-pixel context, so the
 * drawing context is left alone.
 */
#include "platform/ui/ShapePainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Defaults.h"

namespace Quellora::platform::ui {

// Radii are ordered top-left, top-right, bottom-left, bottom-right. Each radius is clamped to half
// the shorter side, so a 100×40 rect asked for radius 30 gets 20 and becomes a capsule. The path
// runs clockwise from the end of the top-left corner, and a zero radius leaves a sharp corner.
void addRoundedRect(cairo_t* cr, const Rect& r, std::array<double, 4> radii) {
  const double limit = std::min(r.size.width, r.size.height) / 2;
  for (double& radius : radii) radius = std::clamp(radius, 0.0, limit);
  const auto [tl, tr, bl, br] = radii;
  const double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x0 + tl, y0);
  cairo_line_to(cr, x1 - tr, y0);
  if (tr > 0) cairo_arc(cr, x1 - tr, y0 + tr, tr, -M_PI / 2, 0);
  cairo_line_to(cr, x1, y1 - br);
  if (br > 0) cairo_arc(cr, x1 - br, y1 - br, br, 0, M_PI / 2);
  cairo_line_to(cr, x0 + bl, y1);
  if (bl > 0) cairo_arc(cr, x0 + bl, y1 - bl, bl, M_PI / 2, M_PI);
  cairo_line_to(cr, x0, y0 + tl);
  if (tl > 0) cairo_arc(cr, x0 + tl, y0 + tl, tl, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

namespace {

struct Segment {
  Point a, b;
  double length;
  bool startsRun;  // the first segment of a sub-path
};
}  // namespace

// Any existing path is cleared first. When the inset leaves no area, the path stays empty: for a
// 20×10 frame with inset 6, the width becomes 8 and the height is clamped to 0.
void addOutline(cairo_t* cr, const ShapeNode& shape, double extraInset) {
  const double inset = shape.drawing.inset + extraInset;
  Rect r{{shape.frame.origin.x + inset, shape.frame.origin.y + inset},
         {std::max(0.0, shape.frame.size.width - 2 * inset), std::max(0.0, shape.frame.size.height - 2 * inset)}};
  cairo_new_path(cr);
  if (r.size.width <= 0 || r.size.height <= 0) return;
  const std::string& kind = shape.kind;
  if (kind == "Circle") {
    // From the rightmost point, clockwise on screen.
    const double radius = std::min(r.size.width, r.size.height) / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
  } else if (kind == "Capsule") {
    const double radius = std::min(r.size.width, r.size.height) / 2;
    addRoundedRect(cr, r, {radius, radius, radius, radius});
  } else if (kind == "RoundedRectangle" || kind == "RoundedCorners") {
    addRoundedRect(cr, r, shape.cornerRadii);
  } else if (shape.path) {
    // A custom path gets the inset rect and may return nothing, which leaves the path empty.
    if (auto path = shape.path(r)) addPath(cr, *path);
  } else {
    // Kinds that are not handled above and have no path are drawn as a plain rectangle.
    addRoundedRect(cr, r, {0, 0, 0, 0});
  }
}

namespace {
// A context for path geometry only: nothing is drawn on its one pixel.
struct Scratch {
  Scratch() = default;
  ~Scratch() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // surface is declared before cr, so it is created first. The destructor releases them in the
  // opposite order.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
};

void setStrokeStyle(cairo_t* cr, const StrokeStyle& style) {
  cairo_set_line_width(cr, style.lineWidth);
  cairo_set_line_cap(cr, style.lineCap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                         : style.lineCap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, style.lineJoin == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                          : style.lineJoin == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                              : CAIRO_LINE_JOIN_MITER);
  const std::vector<double>& dash = style.dash;
  // A dash list with no positive entry turns dashing off instead of being handed to cairo.
  const bool dashed = std::any_of(dash.begin(), dash.end(), [](double d) { return d > 0; });
  cairo_set_dash(cr, dashed ? dash.data() : nullptr, dashed ? static_cast<int>(dash.size()) : 0, 0);
}

// The path a shape fills or strokes: its outline (inset by half the line for a stroke
// inside it), trimmed.
void addDrawnPath(cairo_t* cr, const ShapeNode& shape) {
  const ShapeDrawing& drawing = shape.drawing;
  // An inside stroke is inset by half its width, so its outer edge lies on the outline.
  addOutline(cr, shape, drawing.stroke && drawing.strokeInside ? drawing.strokeStyle.lineWidth / 2 : 0);
  if (drawing.trimFrom > 0 || drawing.trimTo < 1) trimPath(cr, drawing.trimFrom, drawing.trimTo);
}
}  // namespace

bool outlineContains(const ShapeNode& shape, Point point) {
  Scratch scratch;
  addOutline(scratch.cr, shape);
  // Tests the bare outline with cairo's current fill rule, ignoring any stroke inset and trim.
  return cairo_in_fill(scratch.cr, point.x, point.y);
}

void trimPath(cairo_t* cr, double from, double to) {
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  // The path is rebuilt from the flattened copy. It is left empty when nothing survives the trim.
  cairo_new_path(cr);
  std::vector<Segment> segments;
  double total = 0;
  Point start{}, current{};
  bool newRun = true;
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t& d = flat->data[i];
    Point next = current;
    switch (d.header.type) {
      case CAIRO_PATH_MOVE_TO:
        start = current = {flat->data[i + 1].point.x, flat->data[i + 1].point.y};
        newRun = true;
        continue;
      case CAIRO_PATH_LINE_TO: next = {flat->data[i + 1].point.x, flat->data[i + 1].point.y}; break;
      // Closing a sub-path adds the edge back to its start, so that edge counts toward the length.
      case CAIRO_PATH_CLOSE_PATH: next = start; break;
      case CAIRO_PATH_CURVE_TO: continue;  // not in a flattened path
    }
    const double length = std::hypot(next.x - current.x, next.y - current.y);
    if (length > 0) {
      segments.push_back({current, next, length, newRun});
      total += length;
      newRun = false;
    }
    current = next;
  }
  cairo_path_destroy(flat);
  if (total <= 0 || to <= from) return;
  // For a 100×50 rectangle (perimeter 300) with from 0 and to 0.5, b = 150: the result keeps the
  // top edge and the whole right edge.
  const double a = from * total, b = to * total;
  double at = 0;
  bool drawing = false;
  for (const Segment& s : segments) {
    const double s0 = at, s1 = at + s.length;
    at = s1;
    // A new sub-path, or a segment lying wholly outside [a, b], ends the current run, so the next
    // kept segment starts with a move_to. The trimmed result is never closed.
    if (s.startsRun) drawing = false;
    if (s1 <= a || s0 >= b) {
      drawing = false;
      continue;
    }
    auto point = [&](double distance) {
      const double t = std::clamp((distance - s0) / s.length, 0.0, 1.0);
      return Point{s.a.x + (s.b.x - s.a.x) * t, s.a.y + (s.b.y - s.a.y) * t};
    };
    if (!drawing) {
      const Point p = point(std::max(a, s0));
      cairo_move_to(cr, p.x, p.y);
      drawing = true;
    }
    const Point q = point(std::min(b, s1));
    cairo_line_to(cr, q.x, q.y);
  }
}

void ShapeNode::draw(Canvas& canvas) const {
  cairo_t* cr = canvas.cr;
  const bool stroking = drawing.stroke.has_value();
  // A stroke takes priority over a fill. With neither set, the shape is filled with the
  // foreground.
  const ShapeStyle& style = stroking ? *drawing.stroke : drawing.fill ? *drawing.fill : ShapeStyle(foreground);
  const double width = drawing.strokeStyle.lineWidth;
  // A zero, negative or NaN line width draws nothing and builds no path.
  if (stroking && !(width > 0)) return;
  addDrawnPath(cr, *this);
  if (!canvas.setSource(style, frame, foreground)) {
    // When no source can be set, the path is cleared so the next drawing does not inherit it.
    cairo_new_path(cr);
    return;
  }
  if (!stroking) {
    // A material fill blurs what lies behind the path before it is filled over.
    if (std::holds_alternative<Material>(style)) canvas.blurBehindPath(defaults::materialBlur);
    cairo_fill(cr);
    return;
  }
  setStrokeStyle(cr, drawing.strokeStyle);
  cairo_stroke(cr);
}

// The frame and what the stroke covers.
Rect ShapeNode::inkBounds() const {
  if (!drawing.stroke || !(drawing.strokeStyle.lineWidth > 0)) return frame;
  Scratch scratch;
  addDrawnPath(scratch.cr, *this);
  setStrokeStyle(scratch.cr, drawing.strokeStyle);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_stroke_extents(scratch.cr, &x0, &y0, &x1, &y1);
  // When the stroke covers nothing, the frame is returned. Otherwise the result is the union of
  // the frame and the stroke's extents, which also takes in caps, joins and miters.
  if (!(x1 > x0 && y1 > y0)) return frame;
  x0 = std::min(x0, frame.origin.x);
  y0 = std::min(y0, frame.origin.y);
  x1 = std::max(x1, frame.origin.x + frame.size.width);
  y1 = std::max(y1, frame.origin.y + frame.size.height);
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

}  // namespace Quellora::platform::ui
