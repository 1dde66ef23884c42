#include "platform/foundation/SystemClock.h"

namespace Quellora::platform {

SystemClock::SystemClock() : thread_([this] { runTimers(); }) {}

SystemClock::~SystemClock() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

TimePoint SystemClock::now() const { return std::chrono::system_clock::now(); }

Clock::TimerId SystemClock::schedule(TimePoint when, std::function<void()> action) {
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    id = timers_.add(when, std::move(action));
  }
  wake_.notify_all();
  return id;
}

bool SystemClock::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  return timers_.cancel(id);
}

void SystemClock::runTimers() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (auto action = timers_.takeDue(now())) {
      lock.unlock();
      (*action)();
      lock.lock();
    } else if (auto due = timers_.nextDue()) {
      wake_.wait_until(lock, *due);
    } else {
      wake_.wait(lock);
    }
  }
}

}  // namespace Quellora::platform
