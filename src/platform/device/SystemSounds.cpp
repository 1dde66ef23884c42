/*
 * Records and logs each sound ID played, in order; played() returns a copy of the list.
 */
#include "platform/device/SystemSounds.h"

#include <string>

#include "platform/log/OSLog.h"

namespace Quellora::platform {

void SystemSounds::play(uint32_t soundID) {
  {
    std::lock_guard lock(mutex_);
    // The lock covers only the record; logging happens after it is released.
    played_.push_back(soundID);
  }
  OSLog("com.quellora.platform", "device").log(OSLogType::debug, "system sound " + std::to_string(soundID));
}

std::vector<uint32_t> SystemSounds::played() const {
  std::lock_guard lock(mutex_);
  return played_;
}

}  // namespace Quellora::platform
