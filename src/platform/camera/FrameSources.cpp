/*
 * Picks a frame source from a spec text. An optional kind before the first colon chooses the
 * source type; without a kind, the path's form decides. frameSourceFactory captures the spec and
 * authorization, so the source is opened, and any error thrown, only when the factory is called.
 */
#include "platform/camera/FrameSources.h"

#include <algorithm>
#include <filesystem>

#include "platform/camera/CameraError.h"
#include "platform/camera/ImageSequenceSource.h"
#include "platform/camera/StillImageSource.h"
#include "platform/camera/V4L2Source.h"
#include "platform/camera/VideoFileSource.h"
#include "platform/foundation/AsciiCase.h"

namespace Quellora::platform::camera {

namespace fs = std::filesystem;

namespace {
std::string extensionOf(const fs::path& path) { return asciiLowercased(path.extension().string()); }
}  // namespace

bool isPictureFile(const fs::path& path) {
  const std::string extension = extensionOf(path);
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

std::unique_ptr<FrameSource> openFrameSource(const std::string& spec,
                                             const std::shared_ptr<CameraAuthorization>& authorization) {
  const auto colon = spec.find(':');
  // Only the first colon splits the text, so "video:C:/clip.mp4" keeps "C:/clip.mp4" as its path.
  // Text with no colon has an empty kind and is used whole as the path.
  const std::string kind = colon == std::string::npos ? "" : spec.substr(0, colon);
  const std::string path = colon == std::string::npos ? spec : spec.substr(colon + 1);
  // The kit's decoders read no BMP: said here rather than as a picture that does not decode.
  if (kind != "v4l2" && extensionOf(path) == ".bmp") {
    throw CameraError("BMP pictures are not read: " + path + " (use PNG or JPEG)");
  }
  if (kind == "still") return std::make_unique<StillImageSource>(path);
  if (kind == "images" || kind == "images-loop") return std::make_unique<ImageSequenceSource>(path, kind == "images-loop");
  if (kind == "video" || kind == "video-loop") return std::make_unique<VideoFileSource>(path, kind == "video-loop");
  if (kind == "v4l2") return std::make_unique<V4L2Source>(path, authorization);
  if (!kind.empty()) throw CameraError("Unknown frame source kind \"" + kind + "\"");
  // The kind is empty here, so spec and path are the same text; any text containing % is treated
  // as a sequence pattern.
  if (fs::is_directory(spec) || spec.find('%') != std::string::npos)
    return std::make_unique<ImageSequenceSource>(spec, false);
  if (isPictureFile(spec)) return std::make_unique<StillImageSource>(spec);
  // Anything else, including a name that does not exist, falls through to the video source.
  return std::make_unique<VideoFileSource>(spec, false);
}

FrameSourceFactory frameSourceFactory(const std::string& spec, std::shared_ptr<CameraAuthorization> authorization) {
  return [spec, authorization] { return openFrameSource(spec, authorization); };
}

}  // namespace Quellora::platform::camera
