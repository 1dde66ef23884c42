#include "platform/ui/RoundedCorners.h"

#include <algorithm>

#include "platform/ui/Views.h"

namespace Quellora::platform::ui {

namespace {
// The outline of `shape` for a w x h box whose upper left corner is at `at`.
PathData outline(const RoundedCorners& shape, double w, double h, Point at) {
  auto clamp = [&](double radius) { return std::min(std::min(radius, h / 2), w / 2); };
  const double tr = clamp(shape.topRight), tl = clamp(shape.topLeft), bl = clamp(shape.bottomLeft),
               br = clamp(shape.bottomRight);
  auto p = [&](double x, double y) { return Point{at.x + x, at.y + y}; };
  // Each arc turns round its corner in the direction of travel: increasing angles, y down.
  PathData path;
  path.move(p(w / 2, 0));
  path.addLine(p(w - tr, 0));
  path.addArc(p(w - tr, tr), tr, -90, 0, true);
  path.addLine(p(w, h - br));
  path.addArc(p(w - br, h - br), br, 0, 90, true);
  path.addLine(p(bl, h));
  path.addArc(p(bl, h - bl), bl, 90, 180, true);
  path.addLine(p(0, tl));
  path.addArc(p(tl, tl), tl, 180, 270, true);
  path.closeSubpath();
  return path;
}
}  // namespace

// In the box's own coordinates: a box placed elsewhere gives the same outline.
PathData RoundedCorners::path(const Rect& rect) const { return outline(*this, rect.size.width, rect.size.height, {}); }

// The layer hands a Path its frame in screen coordinates, so the view places the outline there.
View RoundedCorners::view() const {
  return Path([shape = *this](const Rect& rect) -> std::optional<PathData> {
    return outline(shape, rect.size.width, rect.size.height, rect.origin);
  });
}

}  // namespace Quellora::platform::ui
