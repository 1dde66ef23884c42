/*
 * Turns asset, file and bitmap sources into cairo surfaces with a size in points. Assets resolve
 * through the kit or host bundle to a file and a scale. Files are size-checked, read whole,
 * decoded by the imaging codec and converted. Results are kept in a small process-wide
 * most-recent-first list keyed by path, scale and modification time and guarded by one mutex. Each
 * failure is logged and returns null.
 */
#include "platform/ui/ImageLoader.h"

#include <cairo.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform::ui {

namespace fs = std::filesystem;

namespace {
// Files larger than this are not read (the codec's pixel cap refuses their pictures anyway).
constexpr std::uintmax_t maxFileBytes = 64u << 20;
// At most this many decoded files are cached; inserting one more drops the least recently used.
constexpr size_t cacheEntries = 64;

const OSLog& imageLog() {
  static const OSLog log("com.quellora.platform", "ui");
  return log;
}

std::shared_ptr<const ImagePixels> fromBitmap(const imaging::Bitmap& bitmap, double scale) {
  const int width = bitmap.width(), height = bitmap.height();
  // A bitmap without a positive width and height gives no pixels.
  if (width <= 0 || height <= 0) return nullptr;
  std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                                           cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Flushing before writing the data directly, and marking it dirty afterwards, bracket the
  // outside change to cairo's image data.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = bitmap.bytes() + static_cast<size_t>(y) * bitmap.bytesPerRow();
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    // Each source pixel is 4 bytes: bytes 2, 1 and 0 go to red, green and blue, and byte 3 is
    // alpha. Rows advance by the bitmap's bytesPerRow and by the surface's stride, which may
    // differ from width × 4.
    for (int x = 0; x < width; ++x, in += 4) {
      const uint32_t a = in[3];
      // Premultiplies with rounding: alpha 128 and colour 255 give (255 × 128 + 127) / 255 = 128.
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[x] = a << 24 | pre(in[2]) << 16 | pre(in[1]) << 8 | pre(in[0]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  // The size in points is the pixel size divided by the scale: 200 × 100 pixels at scale 2 are 100
  // × 50 points. A zero, negative or non-finite scale counts as 1.
  const double s = scale > 0 && std::isfinite(scale) ? scale : 1;
  return std::make_shared<const ImagePixels>(ImagePixels{std::move(surface), {width / s, height / s}});
}

std::shared_ptr<const ImagePixels> decodeFile(const fs::path& path, double scale) {
  std::error_code error;
  const auto bytes = fs::file_size(path, error);
  // A file whose size cannot be read (for instance a missing one) and an oversized one are both
  // refused before any reading.
  if (error || bytes > maxFileBytes) {
    imageLog().log(OSLogType::error, "image " + path.filename().string() + " cannot be read");
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = imaging::ImageCodec::decode(data);
  auto bitmap = image ? image->renderedBitmap() : std::nullopt;
  if (!bitmap) {
    // The imaging log has said why.
    imageLog().log(OSLogType::error, "image " + path.filename().string() + " is not shown: its picture is refused");
    return nullptr;
  }
  return fromBitmap(*bitmap, scale);
}

// Decoded files by path, scale and modification time, the most recent first.
std::shared_ptr<const ImagePixels> cachedFile(const fs::path& path, double scale) {
  struct Entry {
    fs::path path;
    double scale;
    fs::file_time_type modified;
    std::shared_ptr<const ImagePixels> pixels;
  };
  static std::mutex mutex;
  static auto* cache = new std::vector<Entry>();  // lives to the end
  std::error_code error;
  const fs::file_time_type modified = fs::last_write_time(path, error);
  {
    std::lock_guard lock(mutex);
    for (auto it = cache->begin(); it != cache->end(); ++it) {
      // The modification time is part of the key, so a file rewritten in place is decoded afresh
      // rather than served from the cache.
      if (it->path != path || it->scale != scale || it->modified != modified) continue;
      Entry found = *it;
      // A hit moves to the front, keeping the list ordered by last use.
      cache->erase(it);
      cache->insert(cache->begin(), found);
      return found.pixels;
    }
  }
  // Decoding runs outside the lock so other lookups are not held up. Failures are not cached, so a
  // refused file is decoded and logged again on each request.
  auto decoded = decodeFile(path, scale);
  if (!decoded) return nullptr;
  std::lock_guard lock(mutex);
  cache->insert(cache->begin(), Entry{path, scale, modified, decoded});
  if (cache->size() > cacheEntries) cache->pop_back();
  return decoded;
}

std::shared_ptr<const ImagePixels> fromAsset(const std::shared_ptr<const Bundle>& bundle, const std::string& key) {
  // A null bundle is handled like a missing key.
  auto file = bundle ? bundle->assets().image(key) : std::nullopt;
  if (!file) {
    imageLog().log(OSLogType::error, "no image asset \"" + key + "\"");
    return nullptr;
  }
  return cachedFile(file->path, file->scale);
}
}  // namespace

std::shared_ptr<const ImagePixels> loadPixels(const ImageSource& source) {
  switch (source.kind) {
    case ImageSource::Kind::kitAsset: return fromAsset(Services::current().kitBundle(), source.name);
    case ImageSource::Kind::hostAsset: return fromAsset(Services::current().mainBundle(), source.name);
    // Plain files are always taken at scale 1.
    case ImageSource::Kind::file: return cachedFile(source.name, 1);
    case ImageSource::Kind::bitmap: return source.bitmap ? fromBitmap(*source.bitmap, source.bitmapScale) : nullptr;
    case ImageSource::Kind::symbol:
    // Symbols are drawn as vectors, and the caller loads animated sources frame by frame, so
    // neither has pixels here.
    case ImageSource::Kind::animated: break;
  }
  return nullptr;
}

}  // namespace Quellora::platform::ui
