#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ar/Anchor.h"
#include "platform/ar/PoseKeyframe.h"
#include "platform/foundation/Clock.h"

namespace Quellora::platform::ar {

// A timeline of face-tracking updates. Two text forms, one JSON object per line
// (blank lines and lines starting with '#' are skipped, unknown keys ignored):
// - pose scripts: keyframes {"t", "pitch", "yaw", "roll", "distance", "offsetY",
//   "blinkL", "blinkR"} (blinks may be null: not reported; optional "face" and
//   "frame" booleans), sampled at 30 Hz between the first and last keyframe;
// - update scripts: raw updates {"t", "anchor", "camera"} where "anchor" is null
//   or {"kind": "face"|"other", "transform": [16 numbers, by columns],
//   "blendShapes": {"eyeBlinkLeft": n, ...}}, "camera" is 16 numbers, and an
//   optional "frame" boolean.
// Loading throws FaceScriptError naming the line of the first fault.
class FaceTrackingScript {
 public:
  struct Step {
    Duration at{};  // from the start of the script
    std::optional<Anchor> anchor;
    bool hasFrame = true;
    float4x4 cameraTransform;
  };

  static constexpr int kSampleRate = 30;

  static FaceTrackingScript fromKeyframes(const std::vector<PoseKeyframe>& keyframes);
  static FaceTrackingScript parsePoseScript(std::string_view text, const std::string& name);
  static FaceTrackingScript parseUpdates(std::string_view text, const std::string& name);
  // Pose script, or update script when the file name ends in ".updates.jsonl".
  static FaceTrackingScript load(const std::filesystem::path& file);

  // The face transform of a pose: Rz(-roll) * Rx(pitch) * Ry(-yaw), at
  // (0, offsetY, -distance) from a camera at the origin.
  static float4x4 faceTransform(const PoseKeyframe& pose);

  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

}  // namespace Quellora::platform::ar
