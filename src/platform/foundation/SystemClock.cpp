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
    id = nextId_++;
    timers_.emplace(std::make_pair(when, id), std::move(action));
  }
  wake_.notify_all();
  return id;
}

bool SystemClock::cancel(TimerId id) {
  std::lock_guard lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->first.second == id) {
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void SystemClock::runTimers() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (timers_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = timers_.begin();
    if (first->first.first > now()) {
      wake_.wait_until(lock, first->first.first);
      continue;
    }
    auto action = std::move(first->second);
    timers_.erase(first);
    lock.unlock();
    action();
    lock.lock();
  }
}

}  // namespace Quellora::platform
