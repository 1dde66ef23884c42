/*
 * Keeps a test clock's time and timers under one mutex; only advance() moves time forward, and a
 * negative delta counts as zero.
 */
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
  return timers_.add(when, std::move(action));
}

bool ManualClock::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  return timers_.cancel(id);
}

void ManualClock::advance(Duration delta) {
  std::unique_lock lock(mutex_);
  const TimePoint target = now_ + std::max(delta, Duration::zero());
  while (auto due = timers_.nextDue()) {
    if (*due > target) break;
    // now_ steps to each timer's due time, so its action reads that time, while an overdue timer
    // runs without moving time back. Starting at 0 with timers at 3 and 5, advance(4) runs the
    // first with now() at 3, leaves the second and ends at 4.
    if (*due > now_) now_ = *due;
    auto action = timers_.takeDue(now_);
    // Actions run unlocked so that they can schedule or cancel timers.
    lock.unlock();
    (*action)();
    lock.lock();
  }
  now_ = target;
}

size_t ManualClock::pendingTimers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

std::optional<TimePoint> ManualClock::nextDue() const {
  std::lock_guard lock(mutex_);
  return timers_.nextDue();
}

}  // namespace Quellora::platform
