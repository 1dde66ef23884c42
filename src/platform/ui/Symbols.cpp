/*
 * Draws a fixed set of named symbols as Cairo paths in the current source. symbols() maps each
 * name to a width/height aspect and a drawing function. drawSymbol clips to the box plus a margin,
 * scales so the box is 1 high and w wide, and calls that function. Filled variants use knockout,
 * which paints a shape and erases marks from it inside a group, so the holes show what lies
 * beneath. cairo_stroke and cairo_fill consume the path, so each part of a symbol builds on a
 * fresh path.
 */
#include "platform/ui/Symbols.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace Quellora::platform::ui {

namespace {
// Symbols draw in a box of width `w` and height 1 (the caller scales), in the source.
using Draw = std::function<void(cairo_t*, double w)>;
// The box is scaled to height 1, so 0.1 is a tenth of the symbol's height.
constexpr double line = 0.1;  // stroke width, of the height

// Round caps and joins apply to everything stroked here; stroking clears the path.
void strokeRound(cairo_t* cr, double width = line) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void polyline(cairo_t* cr, std::initializer_list<Point> points) {
  bool first = true;
  for (Point p : points) {
    (first ? cairo_move_to : cairo_line_to)(cr, p.x, p.y);
    first = false;
  }
}

void circlePath(cairo_t* cr, double cx, double cy, double r) {
  // Without this, the arc would be joined by a line from any current point left by earlier path
  // steps.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_close_path(cr);
}

// A filled shape with marks cut out of it.
void knockout(cairo_t* cr, const std::function<void()>& shape, const std::function<void()>& marks) {
  // The group starts transparent. The shape is filled into it with the caller's source, the marks
  // are drawn with CLEAR so they erase to transparency, and the group is then painted back as one
  // layer.
  cairo_push_group(cr);
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_pattern_reference(source);
  cairo_set_source(cr, source);
  shape();
  cairo_fill(cr);
  // The operator is set inside the group, and popping the group restores the caller's state, so
  // later drawing goes back to the caller's operator.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  marks();
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  cairo_set_source(cr, source);
  cairo_pattern_destroy(source);
}

// A check mark inside the box (x, y, size).
void checkPath(cairo_t* cr, double x, double y, double s) {
  // Coordinates are fractions of the box side s, so (0.25, 0.25, 0.5) centres a half-size check in
  // a unit circle.
  polyline(cr, {{x + 0.12 * s, y + 0.55 * s}, {x + 0.4 * s, y + 0.82 * s}, {x + 0.88 * s, y + 0.18 * s}});
}

void exclamation(cairo_t* cr, double cx, double top, double bottom, double width) {
  // The stem ends 2.2 widths above `bottom`, leaving a gap above the dot. The dot is centred 0.6
  // widths up with radius 0.65 widths.
  polyline(cr, {{cx, top}, {cx, bottom - 2.2 * width}});
  strokeRound(cr, width);
  circlePath(cr, cx, bottom - 0.6 * width, 0.65 * width);
  cairo_fill(cr);
}

void trianglePath(cairo_t* cr, double w) {
  cairo_new_sub_path(cr);
  // Apex at top centre; corners are inset 0.04 from the sides and 0.06 from the top and bottom,
  // leaving room for stroke width.
  polyline(cr, {{w / 2, 0.06}, {w - 0.04, 0.94}, {0.04, 0.94}});
  cairo_close_path(cr);
}

void chevron(cairo_t* cr, std::initializer_list<Point> points) {
  polyline(cr, points);
  strokeRound(cr, 0.14);
}

// Each entry is {aspect, draw}. The draw function receives w = box width / box height, which
// equals the aspect when the box was sized from symbolAspect.
const std::map<std::string, std::pair<double, Draw>>& symbols() {
  static const std::map<std::string, std::pair<double, Draw>> table{
      {"checkmark", {1.0, [](cairo_t* cr, double) { checkPath(cr, 0, 0, 1), strokeRound(cr, 0.13); }}},
      {"circle", {1.0, [](cairo_t* cr, double) { circlePath(cr, 0.5, 0.5, 0.5 - line / 2), strokeRound(cr); }}},
      {"checkmark.circle", {1.0, [](cairo_t* cr, double) {
         circlePath(cr, 0.5, 0.5, 0.5 - line / 2);
         strokeRound(cr);
         checkPath(cr, 0.25, 0.25, 0.5);
         strokeRound(cr);
       }}},
      {"checkmark.circle.fill", {1.0, [](cairo_t* cr, double) {
         knockout(cr, [cr] { circlePath(cr, 0.5, 0.5, 0.5); }, [cr] { checkPath(cr, 0.25, 0.25, 0.5), strokeRound(cr); });
       }}},
      {"xmark.circle.fill", {1.0, [](cairo_t* cr, double) {
         knockout(cr, [cr] { circlePath(cr, 0.5, 0.5, 0.5); }, [cr] {
           polyline(cr, {{0.33, 0.33}, {0.67, 0.67}});
           polyline(cr, {{0.67, 0.33}, {0.33, 0.67}});
           strokeRound(cr);
         });
       }}},
      {"exclamationmark.circle.fill", {1.0, [](cairo_t* cr, double) {
         knockout(cr, [cr] { circlePath(cr, 0.5, 0.5, 0.5); }, [cr] { exclamation(cr, 0.5, 0.22, 0.78, line); });
       }}},
      {"info.circle.fill", {1.0, [](cairo_t* cr, double) {
         knockout(cr, [cr] { circlePath(cr, 0.5, 0.5, 0.5); }, [cr] {
           circlePath(cr, 0.5, 0.28, 0.07);
           cairo_fill(cr);
           polyline(cr, {{0.5, 0.44}, {0.5, 0.76}});
           strokeRound(cr, 0.11);
         });
       }}},
      {"exclamationmark.triangle", {1.1, [](cairo_t* cr, double w) {
         trianglePath(cr, w);
         strokeRound(cr, 0.08);
         exclamation(cr, w / 2, 0.36, 0.84, 0.09);
       }}},
      {"exclamationmark.triangle.fill", {1.1, [](cairo_t* cr, double w) {
         // stroke_preserve widens the outline with round joins and keeps the path, which knockout
         // then fills, giving a filled triangle with rounded corners.
         knockout(cr, [cr, w] {
           trianglePath(cr, w);
           cairo_set_line_width(cr, 0.08);
           cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
           cairo_stroke_preserve(cr);
         }, [cr, w] { exclamation(cr, w / 2, 0.36, 0.84, 0.09); });
       }}},
      {"chevron.left", {0.6, [](cairo_t* cr, double w) { chevron(cr, {{w - 0.1, 0.08}, {0.1, 0.5}, {w - 0.1, 0.92}}); }}},
      {"chevron.compact.up", {2.0, [](cairo_t* cr, double w) { chevron(cr, {{0.1, 0.75}, {w / 2, 0.25}, {w - 0.1, 0.75}}); }}},
      {"chevron.compact.down", {2.0, [](cairo_t* cr, double w) { chevron(cr, {{0.1, 0.25}, {w / 2, 0.75}, {w - 0.1, 0.25}}); }}},
      {"chevron.compact.left", {0.5, [](cairo_t* cr, double w) { chevron(cr, {{w - 0.1, 0.1}, {0.1, 0.5}, {w - 0.1, 0.9}}); }}},
      {"chevron.compact.right", {0.5, [](cairo_t* cr, double w) { chevron(cr, {{0.1, 0.1}, {w - 0.1, 0.5}, {0.1, 0.9}}); }}},
      {"camera.fill", {1.3, [](cairo_t* cr, double w) {
         knockout(cr, [cr, w] {
           cairo_new_sub_path(cr);
           cairo_rectangle(cr, 0, 0.25, w, 0.7);
           cairo_new_sub_path(cr);
           polyline(cr, {{w * 0.32, 0.26}, {w * 0.4, 0.1}, {w * 0.6, 0.1}, {w * 0.68, 0.26}});
           cairo_close_path(cr);
         }, [cr, w] {
           // The lens cuts a ring of radius 0.24; the 0.15 dot filled after knockout sits inside
           // that hole, leaving a gap between it and the body.
           circlePath(cr, w / 2, 0.6, 0.24);
           cairo_fill(cr);
         });
         circlePath(cr, w / 2, 0.6, 0.15);
         cairo_fill(cr);
       }}},
      {"rectangle.landscape.rotate", {1.2, [](cairo_t* cr, double w) {
         cairo_rectangle(cr, 0.08, 0.4, w - 0.16, 0.52);
         strokeRound(cr, 0.08);
         cairo_new_sub_path(cr);
         cairo_arc(cr, w / 2, 0.36, 0.26, M_PI * 1.1, M_PI * 1.85);
         strokeRound(cr, 0.07);
         // The end point of the arc at 1.85π, where the arrowhead's tip is placed.
         const double ax = w / 2 + 0.26 * std::cos(M_PI * 1.85), ay = 0.36 + 0.26 * std::sin(M_PI * 1.85);
         polyline(cr, {{ax - 0.1, ay - 0.04}, {ax, ay}, {ax - 0.02, ay + 0.1}});
         strokeRound(cr, 0.07);
       }}},
      {"faceid", {1.0, [](cairo_t* cr, double) {
         // One corner bracket per corner, with dx and dy pointing inward; the four become separate
         // subpaths stroked together.
         for (auto [x, y, dx, dy] : {std::array<double, 4>{0.05, 0.05, 1, 1}, {0.95, 0.05, -1, 1}, {0.05, 0.95, 1, -1},
                                     {0.95, 0.95, -1, -1}}) {
           polyline(cr, {{x, y + dy * 0.25}, {x, y}, {x + dx * 0.25, y}});
         }
         strokeRound(cr, 0.07);
         polyline(cr, {{0.34, 0.36}, {0.34, 0.44}});
         polyline(cr, {{0.66, 0.36}, {0.66, 0.44}});
         polyline(cr, {{0.5, 0.36}, {0.5, 0.56}, {0.45, 0.56}});
         strokeRound(cr, 0.07);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 0.5, 0.5, 0.2, M_PI * 0.25, M_PI * 0.75);
         strokeRound(cr, 0.07);
       }}},
      {"lock", {0.8, [](cairo_t* cr, double w) {
         cairo_new_sub_path(cr);
         // With y pointing down, π to 2π runs over the top from left to right. The line continues
         // down the right leg, and move_to starts the left leg as its own subpath.
         cairo_arc(cr, w / 2, 0.3, w * 0.27, M_PI, 2 * M_PI);
         cairo_line_to(cr, w / 2 + w * 0.27, 0.45);
         cairo_move_to(cr, w / 2 - w * 0.27, 0.3);
         cairo_line_to(cr, w / 2 - w * 0.27, 0.45);
         strokeRound(cr, 0.09);
         cairo_rectangle(cr, 0.04, 0.44, w - 0.08, 0.54);
         cairo_fill(cr);
       }}},
  };
  return table;
}
}  // namespace

