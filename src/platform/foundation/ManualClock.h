#pragma once

#include <mutex>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/TimerList.h"

namespace Quellora::platform {

// A clock for tests: time moves only through advance(), which runs every timer
// that falls due, in due order, on the calling thread.
class ManualClock final : public Clock {
 public:
  // Starts at 2026-01-01 00:00:00 UTC unless told otherwise.
  explicit ManualClock(TimePoint start = defaultStart());

  TimePoint now() const override;
  TimerId schedule(TimePoint when, std::function<void()> action) override;
  bool cancel(TimerId id) override;

  // Moves time forward by `delta`, running due timers as their time is reached.
  // Timers that those actions schedule within the window run too.
  void advance(Duration delta);
  size_t pendingTimers() const;
  std::optional<TimePoint> nextDue() const override;

  static TimePoint defaultStart();

 private:
  mutable std::mutex mutex_;
  TimePoint now_;
  TimerList timers_;
};

}  // namespace Quellora::platform
