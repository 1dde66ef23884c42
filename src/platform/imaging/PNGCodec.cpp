#include "platform/imaging/PNGCodec.h"

#include <cstring>

#include <png.h>

namespace Quellora::platform::imaging {

namespace {

// libpng reports errors by a long jump back to the caller's setjmp; nothing is printed.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

struct Reader {
  const Bytes& bytes;
  size_t offset = 0;
};

void readInput(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (count > reader->bytes.size() - reader->offset) png_error(png, "cut short");
  std::memcpy(out, reader->bytes.data() + reader->offset, count);
  reader->offset += count;
}

void writeOutput(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void flushOutput(png_structp) {}

// The transforms that turn any PNG into 8-bit BGRA rows.
void toBGRA(png_structp png, png_infop info) {
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
}

// Every pass over every row into `pixels`; false on an error or a stop. Only
// plain data lives here: libpng's errors jump back to it.
bool readPixels(png_structp png, png_infop info, cv::Mat& pixels, const std::stop_token& stop) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  toBGRA(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(pixels.cols) * 4 || png_get_image_width(png, info) != png_uint_32(pixels.cols) ||
      png_get_image_height(png, info) != png_uint_32(pixels.rows)) {
    return false;
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < pixels.rows; ++y) {
      if (stop.stop_requested()) return false;
      png_read_row(png, pixels.ptr(y), nullptr);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

bool writeRows(png_structp png, png_infop info, const cv::Mat& bgra) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(bgra.cols), png_uint_32(bgra.rows), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < bgra.rows; ++y) png_write_row(png, bgra.ptr(y));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<Bytes> PNGCodec::encode(const cv::Mat& bgra) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  Bytes out;
  if (info) png_set_write_fn(png, &out, writeOutput, flushOutput);
  const bool written = info && writeRows(png, info, bgra);
  png_destroy_write_struct(&png, &info);
  if (!written) return std::nullopt;
  return out;
}

bool PNGCodec::decode(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop) {
  Reader reader{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info) png_set_read_fn(png, &reader, readInput);
  const bool read = info && readPixels(png, info, bgra, stop);
  png_destroy_read_struct(&png, &info, nullptr);
  return read;
}

}  // namespace Quellora::platform::imaging
