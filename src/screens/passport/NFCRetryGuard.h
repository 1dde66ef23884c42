#pragma once

#include <cstdint>
#include <mutex>

namespace Quellora {

// Held by one chip-read attempt from its start to its end, so that only one
// attempt runs at a time in the process.
class NFCRetryGuard {
 public:
  // False (with a console line) while another attempt holds the guard.
  bool tryAcquire();
  void release();
  // Frees the guard whoever holds it.
  void reset();

  // How often reset() ran: an attempt gives back only a hold that no reset ended,
  // so a late release never frees the hold of a newer attempt.
  uint64_t resets() const;
  void releaseIfNotResetSince(uint64_t resets);

 private:
  mutable std::mutex lock_;
  bool isRetrying_ = false;
  uint64_t resets_ = 0;
};

}  // namespace Quellora
