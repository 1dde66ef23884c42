#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ar/FaceTrackingSession.h"

namespace Quellora::platform {
class Clock;
class DispatchQueue;
}  // namespace Quellora::platform

namespace Quellora::platform::ar {

// The face tracking the environment asks for: the script QUELLORA_FACE_SCRIPT
// (else `defaultScript`) played over the picture file QUELLORA_FACE_IMAGE. There
// is no live tracking: without a picture, or when the script or picture cannot be
// read (logged), the session is unsupported. The scripted session delivers only
// while `cameraAccess` (when given) allows the camera.
std::shared_ptr<FaceTrackingSession> faceTrackingFromEnvironment(std::shared_ptr<Clock> clock,
                                                                 std::shared_ptr<DispatchQueue> mainQueue,
                                                                 const std::filesystem::path& defaultScript,
                                                                 std::function<bool()> cameraAccess = {});

}  // namespace Quellora::platform::ar
