/*
 * Drives the liveness flow from each face-tracking update. didUpdate checks the anchor and frame,
 * turns the face transform into smoothed degrees and dispatches on the bound processing stage. The
 * stage handlers move that stage forward through initialInstructions, capturePhoto, calibrating,
 * guidedMeshCapture and completed. Calibration sets the rest yaw, pitch and device orientation
 * that later poses are measured against. A visited segment turns justVisited at once and completed
 * after orangeStateDuration on the main queue.
 */
#include "screens/face/LivenessCoordinator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

#include "capture/FaceCapture.h"
#include "capture/ScannedFace.h"
#include "platform/Services.h"
#include "platform/ar/FaceTrackingSession.h"
#include "platform/camera/PixelConversion.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Animation.h"
#include "quellora/LogManager.h"
#include "screens/face/HeadPose.h"
#include "sdk/DateFormat.h"
#include "sdk/FloatText.h"
#include "theme/StringConstants.h"

namespace Quellora {

using platform::ar::Anchor;
using platform::ar::BlendShapeLocation;
using platform::ar::float3;
using platform::ar::Frame;

namespace {
constexpr std::string_view kSource = "LivenessView";

// Keeps a sliding mean. For example, with size 5 and values 2, 4 and 6 pushed so far, it returns
// 4; a sixth push drops the oldest value.
template <class Window>
double pushAndAverage(Window& window, double value, size_t size) {
  window.push_back(value);
  if (window.size() > size) window.pop_front();
  return std::accumulate(window.begin(), window.end(), 0.0) / static_cast<double>(window.size());
}

// The anchor's mesh now; an anchor without one gives an empty mesh.
std::shared_ptr<const platform::ar::FaceGeometry> meshOf(const Anchor& anchor) {
  return anchor.geometry ? anchor.geometry : std::make_shared<const platform::ar::FaceGeometry>();
}

// Its only caller passes full calibration windows, so the size is never zero here.
float mean(const std::vector<float>& values) {
  float sum = 0;
  for (float v : values) sum += v;
  return sum / static_cast<float>(values.size());
}
}  // namespace

std::string livenessTimeStamp(std::chrono::system_clock::time_point now) {
  // The formatter is built on the first call and reused by every later call.
  static const auto format = DateFormat::make("yyyy-MM-dd HH:mm:ss.SS");
  return format->format(now);
}

std::string livenessLogLine(float distance, double pitch, float yaw, double yawDegrees, double adjustedYaw,
                            float initialYaw, double roll, int64_t segment, std::string_view time) {
  using FloatText::describe;
  // Pitch and yaw appear both as raw radians and in degrees. Segment is the last computed segment
  // index, -1 before any head turn.
  std::string line = "distanceToFace: " + describe(distance) + ", Pitch: " + describe(pitch) +
                     ", Yaw: " + describe(yaw) + ", yawDegrees: " + describe(yawDegrees) +
                     ", adjustedYaw: " + describe(adjustedYaw) + ", initialYaw: " + describe(initialYaw) +
                     ", Roll: " + describe(roll) + ", Segment: " + std::to_string(segment) + ", Time: ";
  line += time;
  return line;
}

std::shared_ptr<LivenessCoordinator> LivenessCoordinator::create(LivenessBindings parent) {
  return create(std::move(parent), LivenessFiles::inDataHome());
}

std::shared_ptr<LivenessCoordinator> LivenessCoordinator::create(LivenessBindings parent, LivenessFiles files) {
  // The constructor is private, so the object is made with new. It must be owned by a shared_ptr
  // because attach and markVisited use weak_from_this and shared_from_this.
  return std::shared_ptr<LivenessCoordinator>(new LivenessCoordinator(std::move(parent), std::move(files)));
}

LivenessCoordinator::LivenessCoordinator(LivenessBindings parent, LivenessFiles files)
    : parent_(std::move(parent)),
      files_(std::move(files)),
      mainQueue_(platform::Services::current().mainQueue()),
      orientation_(platform::Services::current().deviceOrientation()),
      faceCapture_(FaceCapture::shared()),
      scannedFace_(ScannedFace::shared()) {
  // Every new coordinator wipes the log and the whole mesh root, so files of earlier runs are gone
  // before this run writes.
  files_.clearLogFile();
  files_.removeLeftovers();
}

LivenessCoordinator::~LivenessCoordinator() { cleanup(); }

void LivenessCoordinator::attach(platform::ar::FaceTrackingSession& session) {
  // The handler holds the coordinator weakly, so once the coordinator is gone the handler does
  // nothing.
  session.setDidUpdate([weak = weak_from_this()](const platform::ar::FaceTrackingUpdate& update) {
    if (auto self = weak.lock()) self->didUpdate(update);
  });
}

platform::DeviceOrientation LivenessCoordinator::currentOrientation() const { return orientation_->orientation(); }

void LivenessCoordinator::didUpdate(const platform::ar::FaceTrackingUpdate& update) {
  if (cleanedUp_) return;
  if (update.anchors.empty() || !update.anchors.front().isFaceAnchor()) return;
  if (!update.currentFrame) return;
  const Anchor& anchor = update.anchors.front();
  const Frame& frame = *update.currentFrame;

  // A frame without a usable pose also writes no log line.
  const auto angles = HeadPose::angles(anchor.transform);
  if (!angles) {
    logDebug("Skipped a face transform without a valid head pose", kSource);
    return;
  }
  const Pose pose = smoothedPose(angles->pitch, angles->yaw, angles->roll);
  const float3 relative = HeadPose::relativePosition(anchor.transform, frame.cameraTransform);
  const float distance = HeadPose::distanceToFace(relative);

  // The stage is read from the binding on each update, so a stage change made by a handler takes
  // effect on the next update.
  switch (parent_.processingStage.get()) {
    case ProcessingStage::initialInstructions: provideInitialInstructions(pose.averagePitch, distance, relative); break;
    case ProcessingStage::capturePhoto: capturePhoto(frame, anchor); break;
    // Calibration takes the raw radians, not the smoothed degrees.
    case ProcessingStage::calibrating: calibrate(angles->yaw, angles->pitch); break;
    case ProcessingStage::guidedMeshCapture:
      guidedMeshCapture(anchor, pose.averagePitch, pose.adjustedYaw, pose.rollDegrees, distance);
      break;
    case ProcessingStage::completed: break;
  }
  // The log line runs after the stage step, so it carries the segment index this update may have
  // set.
  log(distance, pose, angles->yaw);
}

LivenessCoordinator::Pose LivenessCoordinator::smoothedPose(float pitch, float yaw, float roll) {
  Pose pose;
  // Yaw and pitch are measured against the calibrated rest pose, which is 0 before calibration.
  // Roll stays absolute.
  pose.yawDegrees = HeadPose::degrees(yaw, initialYaw_);
  pose.pitchDegrees = HeadPose::degrees(pitch, initialPitch_);
  pose.rollDegrees = HeadPose::degrees(roll);
  pose.averageYaw = pushAndAverage(recentYawDegrees_, pose.yawDegrees, yawWindowSize);
  // Both windows use yawWindowSize, five samples.
  pose.averagePitch = pushAndAverage(recentPitchDegrees_, pose.pitchDegrees, yawWindowSize);
  // For example, calibrating in portrait and now holding landscapeLeft adds 90.
  pose.adjustedYaw =
      pose.averageYaw + HeadPose::orientationAdjustment(initialDeviceOrientation_, currentOrientation());
  return pose;
}

void LivenessCoordinator::setInstruction(std::string_view text) {
  // An unchanged text is not written back to the binding.
  if (parent_.instructionText.get() != text) parent_.instructionText.set(std::string(text));
}

void LivenessCoordinator::provideInitialInstructions(double pitch, float distance, const float3& relativePosition) {
  // The vertical offset is checked before distance. For example, y = 0.15 clears the instruction
  // and shows "Phone Up".
  if (std::fabs(relativePosition.y) > 0.1f) {
    setInstruction("");
    parent_.alignmentDirection.set(relativePosition.y > 0 ? "Phone Up" : "Phone Down");
  } else if (distance < 30) {
    setInstruction(StringConstants::kMsgPhoneTooClose);
  } else if (distance > 45) {
    setInstruction(StringConstants::kMsgPhoneTooFar);
  } else if (std::fabs(pitch) < 4) {
    parent_.hintText.set("");
    parent_.alignmentDirection.set("");
    setInstruction(StringConstants::kMsgPositionYourFace);
    parent_.processingStage.set(ProcessingStage::capturePhoto);
  } else if (std::fabs(pitch) > 4) {
    setInstruction("");
    parent_.alignmentDirection.set(pitch > 0 ? "Face Up" : "Face Down");
  }
}

void LivenessCoordinator::capturePhoto(const Frame& frame, const Anchor& anchor) {
  std::optional<platform::imaging::Image> photo;
  // A zero-sized image or a failed conversion leaves the stage as it is, so the next update tries
  // again.
  if (frame.capturedImage.width() > 0 && frame.capturedImage.height() > 0) {
    try {
      photo = platform::camera::imageOf(frame.capturedImage);
    } catch (const std::exception&) {
      photo.reset();
    }
  }
  if (!photo) {
    logDebug("Failed to create CGImage from CIImage.", kSource);
    return;
  }
  faceCapture_.setCapturedImage(std::move(photo));
  // The photo's mesh is stored as segment 0. Guided meshes use segment + 1, so the two never share
  // a number.
  scannedFace_.appendMesh(ScannedMesh{0, meshOf(anchor)});
  parent_.processingStage.set(ProcessingStage::calibrating);
}

void LivenessCoordinator::calibrate(float yaw, float pitch) {
  recentYawValues_.push_back(yaw);
  recentPitchValues_.push_back(pitch);
  // One sample is taken per update until ten are collected.
  if (recentYawValues_.size() < calibrationWindowSize) return;
  initialYaw_ = mean(recentYawValues_);
  initialPitch_ = mean(recentPitchValues_);
  // Capturing the orientation now makes later adjustments measure rotation since calibration.
  initialDeviceOrientation_ = currentOrientation();
  recentYawValues_.clear();
  recentPitchValues_.clear();
  // Values taken against the neutral pose 0 must not steer the guided stage.
  recentYawDegrees_.clear();
  recentPitchDegrees_.clear();
  setInstruction(StringConstants::kMsgMoveYourHead);
  parent_.processingStage.set(ProcessingStage::guidedMeshCapture);
}

void LivenessCoordinator::guidedMeshCapture(const Anchor& anchor, double averagePitch, double adjustedYaw,
                                            double rollDegrees, float distance) {
  // The distance gates return before any segment or blink work, so nothing is recorded while the
  // phone is too close or too far.
  if (distance < 30) {
    setInstruction(StringConstants::kMsgPhoneTooClose);
    return;
  }
  if (distance > 45) {
    setInstruction(StringConstants::kMsgPhoneTooFar);
    return;
  }
  // Restores the move instruction once the distance is back in range.
  if (visitedSegments_.size() < segmentCount) setInstruction(StringConstants::kMsgMoveYourHead);
  // The thresholds differ by direction. For example, adjustedYaw 8 with pitch 4 is no head turn,
  // and segmentIndex_ keeps its last value.
  const bool headTurn = averagePitch >= 5 || averagePitch < -3 || adjustedYaw >= 10 || adjustedYaw < -7;
  if (headTurn) {
    segmentIndex_ = HeadPose::calculateSegmentIndex(adjustedYaw, averagePitch, rollDegrees);
    // markVisited ignores -1 and any segment that is not notVisited.
    markVisited(segmentIndex_);
    // Each segment adds at most one mesh, the one from its first visit.
    if (segmentIndex_ >= 0 && std::find(visitedSegments_.begin(), visitedSegments_.end(), segmentIndex_) ==
                                  visitedSegments_.end()) {
      visitedSegments_.push_back(segmentIndex_);
      scannedFace_.appendMesh(ScannedMesh{segmentIndex_ + 1, meshOf(anchor)});
    }
  }
  // The blink test runs on every in-range update, before all segments are visited too.
  testBlink(anchor);
  if (visitedSegments_.size() < segmentCount) return;
  // With all eight segments visited, each later update either completes or asks for a blink.
  if (blinkDetected_) {
    // Meshes are written once, because the completed stage does no further work.
    logFaceMeshes();
    setInstruction(StringConstants::kMsgCompleted);
    parent_.processingStage.set(ProcessingStage::completed);
  } else {
    setInstruction(StringConstants::kMsgPleaseBlink);
  }
}

void LivenessCoordinator::markVisited(int64_t index) {
  // The status is copied, changed and set back as a whole vector.
  auto status = parent_.segmentStatus.get();
  if (index < 0 || index >= static_cast<int64_t>(status.size())) return;
  if (status[index] != SegmentState::notVisited) return;
  status[index] = SegmentState::justVisited;
  parent_.segmentStatus.set(status);
  const auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(orangeStateDuration));
  // The strong capture keeps the coordinator alive until the step runs. The cleanedUp_ check then
  // stops any write after cleanup.
  mainQueue_->asyncAfter(delay, [self = shared_from_this(), index] {
    if (self->cleanedUp_) return;
    auto now = self->parent_.segmentStatus.get();
    // Re-reads the status and skips the step if the vector shrank or the segment changed state
    // meanwhile.
    if (index >= static_cast<int64_t>(now.size()) || now[index] != SegmentState::justVisited) return;
    platform::ui::withAnimation(platform::ui::Animation::easeInOut(0.3), [&] {
      now[index] = SegmentState::completed;
      self->parent_.segmentStatus.set(now);
    });
  });
}

