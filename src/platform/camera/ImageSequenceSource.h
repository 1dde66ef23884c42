#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/camera/FrameSource.h"

namespace Quellora::platform::camera {

// Numbered pictures: every picture of a folder in name order, or a printf
// pattern such as "frame%03d.png" counted from 0 (or 1) until a number is missing.
class ImageSequenceSource final : public FrameSource {
 public:
  // Throws CameraError when there is no picture at all.
  ImageSequenceSource(const std::string& folderOrPattern, bool loop);
  SourceItem next() override;

 private:
  std::vector<std::filesystem::path> files_;
  size_t position_ = 0;
  bool loop_;
};

}  // namespace Quellora::platform::camera
