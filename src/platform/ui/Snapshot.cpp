/*
 * Renders a node tree into a Cairo ARGB32 image and reads it back as straight-alpha colours, RGBA
 * bytes or PNG files. render paints the system background over the whole surface in device pixels,
 * then scales to points, draws the tree, and keeps the canvas's earliest next change. Cairo stores
 * premultiplied pixels, so pixel and straightRow divide by alpha to undo that. writeRows drives
 * libpng for both writePNG and writeRGBAPNG.
 */
#include "platform/ui/Snapshot.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/imaging/FastPNGCompression.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Renderer.h"

namespace Quellora::platform::ui {

Snapshot Snapshot::render(const Node& root, Size size, double scale, TimePoint time) {
  // Points times scale, rounded up so a fractional edge still gets a pixel: 100.5 points at scale
  // 2 gives 201 pixels.
  const int width = static_cast<int>(std::ceil(sanitizedSize(size.width) * scale));
  const int height = static_cast<int>(std::ceil(sanitizedSize(size.height) * scale));
  std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                                           cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  Canvas canvas(cr, time, scale);
  // The background is painted before cairo_scale and with no clip, so it covers every device
  // pixel. It is skipped when setSource returns false.
  if (canvas.setSource(Color::system("systemBackground"))) cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  renderNode(canvas, root);
  cairo_destroy(cr);
  // Finishes pending drawing before pixel, rgba and writePNG read the surface's memory directly.
  cairo_surface_flush(surface.get());
  return Snapshot(std::move(surface), scale, canvas.nextChange());
}

int Snapshot::width() const { return cairo_image_surface_get_width(surface_.get()); }
int Snapshot::height() const { return cairo_image_surface_get_height(surface_.get()); }

ColorComponents Snapshot::pixel(double x, double y) const {
  const double px = std::floor(x * scale_), py = std::floor(y * scale_);
  // The negated test also rejects NaN coordinates, which would compare false both ways.
  if (!(px >= 0 && py >= 0 && px < width() && py < height())) return {0, 0, 0, 0};
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  // A row can be longer than width × 4 bytes, so rows are found by stride. Each ARGB32 pixel is
  // one native 32-bit word with alpha in the top byte.
  const uint32_t argb = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(py) * stride)[static_cast<int>(px)];
  const double a = (argb >> 24) / 255.0;
  if (a <= 0) return {0, 0, 0, 0};
  // Un-premultiplies the channel: 0x40 at alpha 0x80 gives 0.251 / 0.502 ≈ 0.5. The min keeps
  // rounding from exceeding 1.
  auto channel = [&](int shift) { return std::min(1.0, ((argb >> shift) & 0xff) / 255.0 / a); };
  return {channel(16), channel(8), channel(0), a};
}

namespace {
// Straight RGBA bytes of a premultiplied ARGB32 row.
void straightRow(const uint32_t* in, int width, png_byte* out) {
  for (int x = 0; x < width; ++x, out += 4) {
    const uint32_t argb = in[x], a = argb >> 24;
    if (a == 255) {  // opaque: premultiplied is straight
      out[0] = static_cast<png_byte>(argb >> 16), out[1] = static_cast<png_byte>(argb >> 8);
      out[2] = static_cast<png_byte>(argb), out[3] = 255;
      continue;
    }
    // This is a rounded division: c = 64 and a = 128 give (16320 + 64) / 128 = 128. Alpha 0 maps
    // every channel to 0.
    auto channel = [a](uint32_t c) { return static_cast<png_byte>(a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
    out[0] = channel(argb >> 16 & 0xff);
    out[1] = channel(argb >> 8 & 0xff);
    out[2] = channel(argb & 0xff);
    out[3] = static_cast<png_byte>(a);
  }
}

// Writes `height` rows of straight RGBA, each `width` pixels, that `row(y)` gives.
// Fast compression: frames are written while animations run.
bool writeRows(const std::filesystem::path& path, int width, int height,
               const std::function<const png_byte*(int y)>& row) {
  if (width <= 0 || height <= 0) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by longjmp back to this point. The same cleanup also runs when a struct
  // could not be created.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  imaging::useFastPNGCompression(png);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // A failed final flush on close also reports false.
  return std::fclose(file) == 0;
}
}  // namespace

std::vector<uint8_t> Snapshot::rgba() const {
  std::vector<uint8_t> out;
  rgba(out);
  return out;
}

void Snapshot::rgba(std::vector<uint8_t>& out) const {
  const int w = width(), h = height();
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  out.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    straightRow(reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride), w,
                out.data() + static_cast<size_t>(y) * w * 4);
  }
}

bool Snapshot::writePNG(const std::filesystem::path& path) const {
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  // A single row buffer is reused: the lambda converts row y into it just before libpng writes
  // that row, so the image is never copied whole.
  std::vector<png_byte> straight(static_cast<size_t>(std::max(width(), 0)) * 4);
  return writeRows(path, width(), height(), [&](int y) {
    straightRow(reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride), width(), straight.data());
    return straight.data();
  });
}

bool writeRGBAPNG(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // Clamping to zero makes negative sizes expect an empty vector instead of wrapping; writeRows
  // then rejects any non-positive size.
  if (rgba.size() != static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4) return false;
  return writeRows(path, width, height, [&](int y) { return rgba.data() + static_cast<size_t>(y) * width * 4; });
}

}  // namespace Quellora::platform::ui
