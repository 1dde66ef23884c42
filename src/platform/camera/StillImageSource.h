#pragma once

#include <filesystem>

#include "platform/camera/FrameSource.h"

namespace Quellora::platform::camera {

// One picture file, the same frame at every frame time.
class StillImageSource final : public FrameSource {
 public:
  // Throws CameraError when the file does not decode.
  explicit StillImageSource(const std::filesystem::path& file);
  SourceItem next() override { return SourceItem::of(frame_); }

 private:
  Frame frame_;
};

}  // namespace Quellora::platform::camera
