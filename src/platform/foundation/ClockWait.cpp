/*
 * Blocks a thread on a timer of the given clock, so waits follow a ManualClock in tests.
 */
#include "platform/foundation/ClockWait.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace Quellora::platform {

namespace {
struct Alarm {
  std::mutex mutex;
  std::condition_variable_any rang;
  bool due = false;
};
}  // namespace

bool waitOnClock(Clock& clock, Duration delay, std::stop_token stop,
                 std::optional<std::chrono::steady_clock::time_point> realDeadline) {
  // The alarm is shared so the timer's action can still reach it if the timer fires after this
  // call has returned.
  auto alarm = std::make_shared<Alarm>();
  const Clock::TimerId timer = clock.scheduleAfter(delay, [alarm] {
    {
      std::lock_guard lock(alarm->mutex);
      alarm->due = true;
    }
    alarm->rang.notify_all();
  });
  std::unique_lock lock(alarm->mutex);
  const auto due = [&] { return alarm->due; };
  const bool rang =
      realDeadline ? alarm->rang.wait_until(lock, stop, *realDeadline, due) : alarm->rang.wait(lock, stop, due);
  lock.unlock();
  // Cancels a timer that did not ring, so it does not fire later with no one waiting.
  if (!rang) clock.cancel(timer);
  // False only when a stop was requested before the alarm rang; reaching realDeadline first still
  // returns true.
  return rang || !stop.stop_requested();
}

}  // namespace Quellora::platform
