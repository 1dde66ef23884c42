#include "platform/foundation/ManualClock.h"

namespace Quellora::platform {

ManualClock::ManualClock(TimePoint start) : now_(start) {}

TimePoint ManualClock::defaultStart() {
  using namespace std::chrono;
  return sys_days{year{2026} / January / 1};
}

TimePoint ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

Clock::TimerId ManualClock::schedule(TimePoint when, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  TimerId id = nextId_++;
  timers_.emplace(std::make_pair(when, id), std::move(action));
  return id;
}

bool ManualClock::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->first.second == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void ManualClock::advance(Duration delta) {
  std::unique_lock lock(mutex_);
  const TimePoint target = now_ + delta;
  while (!timers_.empty() && timers_.begin()->first.first <= target) {
    auto first = timers_.begin();
    if (first->first.first > now_) now_ = first->first.first;
    auto action = std::move(first->second);
    timers_.erase(first);
    lock.unlock();
    action();
    lock.lock();
  }
  now_ = target;
}

size_t ManualClock::pendingTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

}  // namespace Quellora::platform
