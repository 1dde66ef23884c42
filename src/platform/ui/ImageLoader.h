#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/ImageSource.h"

typedef struct _cairo_surface cairo_surface_t;

namespace Quellora::platform::ui {

// Decoded pixels ready to draw: premultiplied ARGB32 and their size in points.
struct ImagePixels {
  std::shared_ptr<cairo_surface_t> surface;
  Size size;
};

// The pixels of an asset, file or bitmap source; null (logged) when there is no
// such asset or the picture is truncated, corrupt or over the codec's caps.
// Decoded files are kept for reuse.
std::shared_ptr<const ImagePixels> loadPixels(const ImageSource& source);

}  // namespace Quellora::platform::ui
