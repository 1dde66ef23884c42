#pragma once

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/foundation/Clock.h"

namespace Quellora::platform {

// Pending one-shot timers in due order; equal due times keep scheduling order.
// Not locked: each clock guards its own list.
class TimerList {
 public:
  Clock::TimerId add(TimePoint when, std::function<void()> action);
  bool cancel(Clock::TimerId id);
  std::optional<TimePoint> nextDue() const;
  // Removes and returns the first timer when it is due at `now`.
  std::optional<std::function<void()>> takeDue(TimePoint now);
  size_t size() const { return timers_.size(); }

 private:
  std::map<std::pair<TimePoint, Clock::TimerId>, std::function<void()>> timers_;
  Clock::TimerId nextId_ = 1;
};

}  // namespace Quellora::platform
