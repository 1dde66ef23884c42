#pragma once

#include <cstdint>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ar/FaceTrackingUpdate.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "screens/face/LivenessBindings.h"
#include "screens/face/LivenessFiles.h"

namespace Quellora {

class FaceCapture;
class ScannedFace;
namespace platform {
class DispatchQueue;
namespace ar {
class FaceTrackingSession;
}
}  // namespace platform

// Runs the liveness capture on face-tracking updates (main queue): positioning
// gates, the photo, a 10-sample calibration of the rest pose, eight head-turn
// segments with one mesh each, a blink, completion. Writes the view state
// through its bindings, the photo and meshes into FaceCapture::shared() and
// ScannedFace::shared(), a log line per update and the mesh files at completion.
// Nothing here checks that the face is real: the pose source is trusted.
class LivenessCoordinator : public std::enable_shared_from_this<LivenessCoordinator> {
 public:
  static constexpr double orangeStateDuration = 0.3;
  static constexpr size_t yawWindowSize = 5;
  static constexpr size_t calibrationWindowSize = 10;
  static constexpr size_t segmentCount = 8;

  // Removes the log and any mesh folders that earlier runs left.
  static std::shared_ptr<LivenessCoordinator> create(LivenessBindings parent);
  static std::shared_ptr<LivenessCoordinator> create(LivenessBindings parent, LivenessFiles files);
  ~LivenessCoordinator();
  LivenessCoordinator(const LivenessCoordinator&) = delete;
  LivenessCoordinator& operator=(const LivenessCoordinator&) = delete;

  // Makes this coordinator the session's update handler (held weakly).
  void attach(platform::ar::FaceTrackingSession& session);
  // One update of the tracked anchors.
  void didUpdate(const platform::ar::FaceTrackingUpdate& update);
  // Clears the progress, the log and this run's mesh files. Later updates and
  // pending segment steps of this run write nothing.
  void cleanup();

  const LivenessFiles& files() const { return files_; }
  int64_t segmentIndex() const { return segmentIndex_; }
  bool blinkDetected() const { return blinkDetected_; }
  float initialYaw() const { return initialYaw_; }
  float initialPitch() const { return initialPitch_; }
  const std::vector<int64_t>& visitedSegments() const { return visitedSegments_; }

 private:
  LivenessCoordinator(LivenessBindings parent, LivenessFiles files);

  struct Pose {
    double pitchDegrees = 0, yawDegrees = 0, rollDegrees = 0;
    double averagePitch = 0, averageYaw = 0, adjustedYaw = 0;
  };

  Pose smoothedPose(float pitch, float yaw, float roll);
  // Writes the instruction text only when it differs from the one shown.
  void setInstruction(std::string_view text);
  void provideInitialInstructions(double pitch, float distance, const platform::ar::float3& relativePosition);
  void capturePhoto(const platform::ar::Frame& frame, const platform::ar::Anchor& anchor);
  void calibrate(float yaw, float pitch);
  void guidedMeshCapture(const platform::ar::Anchor& anchor, double averagePitch, double adjustedYaw,
                         double rollDegrees, float distance);
  void markVisited(int64_t index);
  void testBlink(const platform::ar::Anchor& anchor);
  void logFaceMeshes();
  void log(float distance, const Pose& pose, float yaw) const;
  platform::DeviceOrientation currentOrientation() const;

  LivenessBindings parent_;
  LivenessFiles files_;
  std::shared_ptr<platform::DispatchQueue> mainQueue_;
  std::shared_ptr<platform::DeviceOrientationProvider> orientation_;
  FaceCapture& faceCapture_;
  ScannedFace& scannedFace_;

  bool blinkDetected_ = false;
  std::vector<int64_t> visitedSegments_;
  std::vector<float> recentYawValues_;
  std::vector<float> recentPitchValues_;
  std::deque<double> recentYawDegrees_;
  std::deque<double> recentPitchDegrees_;
  float initialYaw_ = 0;
  float initialPitch_ = 0;
  platform::DeviceOrientation initialDeviceOrientation_ = platform::DeviceOrientation::unknown;
  int64_t segmentIndex_ = -1;
  bool cleanedUp_ = false;  // updates after cleanup() are ignored
};

// The log line of one update (no line feed); `time` is the time-stamp text.
std::string livenessLogLine(float distance, double pitch, float yaw, double yawDegrees, double adjustedYaw,
                            float initialYaw, double roll, int64_t segment, std::string_view time);
// "yyyy-MM-dd HH:mm:ss.SS" in local time.
std::string livenessTimeStamp(std::chrono::system_clock::time_point now);

}  // namespace Quellora
