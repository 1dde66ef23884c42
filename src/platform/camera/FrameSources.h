#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/camera/FrameSource.h"

namespace Quellora::platform::camera {

class CameraAuthorization;

// Opens a source from a text: "still:FILE", "images:FOLDER-OR-PATTERN",
// "video:FILE", "images-loop:..." or "video-loop:..." (start again at the end),
// "v4l2:/dev/videoN"; without a kind, a folder or pattern is a sequence, a
// picture file a still and any other file a video. Throws CameraError, also
// for a BMP file or pattern, which no source reads.
std::unique_ptr<FrameSource> openFrameSource(const std::string& spec,
                                             const std::shared_ptr<CameraAuthorization>& authorization);
// A PNG or JPEG file name (by its extension).
bool isPictureFile(const std::filesystem::path& path);
FrameSourceFactory frameSourceFactory(const std::string& spec, std::shared_ptr<CameraAuthorization> authorization);

}  // namespace Quellora::platform::camera
