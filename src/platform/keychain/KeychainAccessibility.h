#pragma once

namespace Quellora::platform {

// When an item may be read. Kept with the item and matched by queries; this
// host has no lock state, so every item is readable.
enum class KeychainAccessibility {
  whenUnlocked = 0,
  afterFirstUnlock = 1,
  whenUnlockedThisDeviceOnly = 2,
  afterFirstUnlockThisDeviceOnly = 3,
  whenPasscodeSetThisDeviceOnly = 4,
};

}  // namespace Quellora::platform
