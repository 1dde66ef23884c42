/*
 * Keeps timers in a map ordered by due time and then by an increasing id. The first entry is
 * always the next one due, and timers with equal times come out in the order they were added.
 */
#include "platform/foundation/TimerList.h"

namespace Quellora::platform {

Clock::TimerId TimerList::add(TimePoint when, std::function<void()> action) {
  const Clock::TimerId id = nextId_++;
  timers_.emplace(std::make_pair(when, id), std::move(action));
  return id;
}

bool TimerList::cancel(Clock::TimerId id) {
  // The map is keyed by time first, so finding an id means scanning every entry.
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->first.second == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<TimePoint> TimerList::nextDue() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

std::optional<std::function<void()>> TimerList::takeDue(TimePoint now) {
  if (timers_.empty() || timers_.begin()->first.first > now) return std::nullopt;
  auto action = std::move(timers_.begin()->second);
  timers_.erase(timers_.begin());
  return action;
}

}  // namespace Quellora::platform
