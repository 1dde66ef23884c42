#pragma once

#include <string>

namespace Quellora {

// The device questions of the camera engine.
struct UIDevice {
  // The machine identifier of platform::Services' device ("iPhone13,2" on a
  // phone, the architecture here), zero bytes dropped; read afresh each time.
  static std::string modelIdentifier();
  // Phones of model generation 13 and below. Worked out once per process
  // (safe to race on the first read); anything but "iPhone<major>,<minor>" is newer.
  static bool isOlderDevice();
  // Forgets the worked-out flag, so the next read works it out again.
  static void resetForTesting();
};

}  // namespace Quellora