std::optional<double> symbolAspect(const std::string& name) {
  auto it = symbols().find(name);
  if (it == symbols().end()) return std::nullopt;
  return it->second.first;
}

void drawSymbol(cairo_t* cr, const std::string& name, const Rect& box) {
  auto it = symbols().find(name);
  // Unknown names and zero, negative or NaN box sides draw nothing.
  if (it == symbols().end() || !(box.size.width > 0) || !(box.size.height > 0)) return;
  cairo_save(cr);
  // Strokes may reach a little past the box; groups stay the size of the clip.
  const double margin = 0.1 * box.size.height;
  cairo_rectangle(cr, box.origin.x - margin, box.origin.y - margin, box.size.width + 2 * margin,
                  box.size.height + 2 * margin);
  cairo_clip(cr);
  cairo_translate(cr, box.origin.x, box.origin.y);
  // Height 1, and the width the box gives at that height.
  cairo_scale(cr, box.size.height, box.size.height);
  // Clears any path the caller left, so it is not filled or stroked with the symbol. The matching
  // call after drawing discards whatever the drawing left unconsumed.
  cairo_new_path(cr);
  // A 30 × 20 box gives w = 1.5, with each drawing unit 20 device units.
  it->second.second(cr, box.size.width / box.size.height);
  cairo_new_path(cr);
  cairo_restore(cr);
}

}  // namespace Quellora::platform::ui
