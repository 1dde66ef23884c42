#pragma once

#include <memory>

#include "platform/camera/CaptureSession.h"

namespace Quellora::platform::vision {
class VisionBackend;
}

namespace Quellora::platform::camera {

// Faces (confidence at least faceConfidenceFloor) and PDF417 codes found by the
// analyses in a frame, as metadata objects: bounds normalised to the frame,
// origin top left; a code's payload as its string value.
constexpr double faceConfidenceFloor = 0.5;
CaptureSession::MetadataDetector makeVisionMetadataDetector(std::shared_ptr<vision::VisionBackend> vision);

}  // namespace Quellora::platform::camera
