#pragma once

#include <mutex>

#include "platform/camera/CameraTypes.h"

namespace Quellora::platform::camera {

// The link from the session's input to one output. Rotation and mirroring are
// applied to delivered buffers; stabilisation is recorded.
class Connection {
 public:
  explicit Connection(UsageMode mode) : mode_(mode) {}

  // Quarter turns (0, 90, 180, 270 degrees) are supported.
  bool isVideoRotationAngleSupported(double angle) const;
  double videoRotationAngle() const;
  // Clockwise turn of the buffers; an unsupported angle is a misuse.
  void setVideoRotationAngle(double angle);

  // The legacy orientation, kept in step with the rotation angle
  // (landscape right = native = 0, portrait = 90, landscape left = 180, upside down = 270).
  bool isVideoOrientationSupported() const { return true; }
  VideoOrientation videoOrientation() const;
  void setVideoOrientation(VideoOrientation orientation);

  bool isVideoMirroringSupported() const { return true; }
  bool isVideoMirrored() const;
  void setVideoMirrored(bool mirrored);

  bool isVideoStabilizationSupported() const { return true; }
  VideoStabilizationMode preferredVideoStabilizationMode() const;
  void setPreferredVideoStabilizationMode(VideoStabilizationMode mode);

 private:
  const UsageMode mode_;
  mutable std::mutex mutex_;
  int rotation_ = 0;
  bool mirrored_ = false;
  VideoStabilizationMode stabilization_ = VideoStabilizationMode::off;
};

}  // namespace Quellora::platform::camera
