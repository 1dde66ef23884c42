#include "platform/ui/Snapshot.h"

#include <cairo.h>

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Renderer.h"

namespace Quellora::platform::ui {

Snapshot Snapshot::render(const Node& root, Size size, double scale, TimePoint time) {
  const int width = static_cast<int>(std::ceil(sanitizedSize(size.width) * scale));
  const int height = static_cast<int>(std::ceil(sanitizedSize(size.height) * scale));
  std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                                           cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  Canvas canvas(cr, time, scale);
  if (canvas.setSource(Color::system("systemBackground"))) cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  renderNode(canvas, root);
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return Snapshot(std::move(surface), scale);
}

int Snapshot::width() const { return cairo_image_surface_get_width(surface_.get()); }
int Snapshot::height() const { return cairo_image_surface_get_height(surface_.get()); }

ColorComponents Snapshot::pixel(double x, double y) const {
  const double px = std::floor(x * scale_), py = std::floor(y * scale_);
  if (!(px >= 0 && py >= 0 && px < width() && py < height())) return {0, 0, 0, 0};
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  const uint32_t argb = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(py) * stride)[static_cast<int>(px)];
  const double a = (argb >> 24) / 255.0;
  if (a <= 0) return {0, 0, 0, 0};
  auto channel = [&](int shift) { return std::min(1.0, ((argb >> shift) & 0xff) / 255.0 / a); };
  return {channel(16), channel(8), channel(0), a};
}

bool Snapshot::writePNG(const std::filesystem::path& path) const {
  return cairo_surface_write_to_png(surface_.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace Quellora::platform::ui
