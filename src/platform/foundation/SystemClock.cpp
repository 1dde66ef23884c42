/*
 * Runs scheduled actions on one background thread. schedule and cancel change a TimerList under
 * the shared State's mutex. The thread runs each due action with the lock released, otherwise
 * sleeping until the next due time or a wake-up.
 */
#include "platform/foundation/SystemClock.h"

namespace Quellora::platform {

SystemClock::SystemClock() : state_(std::make_shared<State>()), thread_(runTimers, state_) {}

SystemClock::~SystemClock() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  // When the clock is let go inside a timer action, this runs on the timer thread, which cannot
  // join itself. Detached, it sees stopping and returns, and its shared_ptr keeps State alive
  // until then.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

TimePoint SystemClock::now() const { return std::chrono::system_clock::now(); }

Clock::TimerId SystemClock::schedule(TimePoint when, std::function<void()> action) {
  TimerId id;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->timers.add(when, std::move(action));
  }
  // Wakes the thread so that a timer earlier than the one it waits for is not late.
  state_->wake.notify_all();
  return id;
}

bool SystemClock::cancel(TimerId id) {
  std::lock_guard lock(state_->mutex);
  return state_->timers.cancel(id);
}

std::optional<TimePoint> SystemClock::nextDue() const {
  std::lock_guard lock(state_->mutex);
  return state_->timers.nextDue();
}

void SystemClock::runTimers(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    // Due actions run one at a time with the lock released, so an action may schedule or cancel
    // without deadlock.
    if (auto action = state->timers.takeDue(std::chrono::system_clock::now())) {
      lock.unlock();
      (*action)();
      action.reset();  // what the action held goes before the lock is taken again
      lock.lock();
    } else if (auto due = state->timers.nextDue()) {
      state->wake.wait_until(lock, *due);
    } else {
      state->wake.wait(lock);
    }
  }
}

}  // namespace Quellora::platform
