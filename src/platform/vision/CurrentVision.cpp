/*
 * Returns the vision backend held by Services, handing it a factory that makes an
 * OpenCVVisionBackend for when it holds none.
 */
#include "platform/vision/CurrentVision.h"

#include "platform/Services.h"
#include "platform/vision/OpenCVVisionBackend.h"

namespace Quellora::platform::vision {

std::shared_ptr<VisionBackend> currentVision() {
  return Services::current().vision([] { return std::make_shared<OpenCVVisionBackend>(); });
}

}  // namespace Quellora::platform::vision
