/*
 * Draws a progress view in one of two modes, depending on whether a fraction is set. measure gives
 * a fixed square for the spinner and an offered-width strip for the bar; draw dispatches to the
 * matching painter. The spinner's phase comes from the canvas time, counted in 1/8-second steps
 * since a zero time point. It reports the next step boundary to the canvas so the frame is redrawn
 * then. The bar paints a gray capsule track, then a tinted capsule over the clamped fraction of
 * its width.
 */
#include "platform/ui/ProgressNode.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Steps.h"

namespace Quellora::platform::ui {

namespace {
// Spoke count; the head index wraps modulo this.
constexpr int kSpokes = 8;
constexpr double kSecondsPerStep = 1.0 / 8;
// Opacity of the spoke furthest behind the head; the spokes between fade linearly from 1 down to
// this.
constexpr double kTailOpacity = 0.25;
}  // namespace

Size ProgressNode::measure(const Proposal& p) {
  // With no proposed width, the bar measures 0 wide.
  if (!value) return {defaults::progressViewSide, defaults::progressViewSide};
  return {p.width.value_or(0), defaults::linearProgressHeight};
}

void ProgressNode::draw(Canvas& canvas) const {
  if (value) {
    drawBar(canvas, *value);
  } else {
    drawSpinner(canvas);
  }
}

void ProgressNode::drawSpinner(Canvas& canvas) const {
  const double side = std::min(frame.size.width, frame.size.height);
  // Also rejects a NaN frame size.
  if (!(side > 0)) return;
  cairo_t* cr = canvas.cr;
  // For example, step 19 gives head 19 % 8 = 3.
  const long long step = static_cast<long long>(stepAt(TimePoint{}, kSecondsPerStep, canvas.time()));
  // Reports when the next step begins, so the canvas knows when this drawing goes stale.
  if (auto next = nextStep(TimePoint{}, kSecondsPerStep, canvas.time())) canvas.changesAt(*next);
  const int head = static_cast<int>(step % kSpokes);
  const Color colour = tint.value_or(Color::system("systemGray"));
  // For side 20: outer 10, inner 4.4 and line width 2.2.
  const double outer = side / 2, inner = side * 0.22, width = side * 0.11;
  cairo_save(cr);
  cairo_translate(cr, frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < kSpokes; ++i) {
    // The head is brightest; the spokes behind it (anticlockwise) fade.
    const int behind = ((head - i) % kSpokes + kSpokes) % kSpokes;
    // behind 0 gives 1 and behind 7 gives 0.25; for example, behind 2 gives 1 − 0.75 × 2/7 ≈ 0.79.
    // The double modulo above keeps behind non-negative: head 1, i 3 gives 6.
    const double fade = 1 - (1 - kTailOpacity) * behind / (kSpokes - 1);
    // If the source cannot be set, the remaining spokes are skipped too.
    if (!canvas.setSource(colour.opacity(fade))) break;
    // Spoke 0 points straight up, and increasing i turns clockwise on the y-down screen.
    const double angle = -M_PI / 2 + 2 * M_PI * i / kSpokes;
    // Stops half a line width short, so the round cap ends exactly at the outer radius.
    const double reach = outer - width / 2;
    cairo_move_to(cr, inner * std::cos(angle), inner * std::sin(angle));
    cairo_line_to(cr, reach * std::cos(angle), reach * std::sin(angle));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void ProgressNode::drawBar(Canvas& canvas, double fraction) const {
  const Rect& r = frame;
  if (!(r.size.width > 0) || !(r.size.height > 0)) return;
  cairo_t* cr = canvas.cr;
  const double radius = r.size.height / 2;
  auto capsule = [&](double width) {
    cairo_new_path(cr);
    // A width below one full height cannot hold both round ends, so it falls back to a plain
    // rectangle; for example, height 4 with width 3.
    if (width < 2 * radius) {
      cairo_rectangle(cr, r.origin.x, r.origin.y, width, r.size.height);
      return;
    }
    // The right half circle, then the left one; cairo joins them with straight top and bottom
    // edges.
    cairo_arc(cr, r.origin.x + width - radius, r.origin.y + radius, radius, -M_PI / 2, M_PI / 2);
    cairo_arc(cr, r.origin.x + radius, r.origin.y + radius, radius, M_PI / 2, 3 * M_PI / 2);
    cairo_close_path(cr);
  };
  if (canvas.setSource(Color::system("systemGray5"))) {
    capsule(r.size.width);
    cairo_fill(cr);
  }
  // For a 200-wide bar at fraction 0.3, 60 is filled. A NaN fraction survives the clamp as NaN and
  // fails filled > 0, so only the track shows.
  const double filled = r.size.width * std::clamp(fraction, 0.0, 1.0);
  if (filled > 0 && canvas.setSource(tint.value_or(Color::system("systemBlue")))) {
    capsule(filled);
    cairo_fill(cr);
  }
}

}  // namespace Quellora::platform::ui
