#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "quellora/platform/ui/Color.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace Quellora::platform::ui {

class Node;

// A rendered screen: ARGB32 pixels at a scale over the system background.
class Snapshot {
 public:
  // Draws `root` on a screen of `size` points at `scale` and clock time `time`.
  static Snapshot render(const Node& root, Size size, double scale, TimePoint time);

  int width() const;
  int height() const;
  double scale() const { return scale_; }
  // When the picture, drawn again, first differs: the earliest next change of what
  // was drawn (an animated image's next frame, a spinner's next step, a video's
  // next picture, an animation's next step); absent when nothing drawn moves.
  const std::optional<TimePoint>& nextChange() const { return nextChange_; }
  // The colour (straight alpha) at the point (x, y); clear outside the screen.
  ColorComponents pixel(double x, double y) const;
  // The pixels as straight-alpha RGBA bytes, row after row (width × 4 bytes a row).
  std::vector<uint8_t> rgba() const;
  // The same into `out`, resized to fit: a frame loop reuses its storage.
  void rgba(std::vector<uint8_t>& out) const;
  // Writes the pixels as PNG; false when the file cannot be written.
  bool writePNG(const std::filesystem::path& path) const;
  cairo_surface_t* surface() const { return surface_.get(); }

 private:
  Snapshot(std::shared_ptr<cairo_surface_t> surface, double scale, std::optional<TimePoint> nextChange)
      : surface_(std::move(surface)), scale_(scale), nextChange_(nextChange) {}

  std::shared_ptr<cairo_surface_t> surface_;
  double scale_;
  std::optional<TimePoint> nextChange_;
};

// Writes straight-alpha RGBA pixels, row after row (width × 4 bytes a row), as PNG;
// false when the file cannot be written or the pixels are not width × height.
bool writeRGBAPNG(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace Quellora::platform::ui
