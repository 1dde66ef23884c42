#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace Quellora::platform {

// System sounds the kit plays (4095 is the vibration). There is no speaker or
// motor to drive here: each one is recorded and logged.
class SystemSounds {
 public:
  static constexpr uint32_t vibrate = 4095;

  void play(uint32_t soundID);
  std::vector<uint32_t> played() const;

 private:
  mutable std::mutex mutex_;
  std::vector<uint32_t> played_;
};

}  // namespace Quellora::platform
