/*
 * One-shot timers. after() schedules on the services clock a callback that hops to the main queue.
 * The shared State lets cancel() both drop the clock callback and stop a hop that is already
 * queued.
 */
#include "platform/ui/Timer.h"

#include <atomic>
#include <chrono>

#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"

namespace Quellora::platform::ui {

struct Timer::State {
  std::atomic<bool> cancelled{false};
  std::shared_ptr<Clock> clock;
  Clock::TimerId id = 0;
};

Timer Timer::after(Duration delay, std::function<void()> action) {
  auto state = std::make_shared<State>();
  state->clock = Services::current().clock();
  std::weak_ptr<DispatchQueue> queue = Services::current().mainQueue();
  state->id = state->clock->scheduleAfter(delay, [state, queue, action = std::move(action)] {
    auto main = queue.lock();
    // The main queue is held weakly; if it is gone, or the timer was cancelled, the tick does
    // nothing.
    if (!main || state->cancelled) return;
    main->async([state, action] {
      // Checked again on the main queue, because cancel() can land between the clock firing and
      // this block running.
      if (!state->cancelled) action();
    });
  });
  return Timer(state);
}

Timer Timer::after(double seconds, std::function<void()> action) {
  return after(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)), std::move(action));
}

void Timer::cancel() const {
  state_->cancelled = true;
  state_->clock->cancel(state_->id);
}

}  // namespace Quellora::platform::ui
