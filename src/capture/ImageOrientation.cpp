/*
 * Maps how the device is held to the orientation its camera frames are read with. Portrait and
 * every other state not matched fall through to right.
 */
#include "capture/ImageOrientation.h"

namespace Quellora {

using platform::DeviceOrientation;
using platform::imaging::Orientation;

Orientation imageOrientation(DeviceOrientation deviceOrientation) {
  switch (deviceOrientation) {
    case DeviceOrientation::portraitUpsideDown: return Orientation::left;
    case DeviceOrientation::landscapeLeft: return Orientation::up;
    case DeviceOrientation::landscapeRight: return Orientation::down;
    default: return Orientation::right;
  }
}

}  // namespace Quellora
