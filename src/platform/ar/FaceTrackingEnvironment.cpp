/*
 * Picks the face-tracking session from the environment. Without QUELLORA_FACE_IMAGE, or when that
 * picture or the script cannot be played, it logs why and returns an unsupported session.
 * Otherwise a scripted session plays the script over the picture, turned into one NV12 camera
 * buffer.
 */
#include "platform/ar/FaceTrackingEnvironment.h"

#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "platform/ar/FaceScriptError.h"
#include "platform/ar/ScriptedFaceTrackingSession.h"
#include "platform/ar/UnsupportedFaceTrackingSession.h"
#include "platform/camera/PixelConversion.h"
#include "platform/imaging/ImageCodec.h"
#include "platform/imaging/PixelStore.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform::ar {

namespace {
// Made once on first use and shared by every log line here.
OSLog& arLog() {
  static OSLog log("com.quellora.platform", "ar");
  return log;
}

// Unset and set-to-empty both give an empty string, so callers treat them alike.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The picture as a camera buffer (NV12, trimmed to even sides); absent when unreadable.
std::optional<camera::PixelBuffer> pictureBuffer(const std::string& file) {
  const auto picture = imaging::ImageCodec::readFile(file, imaging::ImageCodec::cameraFrameBudget);
  if (!picture) return std::nullopt;
  const cv::Mat& bgra = imaging::matOf(*picture->bitmap());
  // Trimming to even sides would leave nothing of a side that is 1 pixel long.
  if (bgra.cols < 2 || bgra.rows < 2) return std::nullopt;
  cv::Mat even;
  // Clearing the low bit makes each side even (641x481 becomes 640x480), since NV12 shares one
  // chroma sample per 2x2 block; alpha is dropped first.
  cv::cvtColor(bgra(cv::Rect(0, 0, bgra.cols & ~1, bgra.rows & ~1)), even, cv::COLOR_BGRA2BGR);
  return camera::makePixelBuffer(even, camera::PixelFormat::nv12FullRange);
}
}  // namespace

std::shared_ptr<FaceTrackingSession> faceTrackingFromEnvironment(std::shared_ptr<Clock> clock,
                                                                 std::shared_ptr<DispatchQueue> mainQueue,
                                                                 const std::filesystem::path& defaultScript,
                                                                 std::function<bool()> cameraAccess) {
  const std::string image = variable("QUELLORA_FACE_IMAGE");
  if (image.empty()) return std::make_shared<UnsupportedFaceTrackingSession>();
  auto picture = pictureBuffer(image);
  if (!picture) {
    arLog().log(OSLogType::error, "QUELLORA_FACE_IMAGE=" + image + " is not a readable picture; no face tracking");
    return std::make_shared<UnsupportedFaceTrackingSession>();
  }
  const std::string scriptFile = variable("QUELLORA_FACE_SCRIPT");
  try {
    // An empty QUELLORA_FACE_SCRIPT means the default script. Only a FaceScriptError falls back to
    // an unsupported session; other exceptions reach the caller.
    auto script = FaceTrackingScript::load(scriptFile.empty() ? defaultScript : std::filesystem::path(scriptFile));
    return ScriptedFaceTrackingSession::create(std::move(script), std::move(*picture), std::move(clock),
                                               std::move(mainQueue), std::move(cameraAccess));
  } catch (const FaceScriptError& error) {
    arLog().log(OSLogType::error, std::string(error.what()) + "; no face tracking");
    return std::make_shared<UnsupportedFaceTrackingSession>();
  }
}

}  // namespace Quellora::platform::ar
