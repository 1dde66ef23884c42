#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/ui/CancelToken.h"
#include "platform/ui/Timer.h"

namespace Quellora::platform::ui {

// A view's one pending timer: starting another cancels the one before, so a
// stale action never runs; `guard` keeps it silent once its view is gone.
class TimerSlot {
 public:
  void start(double seconds, std::function<void()> action, const CancelToken& guard) {
    cancel();
    timer_ = Timer::after(seconds, std::move(action), guard);
  }
  void cancel() {
    if (timer_) timer_->cancel();
    timer_.reset();
  }

 private:
  std::optional<Timer> timer_;
};

}  // namespace Quellora::platform::ui
