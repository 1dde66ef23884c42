#pragma once

#include <memory>

#include "platform/video/VideoStream.h"

namespace Quellora::platform::video {

// What the video module (libquellora-video.so, opened at run time) offers the kit.
// The module is built with the kit and checks that it is the same version; the one
// function it exports is `quellora_video_module` (VideoModuleEntry).
class VideoModule {
 public:
  virtual ~VideoModule() = default;
  // None when the file cannot be opened as a video.
  virtual std::unique_ptr<VideoStream> openFile(const char* path) = 0;
  // A V4L2 device asking for MJPG frames of the given size and rate; none when it cannot be opened.
  virtual std::unique_ptr<VideoStream> openWebcam(const char* devicePath, int width, int height,
                                                  int framesPerSecond) = 0;
};

// The module's entry: its one instance, or null when `kitVersion` is not the version
// it was built for.
using VideoModuleEntry = VideoModule* (*)(const char* kitVersion);
inline constexpr const char* videoModuleEntryName = "quellora_video_module";
inline constexpr const char* videoModuleFileName = "libquellora-video.so";

}  // namespace Quellora::platform::video
