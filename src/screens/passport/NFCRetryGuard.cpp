/*
 * Guards chip-read attempts with one flag under a mutex. tryAcquire sets the flag, release or
 * releaseIfNotResetSince clears it, and reset clears it while counting resets.
 */
#include "screens/passport/NFCRetryGuard.h"

#include "screens/passport/ChipScanLog.h"

namespace Quellora {

bool NFCRetryGuard::tryAcquire() {
  std::lock_guard lock(lock_);
  if (isRetrying_) {
    ChipScanLog::console("⚠️ NFC: Retry already in progress, blocking duplicate attempt");
    return false;
  }
  isRetrying_ = true;
  ChipScanLog::console("🔒 NFC: Retry lock acquired");
  return true;
}

void NFCRetryGuard::release() {
  std::lock_guard lock(lock_);
  isRetrying_ = false;
  ChipScanLog::console("🔓 NFC: Retry lock released");
}

void NFCRetryGuard::reset() {
  std::lock_guard lock(lock_);
  isRetrying_ = false;
  ++resets_;
  ChipScanLog::console("🔄 NFC: Retry guard reset");
}

uint64_t NFCRetryGuard::resets() const {
  std::lock_guard lock(lock_);
  return resets_;
}

// Example: an attempt reads resets() as 2 when it starts. If a reset has since made it 3, the
// attempt's late release leaves the flag alone.
void NFCRetryGuard::releaseIfNotResetSince(uint64_t resets) {
  std::lock_guard lock(lock_);
  if (resets != resets_) return;
  isRetrying_ = false;
  ChipScanLog::console("🔓 NFC: Retry lock released");
}

}  // namespace Quellora
