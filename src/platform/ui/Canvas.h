#pragma once

#include <cairo.h>

#include <optional>

#include "platform/foundation/Clock.h"
#include "quellora/platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ShapeStyle.h"

namespace Quellora::platform::ui {

// Where nodes draw: a Cairo context in points (the scale is in its matrix) and
// the clock time that animated content shows.
class Canvas {
 public:
  Canvas(cairo_t* context, TimePoint time, double scale) : cr(context), time_(time), scale_(scale) {}

  cairo_t* const cr;
  TimePoint time() const { return time_; }
  // Device pixels per point.
  double scale() const { return scale_; }
  // Records that something drawn changes at clock time `at` (drawn then, it
  // differs); the earliest such time is kept.
  void changesAt(TimePoint at) const {
    if (!nextChange_ || at < *nextChange_) nextChange_ = at;
  }
  // When the first thing drawn so far changes; absent when nothing drawn moves with the clock.
  const std::optional<TimePoint>& nextChange() const { return nextChange_; }

  // Makes `style` the source for drawing over `bounds` (a gradient spans them);
  // false when it draws nothing (a clear or unknown colour, a gradient without stops).
  bool setSource(const ShapeStyle& style, const Rect& bounds, const Color& foreground) const;
  // Makes a colour the source; false when it cannot be resolved or is fully clear.
  bool setSource(const Color& color) const;
  // Blurs what is already drawn inside the current path, which is kept: the
  // backdrop of a material. `sigma` is in points.
  void blurBehindPath(double sigma) const;
  // Paints `content` (a popped group) at `opacity` over what is drawn, as the
  // vibrancy of content on a light material: blended plus darker, so that black
  // stays black and grays darken with the material under them. Painted plainly
  // where the target is not an image surface.
  void paintVibrant(cairo_pattern_t* content, double opacity) const;

 private:
  TimePoint time_;
  double scale_;
  mutable std::optional<TimePoint> nextChange_;
};

// Adds a rectangle path in points.
inline void addRect(cairo_t* cr, const Rect& r) { cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height); }

}  // namespace Quellora::platform::ui
