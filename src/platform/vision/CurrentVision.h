#pragma once

#include <memory>

#include "platform/vision/VisionBackend.h"

namespace Quellora::platform::vision {

// The backend installed in platform::Services, else the real analyses
// (OpenCVVisionBackend), made on first use and kept there.
std::shared_ptr<VisionBackend> currentVision();

}  // namespace Quellora::platform::vision
