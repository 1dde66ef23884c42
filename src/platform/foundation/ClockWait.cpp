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

bool waitOnClock(Clock& clock, Duration delay, std::stop_token stop) {
  auto alarm = std::make_shared<Alarm>();
  const Clock::TimerId timer = clock.scheduleAfter(delay, [alarm] {
    {
      std::lock_guard lock(alarm->mutex);
      alarm->due = true;
    }
    alarm->rang.notify_all();
  });
  std::unique_lock lock(alarm->mutex);
  if (alarm->rang.wait(lock, stop, [&] { return alarm->due; })) return true;
  lock.unlock();
  clock.cancel(timer);
  return false;
}

}  // namespace Quellora::platform
