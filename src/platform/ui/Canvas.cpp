#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Quellora::platform::ui {

namespace {
// A translucent light fill per material thickness.
double materialAlpha(Material material) {
  switch (material) {
    case Material::ultraThin: return 0.5;
    case Material::thin: return 0.62;
    case Material::regular: return 0.74;
    case Material::thick: return 0.86;
    case Material::ultraThick: return 0.94;
  }
  return 0.74;
}

bool setGradient(cairo_t* cr, const LinearGradient& gradient, const Rect& bounds) {
  std::vector<std::pair<double, ColorComponents>> stops;
  for (const GradientStop& stop : gradient.stops) {
    auto c = stop.color.components();
    if (!c || !std::isfinite(stop.location) || !std::isfinite(c->r + c->g + c->b + c->a)) continue;
    stops.emplace_back(std::clamp(stop.location, 0.0, 1.0), *c);
  }
  if (stops.empty()) return false;
  if (stops.size() == 1) {
    const ColorComponents& c = stops.front().second;
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    return true;
  }
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto at = [&](Point unit) {
    return Point{bounds.origin.x + unit.x * bounds.size.width, bounds.origin.y + unit.y * bounds.size.height};
  };
  const Point start = at(gradient.start), end = at(gradient.end);
  // A non-finite end would put the context in an error state: nothing more would draw.
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y)) return false;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  for (const auto& [location, c] : stops) cairo_pattern_add_color_stop_rgba(pattern, location, c.r, c.g, c.b, c.a);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  return true;
}
}  // namespace

bool Canvas::setSource(const Color& color) const {
  auto c = color.components();
  if (!c || !(c->a > 0) || !std::isfinite(c->r) || !std::isfinite(c->g) || !std::isfinite(c->b)) return false;
  cairo_set_source_rgba(cr, c->r, c->g, c->b, c->a);
  return true;
}

bool Canvas::setSource(const ShapeStyle& style, const Rect& bounds, const Color& foreground) const {
  if (auto* color = std::get_if<Color>(&style)) return setSource(*color);
  if (auto* gradient = std::get_if<LinearGradient>(&style)) return setGradient(cr, *gradient, bounds);
  if (auto* material = std::get_if<Material>(&style)) {
    cairo_set_source_rgba(cr, 0.97, 0.97, 0.98, materialAlpha(*material));
    return true;
  }
  return setSource(foreground);
}

}  // namespace Quellora::platform::ui
