/*
 * Opens video files with OpenCV's FFmpeg backend and webcams with its V4L2 backend, handing each
 * opened capture to an OpenCVVideoStream. It also exports the C entry function. That function
 * returns the module's single instance only when the caller's version string matches the one this
 * module was built with.
 */
#include "platform/video/opencv/OpenCVVideoModule.h"

#include <cstring>
#include <type_traits>

#include "platform/video/opencv/OpenCVVideoStream.h"

namespace Quellora::platform::video {

std::unique_ptr<VideoStream> OpenCVVideoModule::openFile(const char* path) {
  cv::VideoCapture capture;
  // A capture that fails to open gives null instead of a stream.
  if (!capture.open(path, cv::CAP_FFMPEG)) return nullptr;
  return std::make_unique<OpenCVVideoStream>(std::move(capture));
}

std::unique_ptr<VideoStream> OpenCVVideoModule::openWebcam(const char* devicePath, int width, int height,
                                                           int framesPerSecond) {
  cv::VideoCapture capture;
  if (!capture.open(devicePath, cv::CAP_V4L2)) return nullptr;
  // The format, size and rate are requests made after opening. Their results are not checked, so
  // the stream is returned even if the device keeps other settings.
  capture.set(cv::CAP_PROP_FOURCC, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'));
  capture.set(cv::CAP_PROP_FRAME_WIDTH, width);
  capture.set(cv::CAP_PROP_FRAME_HEIGHT, height);
  capture.set(cv::CAP_PROP_FPS, framesPerSecond);
  return std::make_unique<OpenCVVideoStream>(std::move(capture));
}

}  // namespace Quellora::platform::video

// The function-local static gives one module per process. A version mismatch returns null, which
// the loader treats as the wrong module.
extern "C" __attribute__((visibility("default"))) Quellora::platform::video::VideoModule* quellora_video_module(
    const char* kitVersion) {
  static Quellora::platform::video::OpenCVVideoModule module;
  return std::strcmp(kitVersion, QUELLORA_VIDEO_MODULE_VERSION) == 0 ? &module : nullptr;
}
// Fails the build if this function's signature drifts from VideoModuleEntry.
static_assert(std::is_same_v<decltype(&quellora_video_module), Quellora::platform::video::VideoModuleEntry>);
