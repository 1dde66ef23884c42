/*
 * Holds a connection's rotation, mirroring and stabilisation settings behind one mutex, so getters
 * and setters may be called from different threads. The rotation is stored as whole degrees. The
 * orientation is not stored; it is mapped to and from that angle, so the two views always agree.
 * An unsupported angle goes to reportMisuse with the connection's usage mode and returns before
 * the stored angle is touched.
 */
#include "platform/camera/Connection.h"

#include <cmath>
#include <string>

#include "platform/camera/CameraError.h"
#include "platform/camera/CameraLog.h"

namespace Quellora::platform::camera {

bool Connection::isVideoRotationAngleSupported(double angle) const {
  // fmod of an exact multiple of 90 is exactly 0, so 90.0 passes; 90.5 (remainder 0.5) fails, and
  // 360 fails because it is out of range.
  return angle >= 0 && angle < 360 && std::fmod(angle, 90) == 0;
}

double Connection::videoRotationAngle() const {
  std::lock_guard lock(mutex_);
  return rotation_;
}

void Connection::setVideoRotationAngle(double angle) {
  if (!isVideoRotationAngleSupported(angle)) {
    return reportMisuse(mode_, "videoRotationAngle " + std::to_string(angle) + " is not supported");
  }
  std::lock_guard lock(mutex_);
  rotation_ = static_cast<int>(angle);
}

VideoOrientation Connection::videoOrientation() const {
  // Any stored angle other than 90, 180 or 270 maps to landscapeRight, and in practice that angle
  // can only be 0.
  switch (static_cast<int>(videoRotationAngle())) {
    case 90: return VideoOrientation::portrait;
    case 180: return VideoOrientation::landscapeLeft;
    case 270: return VideoOrientation::portraitUpsideDown;
    default: return VideoOrientation::landscapeRight;
  }
}

void Connection::setVideoOrientation(VideoOrientation orientation) {
  switch (orientation) {
    case VideoOrientation::portrait: return setVideoRotationAngle(90);
    case VideoOrientation::landscapeLeft: return setVideoRotationAngle(180);
    case VideoOrientation::portraitUpsideDown: return setVideoRotationAngle(270);
    case VideoOrientation::landscapeRight: return setVideoRotationAngle(0);
  }
}

bool Connection::isVideoMirrored() const {
  std::lock_guard lock(mutex_);
  return mirrored_;
}

void Connection::setVideoMirrored(bool mirrored) {
  std::lock_guard lock(mutex_);
  mirrored_ = mirrored;
}

VideoStabilizationMode Connection::preferredVideoStabilizationMode() const {
  std::lock_guard lock(mutex_);
  return stabilization_;
}

void Connection::setPreferredVideoStabilizationMode(VideoStabilizationMode mode) {
  std::lock_guard lock(mutex_);
  stabilization_ = mode;
}

}  // namespace Quellora::platform::camera
