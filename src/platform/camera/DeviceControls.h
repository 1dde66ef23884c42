#pragma once

#include "platform/camera/DeviceEvent.h"

namespace Quellora::platform::camera {

// Hardware behind a device (a webcam): told of every setting change.
class DeviceControls {
 public:
  virtual ~DeviceControls() = default;
  virtual void apply(const DeviceEvent& event) = 0;
  // True when zoom is done by the hardware, so frames are not cropped.
  virtual bool zoomsInHardware() const = 0;
};

}  // namespace Quellora::platform::camera