void LivenessCoordinator::testBlink(const Anchor& anchor) {
  // Once a blink is seen, it stays set until cleanup.
  if (blinkDetected_) return;
  const auto left = anchor.blendShapes.find(BlendShapeLocation::eyeBlinkLeft);
  const auto right = anchor.blendShapes.find(BlendShapeLocation::eyeBlinkRight);
  // An anchor missing either blink value leaves the result unchanged.
  if (left == anchor.blendShapes.end() || right == anchor.blendShapes.end()) return;
  // Either eye above 0.5 counts as a blink.
  blinkDetected_ = left->second > 0.5f || right->second > 0.5f;
}

void LivenessCoordinator::logFaceMeshes() {
  // writeMeshes returns the text of the last mesh it encoded, even when that file's write failed.
  // FaceCapture gets it only when at least one mesh was encoded.
  if (auto last = files_.writeMeshes(scannedFace_.scannedMeshes())) faceCapture_.setFaceMeshData(std::move(last));
}

void LivenessCoordinator::log(float distance, const Pose& pose, float yaw) const {
  // The initial yaw is logged in radians. The time comes from the platform clock.
  files_.appendLogLine(livenessLogLine(distance, pose.pitchDegrees, yaw, pose.yawDegrees, pose.adjustedYaw,
                                       initialYaw_, pose.rollDegrees, segmentIndex_,
                                       livenessTimeStamp(platform::Services::current().clock()->now())));
}

void LivenessCoordinator::cleanup() {
  logDebug("[LivenessView] Coordinator cleanup", kSource);
  // The flag is set first, so pending segment steps and later updates see it.
  cleanedUp_ = true;
  visitedSegments_.clear();
  recentYawValues_.clear();
  recentPitchValues_.clear();
  recentYawDegrees_.clear();
  recentPitchDegrees_.clear();
  blinkDetected_ = false;
  initialYaw_ = 0;
  initialPitch_ = 0;
  segmentIndex_ = -1;
  // Removes the log and only this run's mesh folder. Calling cleanup again, as the destructor
  // does, repeats the removal and the debug line.
  files_.clearLogFile();
  files_.removeRunFolder();
}

}  // namespace Quellora
