/*
 * Reads frames from a video file through the video module, reopening the file at its end when
 * looping.
 */
#include "platform/camera/VideoFileSource.h"

#include "platform/camera/CameraError.h"
#include "platform/camera/FramePixels.h"
#include "platform/video/LoadedVideoModule.h"
#include "platform/video/VideoModuleError.h"

namespace Quellora::platform::camera {

namespace {
std::unique_ptr<video::VideoStream> openVideo(const std::filesystem::path& file) {
  const std::string cannot = "Cannot open the video " + file.string();
  // A missing path or a directory fails here, before the module is asked.
  if (!std::filesystem::is_regular_file(file)) throw CameraError(cannot);
  std::unique_ptr<video::VideoStream> stream;
  try {
    stream = video::loadedVideoModule().openFile(file.c_str());
  } catch (const video::VideoModuleError& error) {
    throw CameraError(cannot + ": " + error.what());
  }
  if (!stream) throw CameraError(cannot);
  return stream;
}
}  // namespace

VideoFileSource::VideoFileSource(const std::filesystem::path& file, bool loop)
    : file_(file), stream_(openVideo(file)), loop_(loop) {}

VideoFileSource::~VideoFileSource() = default;

SourceItem VideoFileSource::next() {
  video::VideoPicture picture;
  if (!stream_->read(picture)) {
    // A file that never yielded a frame is a failure even when looping, so it is not reopened
    // endlessly.
    if (read_ == 0) return SourceItem::failure("The video " + file_.string() + " has no frames");
    if (!loop_) return SourceItem::end();
    auto again = video::loadedVideoModule().openFile(file_.c_str());
    // The reopened stream must give a frame straight away, or the source fails.
    if (!again || !again->read(picture)) return SourceItem::failure("Cannot read the video " + file_.string() + " again");
    stream_ = std::move(again);
  }
  // read_ counts frames across every loop; it only tells an empty file apart.
  ++read_;
  return SourceItem::of(copyFrame(picture));
}

}  // namespace Quellora::platform::camera
