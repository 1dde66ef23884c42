#pragma once

#include <png.h>

namespace Quellora::platform::imaging {

// zlib's fastest level and the Sub filter on every row, for PNGs written while
// someone waits: a camera frame comes out about a fifth larger than at zlib's
// default level, and five to ten times faster.
inline void useFastPNGCompression(png_structp png) {
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
}

}  // namespace Quellora::platform::imaging
