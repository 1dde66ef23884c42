/*
 * Does the pixel work behind shape styles: it turns colours, gradients and materials into Cairo
 * sources, blurs what lies under a path for a material's backdrop, and blends a popped group plus
 * darker onto what is drawn. The two pixel paths read and write the current group target's image
 * data directly, so each flushes a surface before reading it and marks it dirty after writing.
 * Device offsets tie surface pixels to device points: a surface pixel is the device coordinate
 * plus the surface's offset. When a surface is not an ARGB32 image, blurBehindPath does nothing
 * and paintVibrant paints plainly.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ui/ShadowBlur.h"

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
  // Reached only for a value that matches no enumerator, which then gets the regular thickness.
  return 0.74;
}

bool setGradient(cairo_t* cr, const LinearGradient& gradient, const Rect& bounds) {
  // Stops whose colour cannot be resolved, or whose location or components are not finite, are
  // dropped; the others keep their order.
  std::vector<std::pair<double, ColorComponents>> stops;
  for (const GradientStop& stop : gradient.stops) {
    auto c = stop.color.components();
    if (!c || !std::isfinite(stop.location) || !std::isfinite(c->r + c->g + c->b + c->a)) continue;
    stops.emplace_back(std::clamp(stop.location, 0.0, 1.0), *c);
  }
  // No usable stop leaves the source as it was and tells the caller to draw nothing.
  if (stops.empty()) return false;
  // A single stop has no ramp, so it becomes a solid colour.
  if (stops.size() == 1) {
    const ColorComponents& c = stops.front().second;
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    return true;
  }
  // A stable sort keeps two stops at the same location in their given order, which gives a hard
  // edge between them.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Maps a unit point onto the bounds: with origin (10, 20), size 100×50 and unit (0.5, 1), it
  // gives (60, 70).
  auto at = [&](Point unit) {
    return Point{bounds.origin.x + unit.x * bounds.size.width, bounds.origin.y + unit.y * bounds.size.height};
  };
  const Point start = at(gradient.start), end = at(gradient.end);
  // A non-finite end would put the context in an error state: nothing more would draw.
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y)) return false;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  for (const auto& [location, c] : stops) cairo_pattern_add_color_stop_rgba(pattern, location, c.r, c.g, c.b, c.a);
  cairo_set_source(cr, pattern);
  // The context keeps its own reference to the pattern once it is the source, so this reference
  // can be dropped at once.
  cairo_pattern_destroy(pattern);
  return true;
}

// The device-space box, in pixels of `target`, of the current path widened by
// `margin` and cut to the surface; empty when nothing of it is on the surface.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};

PixelBox pathBox(cairo_t* cr, cairo_surface_t* target, double margin) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
  // The four corners of the user-space extents are mapped one by one because under a rotation the
  // device box is larger than the mapped corners of two points.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}}) {
    cairo_user_to_device(cr, &x, &y);
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  }
  if (!std::isfinite(left + top + right + bottom)) return {};
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  const double width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  // Floor and ceiling widen to whole pixels, then the clamp cuts to the surface: a left edge of
  // 10.3 with offset 0 and margin 6 starts at pixel 4.
  const double x0 = std::clamp(std::floor(left + offsetX - margin), 0.0, width);
  const double y0 = std::clamp(std::floor(top + offsetY - margin), 0.0, height);
  const double xEnd = std::clamp(std::ceil(right + offsetX + margin), 0.0, width);
  const double yEnd = std::clamp(std::ceil(bottom + offsetY + margin), 0.0, height);
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(xEnd - x0), static_cast<int>(yEnd - y0)};
}

bool isARGBImage(cairo_surface_t* surface) {
  return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
         cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}

// The premultiplied pixel `content` (at `opacity`) blended plus darker over `backdrop`:
// each channel max(0, backdrop + content − 1) where both cover, composited source-over.
uint32_t plusDarker(uint32_t content, uint32_t backdrop, double opacity) {
  // The content's alpha is scaled by the opacity, and the output alpha is plain source-over: sa +
  // ba − sa·ba.
  const double sa = (content >> 24) / 255.0 * opacity, ba = (backdrop >> 24) / 255.0;
  uint32_t out = static_cast<uint32_t>(std::lround((sa + ba - sa * ba) * 255)) << 24;
  for (int shift : {16, 8, 0}) {
    const double s = (content >> shift & 0xff) / 255.0 * opacity, b = (backdrop >> shift & 0xff) / 255.0;
    // Where only one side covers, its colour passes through; where both do, the channel is max(0,
    // ba·s + sa·b − sa·ba). For both opaque with s = 0.6 and b = 0.7 that gives 0.3, and black
    // content (s = 0) over any opaque backdrop gives 0.
    const double mixed = s * (1 - ba) + b * (1 - sa) + std::max(0.0, ba * s + sa * b - sa * ba);
    // Each channel is capped at the output alpha so that the pixel stays valid premultiplied data.
    out |= static_cast<uint32_t>(std::clamp(std::lround(mixed * 255), 0L, static_cast<long>(out >> 24))) << shift;
  }
  return out;
}

// Blurs each of the four channels of premultiplied ARGB pixels.
void blurPixels(cairo_surface_t* image, double sigma) {
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(image));
  uint8_t* data = cairo_image_surface_get_data(image);
  // One contiguous plane is reused for each channel in turn, since blurAlpha works on a single
  // byte per pixel.
  std::vector<uint8_t> plane(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int channel = 0; channel < 4; ++channel) {
    for (int y = 0; y < height; ++y) {
      // The four bytes are treated alike, so byte order inside the pixel does not matter; blurring
      // premultiplied values keeps colour and coverage together.
      for (int x = 0; x < width; ++x) plane[static_cast<size_t>(y * width + x)] = data[y * stride + 4 * x + channel];
    }
    blurAlpha(plane.data(), width, height, static_cast<size_t>(width), sigma);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) data[y * stride + 4 * x + channel] = plane[static_cast<size_t>(y * width + x)];
    }
  }
}
}  // namespace

void Canvas::blurBehindPath(double sigma) const {
  // The group target is the surface of any group being drawn into, so the blur reads what is
  // already painted in that group.
  cairo_surface_t* target = cairo_get_group_target(cr);
  // The negated comparison also turns away a NaN sigma.
  if (!isARGBImage(target) || !(sigma > 0)) return;
  // Cairo blurs in device pixels, so the sigma in points is scaled: 4 points at scale 3 is 12
  // pixels.
  const double pixels = sigma * scale_;
  // Pixels up to three deviations outside the shape still show through its edge.
  const PixelBox box = pathBox(cr, target, 3 * pixels);
  if (box.width <= 0 || box.height <= 0) return;
  // Pending drawing must reach the image data before its rows are copied.
  cairo_surface_flush(target);
  // Only the box is copied and blurred, not the whole surface.
  cairo_surface_t* backdrop = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height);
  const int from = cairo_image_surface_get_stride(target), to = cairo_image_surface_get_stride(backdrop);
  for (int y = 0; y < box.height; ++y) {
    std::memcpy(cairo_image_surface_get_data(backdrop) + static_cast<size_t>(y) * to,
                cairo_image_surface_get_data(target) + static_cast<size_t>(box.y + y) * from + 4 * box.x,
                4 * static_cast<size_t>(box.width));
  }
  blurPixels(backdrop, pixels);
  // The data was written without Cairo, so it must be marked dirty before the surface is used as a
  // source.
  cairo_surface_mark_dirty(backdrop);

  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  // The path is not part of the saved state: it outlives the restore for the caller's fill.
  cairo_save(cr);
  // The clip keeps the blurred copy inside the shape, and the preserve keeps the path for the fill
  // the caller makes next.
  cairo_clip_preserve(cr);
  // With the identity matrix, source coordinates are device units, so the copy is placed at its
  // pixel position minus the target's device offset.
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, backdrop, box.x - offsetX, box.y - offsetY);
  // SOURCE replaces the pixels under the clip with the blurred copy instead of blending a second
  // layer over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  // Restoring drops the clip, matrix and operator.
  cairo_restore(cr);
  cairo_surface_destroy(backdrop);
}

void Canvas::paintVibrant(cairo_pattern_t* content, double opacity) const {
  cairo_surface_t* target = cairo_get_group_target(cr);
  cairo_surface_t* group = nullptr;
  // The fallback covers a content pattern that is not a surface, and either surface not being an
  // ARGB32 image.
  if (cairo_pattern_get_surface(content, &group) != CAIRO_STATUS_SUCCESS || !isARGBImage(group) ||
      !isARGBImage(target)) {
    cairo_save(cr);
    cairo_set_source(cr, content);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
    return;
  }
  cairo_surface_flush(group);
  cairo_surface_flush(target);
  // A group pixel lies where the same device point falls on the target.
  double groupX = 0, groupY = 0, targetX = 0, targetY = 0;
  cairo_surface_get_device_offset(group, &groupX, &groupY);
  cairo_surface_get_device_offset(target, &targetX, &targetY);
  // A group pixel at x falls on target pixel x + dx; the difference is rounded to a whole pixel.
  const long dx = std::lround(targetX - groupX), dy = std::lround(targetY - groupY);
  const int width = cairo_image_surface_get_width(group), height = cairo_image_surface_get_height(group);
  const int targetWidth = cairo_image_surface_get_width(target), targetHeight = cairo_image_surface_get_height(target);
  const unsigned char* from = cairo_image_surface_get_data(group);
  unsigned char* to = cairo_image_surface_get_data(target);
  const int fromStride = cairo_image_surface_get_stride(group), toStride = cairo_image_surface_get_stride(target);
  for (int y = 0; y < height; ++y) {
    const long ty = y + dy;
    if (ty < 0 || ty >= targetHeight) continue;
    const auto* row = reinterpret_cast<const uint32_t*>(from + static_cast<ptrdiff_t>(y) * fromStride);
    auto* out = reinterpret_cast<uint32_t*>(to + static_cast<ptrdiff_t>(ty) * toStride);
    for (int x = 0; x < width; ++x) {
      const long tx = x + dx;
      // Rows and columns outside the target are skipped. A fully clear content pixel would leave
      // the backdrop unchanged, so it is skipped too.
      if (tx < 0 || tx >= targetWidth || (row[x] >> 24) == 0) continue;
      out[tx] = plusDarker(row[x], out[tx], opacity);
    }
  }
  // The pixels were written directly, so Cairo must be told before it draws over them again.
  cairo_surface_mark_dirty(target);
}

bool Canvas::setSource(const Color& color) const {
  auto c = color.components();
  // Fully clear colours return false so callers skip the fill; the negated check also rejects a
  // NaN alpha.
  if (!c || !(c->a > 0) || !std::isfinite(c->r) || !std::isfinite(c->g) || !std::isfinite(c->b)) return false;
  cairo_set_source_rgba(cr, c->r, c->g, c->b, c->a);
  return true;
}

bool Canvas::setSource(const ShapeStyle& style, const Rect& bounds, const Color& foreground) const {
  // A colour or gradient decides on its own; any style that is neither a colour, a gradient nor a
  // material falls back to the foreground colour.
  if (auto* color = std::get_if<Color>(&style)) return setSource(*color);
  if (auto* gradient = std::get_if<LinearGradient>(&style)) return setGradient(cr, *gradient, bounds);
  if (auto* material = std::get_if<Material>(&style)) {
    // A material is a near-white fill whose alpha rises with thickness; the blur under it comes
    // from blurBehindPath.
    cairo_set_source_rgba(cr, 0.97, 0.97, 0.98, materialAlpha(*material));
    return true;
  }
  return setSource(foreground);
}

}  // namespace Quellora::platform::ui
