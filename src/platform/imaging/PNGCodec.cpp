#include "platform/imaging/PNGCodec.h"

#include <algorithm>
#include <cstring>

#include <png.h>

#include "platform/imaging/FastPNGCompression.h"
#include "platform/imaging/ImagingLog.h"

namespace Quellora::platform::imaging {

namespace {

// libpng reports errors by a long jump back to the caller's setjmp; nothing is printed.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

// libpng's input. Once the last row is decoded, libpng would still inflate
// the rest of the image data, which may be any length: it may read only
// readAfterLastRow more bytes, and the picture is whole when it asks for what
// lies past them. It reads the image data in pieces of imageDataPiece bytes,
// so little of it is held unread at the last row either: after the rows it
// inflates at most about half a mebibyte. A requested stop ends any read.
struct Reader {
  const Bytes& bytes;
  const std::stop_token& stop;
  size_t offset = 0;
  size_t end = bytes.size();
  uint64_t rowsLeft = 0;
  bool restRefused = false;
};

constexpr size_t imageDataPiece = 256;
constexpr size_t readAfterLastRow = 256;

void readInput(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (reader->stop.stop_requested()) png_error(png, "stopped");
  if (count > reader->end - reader->offset) {
    reader->restRefused = count <= reader->bytes.size() - reader->offset;
    png_error(png, "cut short");
  }
  std::memcpy(out, reader->bytes.data() + reader->offset, count);
  reader->offset += count;
}

// Called for every row libpng decodes, as its last transform.
void countRow(png_structp png, png_row_infop, png_bytep) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (reader->rowsLeft == 0 || --reader->rowsLeft > 0) return;
  reader->end = std::min(reader->bytes.size(), reader->offset + readAfterLastRow);
}

// The rows libpng decodes: those of the seven passes an interlaced picture
// has; a pass without columns has no rows either.
uint64_t decodedRows(png_uint_32 width, png_uint_32 height, bool interlaced) {
  if (!interlaced) return height;
  uint64_t rows = 0;
  for (int pass = 0; pass < 7; ++pass) {
    if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
  }
  return rows;
}

// Every chunk but the image's own (IHDR, PLTE, tRNS, IDAT, IEND) is skipped
// unread: text, profiles and the like are never inflated or kept.
void skipAncillaryChunks(png_structp png) {
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_cache_max(png, 16);
  png_set_chunk_malloc_max(png, 64 * 1024);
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

// Every pass over every row into `pixels`; false on an error, with `refusal`
// saying why, or on a stop. Only plain data lives here: libpng's errors jump
// back to it.
bool readPixels(png_structp png, png_infop info, Reader& reader, cv::Mat& pixels, const char*& refusal) {
  if (setjmp(png_jmpbuf(png))) {
    refusal = "libpng finds its PNG data damaged or cut short";
    return reader.restRefused && !reader.stop.stop_requested();
  }
  png_read_info(png, info);
  toBGRA(png, info);
  const int passes = png_set_interlace_handling(png);
  png_set_read_user_transform_fn(png, countRow);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != size_t(pixels.cols) * 4 || width != png_uint_32(pixels.cols) ||
      height != png_uint_32(pixels.rows)) {
    refusal = "libpng reads another size than its header gives";
    return false;
  }
  reader.rowsLeft = decodedRows(width, height, passes > 1);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < pixels.rows; ++y) {
      if (reader.stop.stop_requested()) return false;
      png_read_row(png, pixels.ptr(y), nullptr);
    }
  }
  return true;
}

bool writeRows(png_structp png, png_infop info, const cv::Mat& bgra) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(bgra.cols), png_uint_32(bgra.rows), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  useFastPNGCompression(png);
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
  Reader reader{bytes, stop};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info) {
    png_set_read_fn(png, &reader, readInput);
    png_set_compression_buffer_size(png, imageDataPiece);
    skipAncillaryChunks(png);
  }
  const char* refusal = "libpng cannot start a decode";
  const bool read = info && readPixels(png, info, reader, bgra, refusal);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!read) logRefusal(refusal, stop);
  return read;
}

}  // namespace Quellora::platform::imaging
