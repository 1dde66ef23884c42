#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace Quellora::platform {

using TimePoint = std::chrono::system_clock::time_point;
using Duration = std::chrono::system_clock::duration;

// Wall-clock time and one-shot timers. Queues and timers of the kit go through
// the current clock, so tests can drive time with ManualClock.
class Clock {
 public:
  using TimerId = uint64_t;

  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  // Runs `action` once when `now() >= when`. Where it runs is the clock's:
  // SystemClock runs it on its timer thread, ManualClock inside advance().
  virtual TimerId schedule(TimePoint when, std::function<void()> action) = 0;
  // Cancels a timer that has not run yet; false when it ran or never existed.
  virtual bool cancel(TimerId id) = 0;
  // When the next pending timer falls due; absent when none is pending.
  virtual std::optional<TimePoint> nextDue() const = 0;

  TimerId scheduleAfter(Duration delay, std::function<void()> action) {
    return schedule(now() + delay, std::move(action));
  }
};

}  // namespace Quellora::platform
