#pragma once

#include <atomic>

namespace Quellora::platform {

// The screen's idle timer. There is no screen to keep awake here: the flag the
// kit sets (disabled while a capture runs) is kept for hosts and tests to read.
class IdleTimer {
 public:
  void setDisabled(bool disabled) { disabled_ = disabled; }
  bool isDisabled() const { return disabled_; }

 private:
  std::atomic<bool> disabled_{false};
};

}  // namespace Quellora::platform
