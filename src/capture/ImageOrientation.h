#pragma once

#include "platform/device/DeviceOrientationProvider.h"
#include "platform/imaging/Orientation.h"

namespace Quellora {

// The orientation under which a frame's pixels are read while the device is
// held this way: portrait right, upside down left, landscape left up,
// landscape right down, anything else right.
platform::imaging::Orientation imageOrientation(platform::DeviceOrientation deviceOrientation);

}  // namespace Quellora
