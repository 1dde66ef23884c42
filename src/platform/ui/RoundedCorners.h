#pragma once

#include "platform/ui/PathData.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {

// A box whose four corners have their own radii (points). Each radius clamps to
// half the width and half the height; the outline is in the frame's own
// coordinates (origin at the upper left corner, y down).
struct RoundedCorners {
  double topLeft = 0;
  double topRight = 0;
  double bottomLeft = 0;
  double bottomRight = 0;

  PathData path(const Rect& rect) const;
  // The shape as a view (a Path filled with the foreground colour unless styled).
  View view() const;
  operator View() const { return view(); }  // NOLINT(google-explicit-constructor)
  View fill(ShapeStyle style) const { return view().fill(std::move(style)); }
};

}  // namespace Quellora::platform::ui
